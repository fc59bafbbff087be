#include "core/db/RecordSet.h"

#include "core/values/DateEntry.h"
#include "core/db/DbError.h"
#include "core/values/Money.h"
#include "core/db/Schema.h"
#include "core/db/SqlValue.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace torvale {

namespace {

DbError noCurrent()
{
    return DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                  "The requested operation requires a current record."),
                   DbError::NoCurrentRecord);
}

bool isNumeric(ColumnType t)
{
    return t == ColumnType::Integer || t == ColumnType::Amount || t == ColumnType::Number ||
           t == ColumnType::AutoKey;
}

// A number of thousandths of a dollar as exact decimal text: -12345 is "-12.345".
QString thousandths(qint64 value)
{
    const QString digits = QString::number(qAbs(value)).rightJustified(4, QLatin1Char('0'));
    return (value < 0 ? QStringLiteral("-") : QString()) + digits.left(digits.size() - 3) + QLatin1Char('.') +
           digits.right(3);
}

// Whether two values are the same for the purpose of "has this changed".
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == b.typeId())
        return a == b;
    return a.toString() == b.toString();
}

// Finds the end of the select list: the first FROM outside brackets and quotes.
int topLevelFrom(const QString &sql)
{
    int depth = 0;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (c == QLatin1Char('f') || c == QLatin1Char('F')) && i > 0 &&
                   !sql.at(i - 1).isLetterOrNumber() &&
                   sql.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0 &&
                   (i + 4 >= sql.size() || !sql.at(i + 4).isLetterOrNumber())) {
            return i;
        }
    }
    return -1;
}

// Whether a name stands in a text as a word of its own, ignoring case.
bool containsWord(const QString &text, const QString &name)
{
    for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + name.size();
        const bool before =
            at == 0 || !(text.at(at - 1).isLetterOrNumber() || text.at(at - 1) == QLatin1Char('_'));
        const bool after =
            end >= text.size() || !(text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('_'));
        if (before && after)
            return true;
    }
    return false;
}

} // namespace

RecordSet::RecordSet(QObject *parent) : QObject(parent) {}

RecordSet::~RecordSet() = default;

void RecordSet::open(std::shared_ptr<Connection> connection, const QString &sql, const QVariantList &params,
                     LockType lock, const QString &baseTable)
{
    if (!connection || !connection->isOpen())
        throw DbError(QStringLiteral("The connection is not open."), DbError::InvalidOperation);
    close();
    m_connection = std::move(connection);
    m_sql = sql;
    m_params = params;
    m_lock = lock;
    m_requestedBase = baseTable.trimmed();
    load();
}

void RecordSet::resolveBaseTable(const QString &table)
{
    m_baseTable.clear();
    m_baseColumns.clear();
    m_fetchSql = m_sql;
    if (table.isEmpty())
        throw DbError(QStringLiteral("A list that can be changed needs the table it writes to."),
                      DbError::InvalidOperation);
    m_baseTable = Schema::canonicalName(table);
    m_baseColumns = m_connection->columnsOf(table);
}

// What an open works out from a statement's text and its result's columns:
// the table written to, its key, the statement actually run and the fields.
// Kept per connection and statement, so reopening the same statement (the
// lists of every account the screen moves to) pays for it once.
struct RecordSetPlan
{
    QString baseTable;
    QStringList baseColumns;
    QString fetchSql;
    QString keyName;
    bool surrogateKey = false;
    bool addedKey = false;
    // Filled from the first result; reused while the result has these columns.
    QVector<ResultColumn> resultColumns;
    QVector<RecordSet::ColumnInfo> columns;
    QVector<ColumnType> types;
    QVector<int> visible;
    QHash<QString, int> fieldByName;
    int keyColumn = -1;
};

namespace {

bool sameColumns(const QVector<ResultColumn> &a, const QVector<ResultColumn> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).type != b.at(i).type || a.at(i).name != b.at(i).name)
            return false;
    }
    return true;
}

} // namespace

