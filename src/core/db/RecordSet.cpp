// Opening a record set, moving through its rows and reading them; changing
// them is in RecordSetEditing.cpp.

#include "core/db/RecordSet.h"

#include "core/db/DbError.h"
#include "core/db/RecordSetSql.h"
#include "core/db/Schema.h"
#include "core/db/SqlValue.h"
#include "core/platform/FailureLog.h"
#include "core/values/DateEntry.h"
#include "core/values/Money.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace torvale {

using RecordSetSql::containsWord;
using RecordSetSql::topLevelFrom;

namespace {

DbError noCurrent()
{
    return DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                  "The requested operation requires a current record."),
                   DbError::NoCurrentRecord);
}

// Amount counts as numeric here, but find tests for Amount before it calls this.
bool isNumeric(ColumnType t)
{
    return t == ColumnType::Integer || t == ColumnType::Amount || t == ColumnType::Number ||
           t == ColumnType::AutoKey;
}

} // namespace

// The scan starts at 0 even when from is larger, so quotes ('', "", []) and parentheses before
// from are tracked. For example, FROM in SELECT (SELECT a FROM t) x FROM u is found at the second
// FROM.
int RecordSetSql::topLevelWord(const QString &sql, QLatin1String word, int from)
{
    int depth = 0;
    QChar quote;
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && i >= from && (i == 0 || !wordChar(sql.at(i - 1))) &&
                   QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
                   (i + word.size() >= sql.size() || !wordChar(sql.at(i + word.size())))) {
            // from only limits which matches count; a match must stand as a whole word at depth 0.
            return i;
        }
    }
    return -1;
}

// The match ignores case and needs word boundaries made of letters, digits or underscores. For
// example, id is found in a.id, b but not in paid.
bool RecordSetSql::containsWord(const QString &text, const QString &name)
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

RecordSet::RecordSet(QObject *parent) : QObject(parent) {}

RecordSet::~RecordSet() = default;

void RecordSet::open(std::shared_ptr<Connection> connection, const QString &sql, const QVariantList &params,
                     LockType lock, const QString &baseTable)
{
    // This is checked before close, so a refused open leaves the set as it was.
    if (!connection || !connection->isOpen())
        throw DbError(QStringLiteral("The connection is not open."), DbError::InvalidOperation);
    close();
    // An open through here is never windowed, because load sees a requested page size of 0.
    m_requestedPageSize = 0;
    m_connection = std::move(connection);
    m_sql = sql;
    m_params = params;
    m_lock = lock;
    m_requestedBase = baseTable.trimmed();
    load();
}

void RecordSet::resolveBaseTable(const QString &table)
{
    // The fields are cleared before the check, so a throw leaves no table from an earlier open.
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
    // This is true when the key was added to the statement's select list.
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
    // The columns must match in count and order, with the same names (case counts) and the same
    // types.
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

QString planKeyOf(LockType lock, const QString &baseTable, const QString &sql, int pageSize = 0)
{
    // Every lock other than ReadOnly shares the w: prefix. For example, ReadOnly with no table
    // gives r::SELECT ..., and a set windowed by 50 on acct gives w:k50:acct:SELECT ....
    return (lock == LockType::ReadOnly ? QStringLiteral("r:") : QStringLiteral("w:")) +
           (pageSize > 0 ? QStringLiteral("k%1:").arg(pageSize) : QString()) + baseTable + QLatin1Char(':') +
           sql;
}

} // namespace

void RecordSet::prefetch(Connection &connection, const QString &sql, const QVariantList &params,
                         LockType lock, const QString &baseTable)
{
    // The key here is the one for an unwindowed set. Without a kept plan nothing is queued, since
    // the statement actually run (fetchSql) is not known yet.
    const auto kept = std::static_pointer_cast<const RecordSetPlan>(
        connection.cachedPlan(planKeyOf(lock, baseTable.trimmed(), sql)));
    if (kept)
        connection.prefetch(kept->fetchSql, params);
}