namespace {

QString planKeyOf(LockType lock, const QString &baseTable, const QString &sql)
{
    return (lock == LockType::ReadOnly ? QStringLiteral("r:") : QStringLiteral("w:")) + baseTable +
           QLatin1Char(':') + sql;
}

} // namespace

void RecordSet::prefetch(Connection &connection, const QString &sql, const QVariantList &params,
                         LockType lock, const QString &baseTable)
{
    const auto kept = std::static_pointer_cast<const RecordSetPlan>(
        connection.cachedPlan(planKeyOf(lock, baseTable.trimmed(), sql)));
    if (kept)
        connection.prefetch(kept->fetchSql, params);
}

void RecordSet::load()
{
    m_open = false;
    m_rows.clear();
    m_deleted.clear();
    m_columns.clear();
    m_visible.clear();
    m_fieldByName.clear();
    m_keyColumn = -1;
    m_surrogateKey = false;
    m_indexDirty = true;
    m_editMode = EditMode::None;
    m_currentDeleted = false;
    m_beforeAdd = -1;

    const QString planKey = planKeyOf(m_lock, m_requestedBase, m_sql);
    std::shared_ptr<const RecordSetPlan> kept =
        std::static_pointer_cast<const RecordSetPlan>(m_connection->cachedPlan(planKey));
    auto plan = std::make_shared<RecordSetPlan>();
    QueryResult result;
    if (kept) {
        *plan = *kept;
        m_baseTable = plan->baseTable;
        m_baseColumns = plan->baseColumns;
        m_fetchSql = plan->fetchSql;
        m_surrogateKey = plan->surrogateKey;
        result = m_connection->queryLazy(m_fetchSql, m_params);
    } else {
        QString keyName;
        if (m_lock != LockType::ReadOnly) {
            resolveBaseTable(m_requestedBase);
            if (const TableDef *def = Schema::table(m_baseTable)) {
                keyName = def->keyColumn().toLower();
                m_surrogateKey = def->hasSurrogateKey();
            }
        } else {
            m_baseTable.clear();
            m_baseColumns.clear();
            m_fetchSql = m_sql;
        }

        // A writable set fetches its table's key beside the statement's own
        // columns (hidden) when the statement does not select it.
        bool addedKey = false;
        const int from = topLevelFrom(m_sql);
        if (!keyName.isEmpty() && from > 0) {
            const QString list = m_sql.left(from);
            if (!list.contains(QLatin1Char('*')) && !containsWord(list, keyName)) {
                m_fetchSql = list.trimmed() + QStringLiteral(", ") + m_connection->dialect().ident(keyName) +
                             QLatin1Char(' ') + m_sql.mid(from);
                addedKey = true;
            }
        }
        result = m_connection->queryLazy(m_fetchSql, m_params);
        auto hasColumn = [&result](const QString &lower) {
            return std::any_of(result.columns.cbegin(), result.columns.cend(),
                               [&lower](const ResultColumn &c) { return c.name.toLower() == lower; });
        };
        if (!keyName.isEmpty() && !addedKey && !hasColumn(keyName) && from > 0) {
            // The key's name stood in the list but not as a column of its own.
            m_fetchSql = m_sql.left(from).trimmed() + QStringLiteral(", ") +
                         m_connection->dialect().ident(keyName) + QLatin1Char(' ') + m_sql.mid(from);
            result = m_connection->queryLazy(m_fetchSql, m_params);
            addedKey = true;
        }
        if (addedKey && !hasColumn(keyName))
            addedKey = false;
        plan->baseTable = m_baseTable;
        plan->baseColumns = m_baseColumns;
        plan->fetchSql = m_fetchSql;
        plan->keyName = keyName;
        plan->surrogateKey = m_surrogateKey;
        plan->addedKey = addedKey;
    }

    if (kept && sameColumns(kept->resultColumns, result.columns)) {
        m_columns = kept->columns;
        m_types = kept->types;
        m_visible = kept->visible;
        m_fieldByName = kept->fieldByName;
        m_keyColumn = kept->keyColumn;
    } else {
        const QString surrogate = Schema::surrogateKey().toLower();
        for (int i = 0; i < result.columns.size(); ++i) {
            Column c;
            const QString lower = result.columns.at(i).name.toLower();
            c.name = Schema::canonicalName(result.columns.at(i).name);
            c.type = result.columns.at(i).type;
            c.baseColumn = int(m_baseColumns.indexOf(lower));
            if (!plan->keyName.isEmpty() && lower == plan->keyName && m_keyColumn < 0) {
                m_keyColumn = i;
                c.hidden = plan->addedKey || m_surrogateKey;
            }
            if (lower == surrogate)
                c.hidden = true;
            m_columns.append(c);
            if (!c.hidden) {
                m_fieldByName.insert(lower, int(m_visible.size()));
                m_visible.append(i);
            }
        }
        m_types.clear();
        for (const Column &c : std::as_const(m_columns))
            m_types.append(c.type);
        plan->resultColumns = result.columns;
        plan->columns = m_columns;
        plan->types = m_types;
        plan->visible = m_visible;
        plan->fieldByName = m_fieldByName;
        plan->keyColumn = m_keyColumn;
        m_connection->keepPlan(planKey, plan);
    }

    m_rows.reserve(result.rows.size() + result.rawRows.size());
    for (QVariantList &values : result.rows) {
        Row row;
        row.values = std::move(values);
        row.id = m_nextId++;
        m_rows.push_back(std::move(row));
    }
    for (QByteArray &raw : result.rawRows) {
        Row row;
        row.raw = std::move(raw);
        row.id = m_nextId++;
        m_rows.push_back(std::move(row));
    }
    m_current = m_rows.empty() ? -1 : 0;
    m_open = true;
    emit modelReset();
    emit currentChanged();
}

void RecordSet::requery()
{
    requireOpen();
    if (m_lock == LockType::Optimistic)
        leaveCurrentRow();
    load();
}

void RecordSet::close()
{
    const bool wasOpen = m_open;
    m_open = false;
    m_rows.clear();
    m_deleted.clear();
    m_columns.clear();
    m_visible.clear();
    m_fieldByName.clear();
    m_current = -1;
    m_editMode = EditMode::None;
    m_connection.reset();
    if (wasOpen) {
        emit modelReset();
        emit currentChanged();
    }
}

void RecordSet::requireOpen() const
{
    if (!m_open)
        throw DbError(QStringLiteral("The operation is not allowed when the record set is closed."),
                      DbError::InvalidOperation);
}

void RecordSet::requireCurrent() const
{
    requireOpen();
    if (m_currentDeleted || m_current < 0 || m_current >= recordCount())
        throw noCurrent();
}

void RecordSet::requireWritable() const
{
    if (m_lock == LockType::ReadOnly)
        throw DbError(QStringLiteral("The record set is read-only."), DbError::InvalidOperation);
    if (m_baseTable.isEmpty() || m_keyColumn < 0)
        throw DbError(
            QStringLiteral("The rows of this list cannot be changed: it has no table and key to write to."),
            DbError::InvalidOperation);
}

bool RecordSet::bof() const
{
    return !m_open || m_rows.empty() || m_current < 0;
}

bool RecordSet::eof() const
{
    return !m_open || m_rows.empty() || m_current >= recordCount();
}

int RecordSet::absolutePosition() const
{
    if (m_currentDeleted || bof() || eof())
        return 0;
    return m_current + 1;
}

int RecordSet::currentIndex() const
{
    return absolutePosition() - 1;
}

void RecordSet::leaveCurrentRow()
{
    runFlushHooks();
    if (m_editMode == EditMode::None)
        return;
    if (m_lock == LockType::Optimistic) {
        update();
    } else {
        m_editMode = EditMode::None;
        m_editSnapshot.clear();
    }
}