void RecordSet::load()
{
    m_open = false;
    m_rows.clear();
    m_keys.clear();
    m_pages.clear();
    m_parked.clear();
    m_pageSize = 0;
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

    // A set is windowed only when a page size was asked for, the table is named, and canWindow
    // agrees.
    const bool windowed = m_requestedPageSize > 0 && !m_requestedBase.isEmpty() && canWindow();
    const QString planKey = planKeyOf(m_lock, m_requestedBase, m_sql, windowed ? m_requestedPageSize : 0);
    // A windowed set reads its first page directly, in the list's order.
    auto firstRows = [this, windowed](const QString &fetchSql) {
        m_fetchSql = fetchSql;
        // When the window can be set up, the first page is read through m_firstSql. Otherwise the
        // set falls back to reading the whole statement with no pages.
        if (windowed && prepareWindowed())
            return m_connection->queryLazy(m_firstSql, m_params);
        m_pageSize = 0;
        return m_connection->queryLazy(fetchSql, m_params);
    };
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
        m_keyColumn = plan->keyColumn;
        result = firstRows(m_fetchSql);
    } else {
        QString keyName;
        // Writable and windowed sets need their table and its key. A read-only set runs the
        // statement as it is.
        if (m_lock != LockType::ReadOnly || windowed) {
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
        m_keyColumn = -1;
        if (!keyName.isEmpty() && from > 0) {
            const QString list = m_sql.left(from);
            // A list with * or with the key's name as a whole word is left as it is. For example,
            // SELECT name FROM acct with key id becomes SELECT name, id FROM acct (the name quoted
            // by the dialect).
            if (!list.contains(QLatin1Char('*')) && !containsWord(list, keyName)) {
                m_fetchSql = list.trimmed() + QStringLiteral(", ") + m_connection->dialect().ident(keyName) +
                             QLatin1Char(' ') + m_sql.mid(from);
                addedKey = true;
            }
        }
        // The key's place in the result, for the first page of a windowed set.
        auto locateKey = [this, &keyName](const QueryResult &r) {
            m_keyColumn = -1;
            for (int i = 0; i < r.columns.size() && !keyName.isEmpty(); ++i) {
                if (r.columns.at(i).name.toLower() == keyName) {
                    m_keyColumn = i;
                    break;
                }
            }
        };
        m_keyColumn = -1;
        result = firstRows(m_fetchSql);
        locateKey(result);
        auto hasColumn = [&result](const QString &lower) {
            return std::any_of(result.columns.cbegin(), result.columns.cend(),
                               [&lower](const ResultColumn &c) { return c.name.toLower() == lower; });
        };
        // For example, SELECT count(id) AS n FROM t names id but has no id column, so the
        // statement is read again with the key added.
        if (!keyName.isEmpty() && !addedKey && !hasColumn(keyName) && from > 0) {
            // The key's name stood in the list but not as a column of its own.
            m_keyColumn = -1;
            result = firstRows(m_sql.left(from).trimmed() + QStringLiteral(", ") +
                               m_connection->dialect().ident(keyName) + QLatin1Char(' ') + m_sql.mid(from));
            locateKey(result);
            addedKey = true;
        }
        // addedKey stays true only when the added key really came back as a column.
        if (addedKey && !hasColumn(keyName))
            addedKey = false;
        plan->baseTable = m_baseTable;
        plan->baseColumns = m_baseColumns;
        plan->fetchSql = m_fetchSql;
        plan->keyName = keyName;
        plan->surrogateKey = m_surrogateKey;
        plan->addedKey = addedKey;
    }

    // The stored column layout is reused only when the result's columns are the same as those it
    // was made from.
    if (kept && sameColumns(kept->resultColumns, result.columns)) {
        m_columns = kept->columns;
        m_types = kept->types;
        m_visible = kept->visible;
        m_fieldByName = kept->fieldByName;
        m_keyColumn = kept->keyColumn;
    } else {
        m_keyColumn = -1;
        const QString surrogate = Schema::surrogateKey().toLower();
        for (int i = 0; i < result.columns.size(); ++i) {
            Column c;
            const QString lower = result.columns.at(i).name.toLower();
            c.name = Schema::canonicalName(result.columns.at(i).name);
            c.type = result.columns.at(i).type;
            c.baseColumn = int(m_baseColumns.indexOf(lower));
            // The first column named like the key is the key. It is hidden when it was added or is
            // a surrogate key.
            if (!plan->keyName.isEmpty() && lower == plan->keyName && m_keyColumn < 0) {
                m_keyColumn = i;
                c.hidden = plan->addedKey || m_surrogateKey;
            }
            if (lower == surrogate)
                c.hidden = true;
            m_columns.append(c);
            if (!c.hidden) {
                // Field numbers count visible columns only. For example, with the columns id
                // (hidden), name and amount, m_visible is [1, 2] and name is field 0.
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
        // The plan is stored on the connection under planKey, to be found by the next open or
        // prefetch of the same statement.
        m_connection->keepPlan(planKey, plan);
    }

    // Pages are fetched by key, so a windowed set needs an Integer or AutoKey key. Without one,
    // the whole statement is read again.
    if (m_pageSize > 0 && (m_keyColumn < 0 || (m_types.at(m_keyColumn) != ColumnType::Integer &&
                                               m_types.at(m_keyColumn) != ColumnType::AutoKey))) {
        // Without a whole-number key the rows cannot be fetched by key.
        m_pageSize = 0;
        result = m_connection->queryLazy(m_fetchSql, m_params);
    }
    if (m_pageSize > 0) {
        loadWindowed(result);
        return;
    }
    m_rows.reserve(result.rows.size() + result.rawRows.size());
    // Row ids come from m_nextId, which load does not reset, so a bookmark from an earlier load
    // does not name a row of this one.
    RecordSetSql::takeRows<Row>(result, [this](Row row) {
        row.id = m_nextId++;
        m_rows.push_back(std::move(row));
    });
    m_current = m_rows.empty() ? -1 : 0;
    m_open = true;
    emit modelReset();
    emit currentChanged();
}

void RecordSet::requery()
{
    requireOpen();
    // A pending edit on an optimistic set is saved before the rows are read again.
    if (m_lock == LockType::Optimistic)
        leaveCurrentRow();
    load();
}

void RecordSet::close()
{
    const bool wasOpen = m_open;
    m_open = false;
    m_rows.clear();
    m_keys.clear();
    m_pages.clear();
    m_parked.clear();
    m_pageSize = 0;
    m_deleted.clear();
    m_columns.clear();
    m_visible.clear();
    m_fieldByName.clear();
    m_current = -1;
    m_editMode = EditMode::None;
    m_connection.reset();
    // The signals go out only when the set was open, so closing a closed set says nothing.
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

int RecordSet::recordCount() const
{
    // A windowed set counts its keys, because its rows are held only page by page.
    return m_pageSize > 0 ? int(m_keys.size()) : int(m_rows.size());
}

bool RecordSet::bof() const
{
    // A closed or empty set is both BOF and EOF.
    return !m_open || recordCount() == 0 || m_current < 0;
}

bool RecordSet::eof() const
{
    return !m_open || recordCount() == 0 || m_current >= recordCount();
}

int RecordSet::absolutePosition() const
{
    // The position counts from 1; with no current row it is 0.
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
    // The hooks run first, so their values reach the row before it is saved. An optimistic set
    // saves the row, and any other lock drops the edit.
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
    // A raw row is decoded once. Its raw bytes are then freed, and from then on values holds it.
    if (row.raw.isNull())
        return;
    row.values = decodeRawRow(row.raw, m_types);
    row.raw = QByteArray();
}

QVariant RecordSet::cell(const Row &row, int column) const
{
    // A single cell of a raw row is decoded without decoding the whole row.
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
    // A copy is walked, so a hook may add or remove hooks while the hooks run.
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
    if (recordCount() == 0)
        throw noCurrent();
    leaveCurrentRow();
    setCurrent(0);
}

void RecordSet::moveLast()
{
    requireOpen();
    if (recordCount() == 0)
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
    // From a deleted row, the index is kept rather than moved by one.
    setCurrent(m_currentDeleted ? m_current : m_current + 1);
}

void RecordSet::movePrevious()
{
    requireOpen();
    if (!m_currentDeleted && bof())
        throw noCurrent();
    leaveCurrentRow();
    // The min brings EOF back to the last row. For example, with 5 rows and the index at 5, the
    // new index is 4.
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
    // Moving to the row that is already current does nothing, and its edit is not left.
    if (position - 1 == m_current && !m_currentDeleted)
        return;
    leaveCurrentRow();
    setCurrent(position - 1);
}

RecordSet::Bookmark RecordSet::bookmark() const
{
    requireCurrent();
    return idAt(m_current);
}

int RecordSet::rowIndexOf(Bookmark bookmark) const
{
    // The map from row id to index is rebuilt only when it has been marked stale.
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
    return m_open && indexOfId(bookmark) >= 0;
}

void RecordSet::setBookmark(Bookmark bookmark)
{
    requireOpen();
    const int index = indexOfId(bookmark);
    if (index < 0)
        throw DbError(QStringLiteral("The bookmark does not point to a row of this list."),
                      DbError::NoCurrentRecord);
    if (index == m_current && !m_currentDeleted)
        return;
    leaveCurrentRow();
    setCurrent(index);
}

bool RecordSet::find(const QString &column, const QVariant &value, Qt::CaseSensitivity cs,
                     SearchDirection direction)
{
    requireOpen();
    const int field = fieldIndex(column);
    if (field < 0)
        throw DbError(QStringLiteral("The list has no field %1.").arg(column), DbError::NoSuchField);
    const bool forward = direction == SearchDirection::Forward;
    if (recordCount() == 0 || (forward && eof() && !m_currentDeleted) || (!forward && bof()))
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
        // A number is compared as a double, so 12 finds 12.0.
        number = value.toString().trimmed().toDouble(&usable);
    } else if (usable && (type == ColumnType::Date || type == ColumnType::DateTime)) {
        // A date in text is read as a typed date is; the ISO form of
        // dates the program writes itself is read too.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            // If the typed-date reading fails, the ISO reading is tried. If both fail, the date is
            // invalid and nothing matches.
            date = DateEntry::parseDate(t).value_or(QDate::fromString(t, Qt::ISODate));
        } else {
            date = value.toDate();
        }
        usable = date.isValid();
    } else if (usable) {
        text = value.toString();
    }
    auto matches = [&](const QVariant &v) {
        if (v.isNull())
            return false;
        // Each stored value is read in the same kind as the sought one. Text is compared with the
        // case rule given.
        if (type == ColumnType::Amount) {
            const auto stored = Money::fromValue(v);
            return stored && *stored == amount;
        }
        if (isNumeric(type)) {
            bool ok = false;
            const double d = v.toString().toDouble(&ok);
            return ok && d == number;
        }
        if (type == ColumnType::Date || type == ColumnType::DateTime)
            return v.toDate() == date;
        return v.toString().compare(text, cs) == 0;
    };

    int start;
    // A search starts at the current row itself. A forward search from BOF starts at 0, and a
    // backward one from a deleted row starts at the row before it.
    if (forward)
        start = m_current < 0 ? 0 : m_current;
    else
        start = m_currentDeleted ? m_current - 1 : std::min(m_current, recordCount() - 1);
    const int found = usable && start >= 0 ? findRowWhere(field, start, matches, direction) : -1;
    leaveCurrentRow();
    // When nothing is found, a forward search leaves the set at EOF and a backward one at BOF.
    setCurrent(found >= 0 ? found : (forward ? recordCount() : -1));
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
    // Names are stored in lower case, so a field is found whatever its case.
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
    // A row or field out of range gives an empty value and throws nothing.
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return QVariant();
    if (m_pageSize == 0)
        return cell(m_rows[size_t(row)], m_visible.at(field));
    try {
        // rowAt may have to read a page from the server, and that read can fail.
        return cell(rowAt(row), m_visible.at(field));
    } catch (const DbError &e) {
        // A grid asks for values it cannot be refused; the row shows empty.
        logIgnoredFailure(QStringLiteral("Reading a page of the list"), e);
        return QVariant();
    }
}

} // namespace torvale