void RecordSet::materialize(const Row &row) const
{
    if (row.raw.isNull())
        return;
    row.values = decodeRawRow(row.raw, m_types);
    row.raw = QByteArray();
}

QVariant RecordSet::cell(const Row &row, int column) const
{
    if (!row.raw.isNull())
        return decodeRawValue(row.raw, column, m_types.at(column));
    return row.values.at(column);
}

int RecordSet::addFlushHook(std::function<void()> hook)
{
    const int id = m_nextHookId++;
    m_flushHooks.insert(id, std::move(hook));
    return id;
}

void RecordSet::removeFlushHook(int id)
{
    m_flushHooks.remove(id);
}

void RecordSet::runFlushHooks()
{
    const auto hooks = m_flushHooks;
    for (const auto &hook : hooks)
        hook();
}

void RecordSet::setCurrent(int index, bool deleted)
{
    m_current = index;
    m_currentDeleted = deleted;
    emit currentChanged();
}

void RecordSet::moveFirst()
{
    requireOpen();
    if (m_rows.empty())
        throw noCurrent();
    leaveCurrentRow();
    setCurrent(0);
}

void RecordSet::moveLast()
{
    requireOpen();
    if (m_rows.empty())
        throw noCurrent();
    leaveCurrentRow();
    setCurrent(recordCount() - 1);
}

void RecordSet::moveNext()
{
    requireOpen();
    if (!m_currentDeleted && eof())
        throw noCurrent();
    leaveCurrentRow();
    setCurrent(m_currentDeleted ? m_current : m_current + 1);
}

void RecordSet::movePrevious()
{
    requireOpen();
    if (!m_currentDeleted && bof())
        throw noCurrent();
    leaveCurrentRow();
    setCurrent(std::min(m_current, recordCount()) - 1);
}

void RecordSet::setAbsolutePosition(int position)
{
    requireOpen();
    if (position < 1 || position > recordCount())
        throw DbError(QStringLiteral("The position %1 is outside the list of %2 rows.")
                          .arg(position)
                          .arg(recordCount()),
                      DbError::NoCurrentRecord);
    if (position - 1 == m_current && !m_currentDeleted)
        return;
    leaveCurrentRow();
    setCurrent(position - 1);
}

RecordSet::Bookmark RecordSet::bookmark() const
{
    requireCurrent();
    return m_rows[size_t(m_current)].id;
}

int RecordSet::rowIndexOf(Bookmark bookmark) const
{
    if (m_indexDirty) {
        m_indexById.clear();
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_indexById.insert(m_rows[i].id, int(i));
        m_indexDirty = false;
    }
    return m_indexById.value(bookmark, -1);
}

bool RecordSet::isValidBookmark(Bookmark bookmark) const
{
    return m_open && rowIndexOf(bookmark) >= 0;
}

void RecordSet::setBookmark(Bookmark bookmark)
{
    requireOpen();
    const int index = rowIndexOf(bookmark);
    if (index < 0)
        throw DbError(QStringLiteral("The bookmark does not point to a row of this list."),
                      DbError::NoCurrentRecord);
    if (index == m_current && !m_currentDeleted)
        return;
    leaveCurrentRow();
    setCurrent(index);
}

bool RecordSet::find(const QString &column, const QVariant &value, Qt::CaseSensitivity cs)
{
    requireOpen();
    const int field = fieldIndex(column);
    if (field < 0)
        throw DbError(QStringLiteral("The list has no field %1.").arg(column), DbError::NoSuchField);
    if (m_rows.empty() || (eof() && !m_currentDeleted))
        return false;
    const int col = m_visible.at(field);
    const ColumnType type = m_columns.at(col).type;

    // The sought value in the column's own kind; a value that is not of
    // that kind (a letter sought among numbers) matches no row.
    bool usable = !value.isNull();
    double number = 0;
    Money amount;
    QDate date;
    QString text;
    if (usable && type == ColumnType::Amount) {
        const auto sought = Money::fromValue(value);
        usable = sought.has_value();
        if (usable)
            amount = *sought;
    } else if (usable && isNumeric(type)) {
        number = value.toString().trimmed().toDouble(&usable);
    } else if (usable && (type == ColumnType::Date || type == ColumnType::DateTime)) {
        // A date in text is read as a typed date is; the ISO form of
        // dates the program writes itself is read too.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            date = DateEntry::parseDate(t).value_or(QDate::fromString(t, Qt::ISODate));
        } else {
            date = value.toDate();
        }
        usable = date.isValid();
    } else if (usable) {
        text = value.toString();
    }

    int start = m_current < 0 ? 0 : m_current;
    int found = -1;
    for (int i = start; usable && i < recordCount(); ++i) {
        const QVariant v = cell(m_rows[size_t(i)], col);
        if (v.isNull())
            continue;
        bool match;
        if (type == ColumnType::Amount) {
            const auto stored = Money::fromValue(v);
            match = stored && *stored == amount;
        } else if (isNumeric(type)) {
            bool ok = false;
            const double d = v.toString().toDouble(&ok);
            match = ok && d == number;
        } else if (type == ColumnType::Date || type == ColumnType::DateTime) {
            match = v.toDate() == date;
        } else {
            match = v.toString().compare(text, cs) == 0;
        }
        if (match) {
            found = i;
            break;
        }
    }
    leaveCurrentRow();
    setCurrent(found < 0 ? recordCount() : found);
    return found >= 0;
}

QString RecordSet::fieldName(int field) const
{
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("The list has no field number %1.").arg(field), DbError::NoSuchField);
    return m_columns.at(m_visible.at(field)).name;
}

ColumnType RecordSet::fieldType(int field) const
{
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("The list has no field number %1.").arg(field), DbError::NoSuchField);
    return m_columns.at(m_visible.at(field)).type;
}

int RecordSet::fieldIndex(const QString &name) const
{
    return m_fieldByName.value(name.toLower(), -1);
}

QVariant RecordSet::value(int field) const
{
    requireCurrent();
    return valueAt(m_current, field);
}

QVariant RecordSet::value(const QString &name) const
{
    const int field = fieldIndex(name);
    if (field < 0)
        throw DbError(QStringLiteral("The list has no field %1.").arg(name), DbError::NoSuchField);
    return value(field);
}

QVariant RecordSet::valueAt(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return QVariant();
    return cell(m_rows[size_t(row)], m_visible.at(field));
}

bool RecordSet::isFieldWritable(int field) const
{
    if (m_lock == LockType::ReadOnly || field < 0 || field >= fieldCount() || m_keyColumn < 0)
        return false;
    return m_columns.at(m_visible.at(field)).baseColumn >= 0;
}

void RecordSet::beginEdit(Row &row)
{
    if (m_editMode != EditMode::None)
        return;
    materialize(row);
    m_editSnapshot = row.values;
    m_editSnapshot.append(QVariant(int(row.state)));
    if (row.state == RowState::Unchanged)
        row.original = row.values;
    m_editMode = EditMode::InProgress;
}

void RecordSet::setValue(int field, const QVariant &value)
{
    requireCurrent();
    requireWritable();
    if (!isFieldWritable(field))
        throw DbError(QStringLiteral("The field %1 cannot be changed.").arg(fieldName(field)),
                      DbError::InvalidOperation);
    Row &row = m_rows[size_t(m_current)];
    materialize(row);
    const int col = m_visible.at(field);
    // A money column holds Money, whatever form the amount was handed in.
    QVariant stored = value;
    if (m_columns.at(col).type == ColumnType::Amount && !value.isNull()) {
        const auto money = Money::fromValue(value);
        if (!money)
            throw DbError(QStringLiteral("\"%1\" is not an amount; %2 takes an amount.")
                              .arg(value.toString(), fieldName(field)),
                          DbError::InvalidOperation);
        stored = money->toVariant();
    }
    if (sameValue(row.values.at(col), stored) && row.values.at(col).typeId() == stored.typeId())
        return;
    beginEdit(row);
    if (row.state == RowState::Unchanged)
        row.state = RowState::Modified;
    row.values[col] = stored;
    emit valueChanged(m_current, field);
}

void RecordSet::setValue(const QString &name, const QVariant &value)
{
    const int field = fieldIndex(name);
    if (field < 0)
        throw DbError(QStringLiteral("The list has no field %1.").arg(name), DbError::NoSuchField);
    setValue(field, value);
}

void RecordSet::setValueAt(int row, int field, const QVariant &value)
{
    requireOpen();
    if (row != m_current || m_currentDeleted)
        setAbsolutePosition(row + 1);
    setValue(field, value);
}

void RecordSet::addNew()
{
    requireOpen();
    requireWritable();
    leaveCurrentRow();
    m_beforeAdd = (m_currentDeleted || bof() || eof()) ? -1 : m_rows[size_t(m_current)].id;
    Row row;
    for (int i = 0; i < m_columns.size(); ++i)
        row.values.append(QVariant());
    row.state = RowState::Added;
    row.id = m_nextId++;
    m_rows.push_back(std::move(row));
    m_indexDirty = true;
    m_editMode = EditMode::Add;
    m_editSnapshot.clear();
    const int index = recordCount() - 1;
    emit rowInserted(index);
    setCurrent(index);
}

void RecordSet::update()
{
    requireOpen();
    runFlushHooks();
    if (m_editMode == EditMode::None && (m_currentDeleted || bof() || eof()))
        return;
    requireCurrent();
    requireWritable();
    Row &row = m_rows[size_t(m_current)];
    if (m_lock == LockType::Optimistic && row.state != RowState::Unchanged)
        writeRow(row);
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
}

void RecordSet::cancelUpdate()
{
    requireOpen();
    if (m_editMode == EditMode::Add) {
        const int index = m_current;
        m_rows.erase(m_rows.begin() + index);
        m_indexDirty = true;
        m_editMode = EditMode::None;
        emit rowRemoved(index);
        const int back = m_beforeAdd >= 0 ? rowIndexOf(m_beforeAdd) : -1;
        setCurrent(back >= 0 ? back : (m_rows.empty() ? -1 : 0));
        return;
    }
    if (m_editMode == EditMode::InProgress && !m_currentDeleted && m_current >= 0 &&
        m_current < recordCount()) {
        Row &row = m_rows[size_t(m_current)];
        row.state = RowState(m_editSnapshot.takeLast().toInt());
        row.values = m_editSnapshot;
        if (row.state == RowState::Unchanged)
            row.original.clear();
        for (int f = 0; f < fieldCount(); ++f)
            emit valueChanged(m_current, f);
    }
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
}

void RecordSet::deleteRecord()
{
    requireCurrent();
    requireWritable();
    const int index = m_current;
    Row &row = m_rows[size_t(index)];
    if (row.state != RowState::Added) {
        if (m_lock == LockType::Optimistic)
            deleteFromDatabase(row);
        else
            m_deleted.push_back(row);
    }
    m_rows.erase(m_rows.begin() + index);
    m_indexDirty = true;
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
    emit rowRemoved(index);
    setCurrent(index, true);
}

int RecordSet::pendingCount() const
{
    int n = int(m_deleted.size());
    for (const Row &row : m_rows)
        n += row.state != RowState::Unchanged ? 1 : 0;
    return n;
}

void RecordSet::updateBatch()
{
    requireOpen();
    runFlushHooks();
    requireWritable();
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
    const std::vector<Row> rowsBefore = m_rows;
    const std::vector<Row> deletedBefore = m_deleted;
    try {
        Transaction tx(*m_connection);
        for (const Row &row : m_deleted)
            deleteFromDatabase(row);
        for (Row &row : m_rows) {
            if (row.state != RowState::Unchanged)
                writeRow(row);
        }
        tx.commit();
        m_deleted.clear();
    } catch (...) {
        m_rows = rowsBefore;
        m_deleted = deletedBefore;
        throw;
    }
    emit modelReset();
    emit currentChanged();
}

void RecordSet::cancelBatch()
{
    requireOpen();
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
    std::vector<Row> kept;
    for (Row &row : m_rows) {
        if (row.state == RowState::Added)
            continue;
        if (row.state == RowState::Modified) {
            row.values = row.original;
            row.original.clear();
            row.state = RowState::Unchanged;
        }
        kept.push_back(std::move(row));
    }
    for (Row &row : m_deleted) {
        if (row.state == RowState::Modified) {
            row.values = row.original;
            row.original.clear();
            row.state = RowState::Unchanged;
        }
        kept.push_back(std::move(row));
    }
    std::sort(kept.begin(), kept.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    m_rows = std::move(kept);
    m_deleted.clear();
    m_indexDirty = true;
    m_current = m_rows.empty() ? -1 : 0;
    m_currentDeleted = false;
    emit modelReset();
    emit currentChanged();
}

QString RecordSet::criteria(const QVariantList &values, const QVector<int> &columns,
                            QVariantList *params) const
{
    const Dialect &d = m_connection->dialect();
    QStringList parts;
    for (int col : columns) {
        const Column &c = m_columns.at(col);
        const QString name = d.ident(m_baseColumns.at(c.baseColumn));
        const QVariant &v = values.at(col);
        if (v.isNull()) {
            parts << name + QStringLiteral(" IS NULL");
            continue;
        }
        switch (c.type) {
        case ColumnType::Amount:
            if (const auto money = Money::fromValue(v)) {
                // The stored amounts that read as this one: within half a
                // cent, the half that rounds away from zero included.
                const qint64 cents = money->cents();
                parts << QStringLiteral("%1 %2 ? AND %1 %3 ?")
                             .arg(name, cents > 0 ? QStringLiteral(">=") : QStringLiteral(">"),
                                  cents < 0 ? QStringLiteral("<=") : QStringLiteral("<"));
                params->append(thousandths(cents * 10 - 5));
                params->append(thousandths(cents * 10 + 5));
                continue;
            }
            break;
        case ColumnType::Number:
            parts << QStringLiteral("abs(%1 - ?) < 0.00005").arg(name);
            params->append(v.toDouble());
            continue;
        case ColumnType::Date:
            parts << (d.isSqlite() ? QStringLiteral("date(%1) = ?") : QStringLiteral("%1 = ?")).arg(name);
            break;
        case ColumnType::DateTime:
            parts << (d.isSqlite() ? QStringLiteral("datetime(%1) = ?") : QStringLiteral("%1 = ?")).arg(name);
            break;
        case ColumnType::Time:
            parts << (d.isSqlite() ? QStringLiteral("time(%1) = ?") : QStringLiteral("%1 = ?")).arg(name);
            break;
        default:
            parts << name + QStringLiteral(" = ?");
            break;
        }
        params->append(v);
    }
    return parts.join(QStringLiteral(" AND "));
}

QVector<int> RecordSet::comparableColumns() const
{
    QVector<int> cols;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).baseColumn >= 0 && i != m_keyColumn)
            cols.append(i);
    }
    return cols;
}

void RecordSet::reportConflict(const Row &row, bool deleting)
{
    const Dialect &d = m_connection->dialect();
    materialize(row);
    const QVariant key = (row.state == RowState::Modified ? row.original : row.values).at(m_keyColumn);
    const QVariant exists =
        m_connection->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                                 .arg(d.ident(m_baseTable), d.ident(m_columns.at(m_keyColumn).name)),
                             {key});
    const QString what = deleting ? QStringLiteral("deleted") : QStringLiteral("saved");
    if (exists.toInt() == 0)
        throw DbError(
            QStringLiteral("The row could not be %1: another user has removed it since it was read. "
                           "Refresh the list to see the rows as they are now.")
                .arg(what),
            DbError::Conflict);
    throw DbError(QStringLiteral("The row could not be %1: another user has changed it since it was read. "
                                 "Refresh the list to see the row as it is now.")
                      .arg(what),
                  DbError::Conflict);
}

void RecordSet::deleteFromDatabase(const Row &row)
{
    const Dialect &d = m_connection->dialect();
    materialize(row);
    const QVariantList &values = row.state == RowState::Modified ? row.original : row.values;
    QVariantList params{values.at(m_keyColumn)};
    QString where = d.ident(m_columns.at(m_keyColumn).name) + QStringLiteral(" = ?");
    const QString rest = criteria(values, comparableColumns(), &params);
    if (!rest.isEmpty())
        where += QStringLiteral(" AND ") + rest;
    const int n = m_connection->exec(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(d.ident(m_baseTable), where), params);
    if (n == 0)
        reportConflict(row, true);
}

void RecordSet::writeRow(Row &row)
{
    const Dialect &d = m_connection->dialect();
    materialize(row);
    const QString table = d.ident(m_baseTable);
    const QString keyName = d.ident(m_columns.at(m_keyColumn).name);
    const TableDef *def = Schema::table(m_baseTable);
    auto generated = [def](const QString &lower) {
        if (!def)
            return false;
        for (const ColumnDef &c : def->columns) {
            if (c.name.toLower() == lower)
                return !c.generatedFrom.isEmpty() || c.type == ColumnType::AutoKey;
        }
        return false;
    };

    if (row.state == RowState::Added) {
        QStringList names;
        QStringList marks;
        QVariantList params;
        for (int i = 0; i < m_columns.size(); ++i) {
            const Column &c = m_columns.at(i);
            if (c.baseColumn < 0 || row.values.at(i).isNull() || generated(m_baseColumns.at(c.baseColumn)))
                continue;
            names << d.ident(m_baseColumns.at(c.baseColumn));
            marks << QStringLiteral("?");
            params << row.values.at(i);
        }
        const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                  .arg(table, names.join(QStringLiteral(", ")),
                                                       marks.join(QStringLiteral(", ")));
        if (m_surrogateKey)
            row.values[m_keyColumn] = m_connection->insertReturningKey(sql, params, keyName);
        else
            m_connection->exec(sql, params);

        // Read the row back: defaults and generated values come from the table.
        QStringList readNames;
        QVector<int> readCols;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).baseColumn >= 0) {
                readNames << d.ident(m_baseColumns.at(m_columns.at(i).baseColumn));
                readCols << i;
            }
        }
        const QueryResult back =
            m_connection->query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                    .arg(readNames.join(QStringLiteral(", ")), table, keyName),
                                {row.values.at(m_keyColumn)});
        if (!back.rows.empty()) {
            for (int j = 0; j < readCols.size(); ++j)
                row.values[readCols.at(j)] = back.rows.front().at(j);
        }
    } else if (row.state == RowState::Modified) {
        QVector<int> changed;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).baseColumn >= 0 && !sameValue(row.values.at(i), row.original.at(i)))
                changed.append(i);
        }
        if (!changed.isEmpty()) {
            QStringList sets;
            QVariantList params;
            for (int i : changed) {
                sets << d.ident(m_baseColumns.at(m_columns.at(i).baseColumn)) + QStringLiteral(" = ?");
                params << row.values.at(i);
            }
            params << row.original.at(m_keyColumn);
            QString where = keyName + QStringLiteral(" = ?");
            QVector<int> compared;
            for (int i : changed) {
                if (i != m_keyColumn)
                    compared.append(i);
            }
            const QString rest = criteria(row.original, compared, &params);
            if (!rest.isEmpty())
                where += QStringLiteral(" AND ") + rest;
            const int n = m_connection->exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                 .arg(table, sets.join(QStringLiteral(", ")), where),
                                             params);
            if (n == 0)
                reportConflict(row, false);
        }
    }
    row.state = RowState::Unchanged;
    row.original.clear();
}

} // namespace torvale
