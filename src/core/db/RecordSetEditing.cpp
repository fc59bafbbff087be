// Changing a record set's rows: editing a row, adding and deleting rows,
// and writing the changes to the base table (one row at a time, or a batch
// in one transaction) with the checks that no one else changed them first.
// Opening, moving and reading are in RecordSet.cpp.

#include "core/db/RecordSet.h"

#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/values/Money.h"

#include <algorithm>
#include <limits>

namespace torvale {

namespace {

// A number of thousandths of a dollar as exact decimal text: -12345 is "-12.345".
QString thousandths(qint64 value)
{
    // Pads the digits to at least four so there is always a digit before the point: 7 becomes
    // "0007" and gives "0.007", and -12345 gives "12" and "345", so "-12.345".
    const QString digits = QString::number(qAbs(value)).rightJustified(4, QLatin1Char('0'));
    return (value < 0 ? QStringLiteral("-") : QString()) + digits.left(digits.size() - 3) + QLatin1Char('.') +
           digits.right(3);
}

// Whether two values are the same for the purpose of "has this changed".
bool sameValue(const QVariant &a, const QVariant &b)
{
    // A null equals only another null. Values of one type compare with ==. Values of different
    // types compare by their text, so the int 5 and the string "5" count as unchanged.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == b.typeId())
        return a == b;
    return a.toString() == b.toString();
}

} // namespace

void RecordSet::requireWritable() const
{
    // The lock is checked before the table and key, so a read-only set always reports itself as
    // read-only.
    if (m_lock == LockType::ReadOnly)
        throw DbError(QStringLiteral("The record set is read-only."), DbError::InvalidOperation);
    if (m_baseTable.isEmpty() || m_keyColumn < 0)
        throw DbError(
            QStringLiteral("The rows of this list cannot be changed: it has no table and key to write to."),
            DbError::InvalidOperation);
}

bool RecordSet::isFieldWritable(int field) const
{
    // Returns false rather than throwing. A field is writable only when it maps to a base-table
    // column; a computed or joined column does not.
    if (m_lock == LockType::ReadOnly || field < 0 || field >= fieldCount() || m_keyColumn < 0)
        return false;
    return m_columns.at(m_visible.at(field)).baseColumn >= 0;
}

void RecordSet::beginEdit(Row &row)
{
    // Does nothing inside an edit already begun, so the snapshot is the row as it was before the
    // first change of the edit.
    if (m_editMode != EditMode::None)
        return;
    materialize(row);
    m_editSnapshot = row.values;
    // The row's state rides at the end of the snapshot; cancelUpdate takes it off with takeLast
    // before restoring the values.
    m_editSnapshot.append(QVariant(int(row.state)));
    // A row already Modified (under BatchOptimistic) keeps its first as-read values in original,
    // which the conflict checks in writeRow and deleteFromDatabase need.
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
    Row &row = rowAt(m_current);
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
    // Skips only when both value and type match, so a value equal in text but of another type is
    // still stored and marks the row changed.
    if (sameValue(row.values.at(col), stored) && row.values.at(col).typeId() == stored.typeId())
        return;
    // beginEdit must run before the state changes, or the snapshot would record Modified and
    // cancelUpdate could not return the row to Unchanged.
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
    // row counts from 0 and absolute positions from 1. The set moves only when the target is not
    // already the current, live row.
    if (row != m_current || m_currentDeleted)
        setAbsolutePosition(row + 1);
    setValue(field, value);
}

void RecordSet::addNew()
{
    requireOpen();
    requireWritable();
    // The current row is left before anything else, so pending changes of the row being left are
    // dealt with before the new row exists.
    leaveCurrentRow();
    const bool hadCurrent = !(m_currentDeleted || bof() || eof());
    // Remembered by id, not index, so cancelUpdate can find the row again even if indexes shift.
    m_beforeAdd = hadCurrent ? idAt(m_current) : -1;
    m_beforeAddKnown = hadCurrent;
    Row row;
    for (int i = 0; i < m_columns.size(); ++i)
        row.values.append(QVariant());
    row.state = RowState::Added;
    // A windowed set knows a row by its key; one not yet written has a
    // stand-in below every key it can meet.
    row.id = m_pageSize > 0 ? m_nextTempKey++ : m_nextId++;
    // The new row always goes at the end of the list.
    const int index = recordCount();
    insertRow(index, std::move(row));
    m_editMode = EditMode::Add;
    // An added row needs no snapshot: cancelUpdate removes it whole.
    m_editSnapshot.clear();
    emit rowInserted(index);
    setCurrent(index);
}

void RecordSet::update()
{
    requireOpen();
    // Hooks run first, so text still in bound controls reaches the row before it is written.
    runFlushHooks();
    // With no edit and no current row there is nothing to write, and update returns quietly
    // instead of throwing.
    if (m_editMode == EditMode::None && (m_currentDeleted || bof() || eof()))
        return;
    requireCurrent();
    requireWritable();
    Row &row = rowAt(m_current);
    // Only Optimistic writes now. Under BatchOptimistic, update just ends the edit and the row
    // waits for updateBatch.
    if (m_lock == LockType::Optimistic && row.state != RowState::Unchanged) {
        const Bookmark before = row.id;
        writeRow(row);
        // Gets the id the row had before writing, since an added row's id may change once the
        // table gives it a key.
        adoptWrittenKey(row, before);
    }
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
}

void RecordSet::cancelUpdate()
{
    requireOpen();
    if (m_editMode == EditMode::Add) {
        const int index = m_current;
        eraseRow(index);
        m_editMode = EditMode::None;
        emit rowRemoved(index);
        // Goes back to the row that was current before addNew. If it is gone or there was none,
        // goes to the first row, or to BOF on an empty set.
        const int back = m_beforeAddKnown ? indexOfId(m_beforeAdd) : -1;
        setCurrent(back >= 0 ? back : (recordCount() == 0 ? -1 : 0));
        return;
    }
    if (m_editMode == EditMode::InProgress && !m_currentDeleted && m_current >= 0 &&
        m_current < recordCount()) {
        Row &row = rowAt(m_current);
        // Pops the state appended by beginEdit, which leaves exactly the values saved there.
        row.state = RowState(m_editSnapshot.takeLast().toInt());
        row.values = m_editSnapshot;
        if (row.state == RowState::Unchanged)
            row.original.clear();
        // Every field is signalled, since any of them may have been restored.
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
    Row &row = rowAt(index);
    // An Added row never reached the table, so it is only erased. Others are deleted now
    // (Optimistic) or copied into m_deleted for updateBatch.
    if (row.state != RowState::Added) {
        if (m_lock == LockType::Optimistic)
            deleteFromDatabase(row);
        else
            m_deleted.push_back(row);
    }
    // The copy into m_deleted must come first: after eraseRow the reference row no longer names
    // this row.
    eraseRow(index);
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
    emit rowRemoved(index);
    // Stays at the same index with the deleted flag, so MoveNext reaches the row that followed, as
    // the header describes.
    setCurrent(index, true);
}

int RecordSet::pendingCount() const
{
    int n = int(m_deleted.size());
    // forEachChanged takes a non-const visitor; this lambda only counts and changes nothing.
    const_cast<RecordSet *>(this)->forEachChanged([&n](Row &) { ++n; });
    return n;
}

void RecordSet::updateBatch()
{
    requireOpen();
    runFlushHooks();
    requireWritable();
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
    // Copies of all row state are taken up front. If any statement fails, the set is put back as
    // it was, with every change still pending, to match a transaction that never committed.
    const std::vector<Row> rowsBefore = m_rows;
    const std::vector<Row> deletedBefore = m_deleted;
    const std::vector<qint64> keysBefore = m_keys;
    const std::map<int, Page> pagesBefore = m_pages;
    const QHash<qint64, Row> parkedBefore = m_parked;
    try {
        Transaction tx(*m_connection);
        // Deletes run before the writes of changed and added rows, within the one transaction.
        for (const Row &row : m_deleted)
            deleteFromDatabase(row);
        forEachChanged([this](Row &row) {
            const Bookmark before = row.id;
            writeRow(row);
            adoptWrittenKey(row, before);
        });
        tx.commit();
        // The batch deletes are forgotten only after the commit succeeds.
        m_deleted.clear();
        // Written rows are read again from the table when next needed.
        for (auto it = m_parked.begin(); it != m_parked.end();) {
            // Rows just written are now Unchanged and are dropped; a later read fetches them from
            // the table. Rows still changed stay parked.
            if (it.value().state == RowState::Unchanged)
                it = m_parked.erase(it);
            else
                ++it;
        }
    } catch (...) {
        m_rows = rowsBefore;
        m_deleted = deletedBefore;
        m_keys = keysBefore;
        m_pages = pagesBefore;
        m_parked = parkedBefore;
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
    // A windowed set drops its pages, parked rows and batch deletes and reads its keys again, then
    // goes to the first row.
    if (m_pageSize > 0) {
        // Nothing was written: the list as the database holds it.
        m_deleted.clear();
        m_pages.clear();
        m_parked.clear();
        reloadKeys(0);
        m_current = recordCount() == 0 ? -1 : 0;
        emit currentChanged();
        return;
    }
    std::vector<Row> kept;
    for (Row &row : m_rows) {
        if (row.state == RowState::Added)
            continue;
        // Modified rows get their as-read values back; Added rows are left out.
        if (row.state == RowState::Modified) {
            row.values = row.original;
            row.original.clear();
            row.state = RowState::Unchanged;
        }
        kept.push_back(std::move(row));
    }
    // Rows deleted in the batch rejoin the list, with their edits undone as well.
    for (Row &row : m_deleted) {
        if (row.state == RowState::Modified) {
            row.values = row.original;
            row.original.clear();
            row.state = RowState::Unchanged;
        }
        kept.push_back(std::move(row));
    }
    // Sorting by id puts the returned deleted rows back among the others in id order.
    std::sort(kept.begin(), kept.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    m_rows = std::move(kept);
    m_deleted.clear();
    // Positions changed, so the id-to-index map must be rebuilt.
    m_indexDirty = true;
    m_current = m_rows.empty() ? -1 : 0;
    m_currentDeleted = false;
    emit modelReset();
    emit currentChanged();
}

// Builds one condition per column, joined by AND, and appends each condition's parameters to
// params in the order of its ? marks.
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
            // Example: 1234 cents gives ">= 12.335 AND < 12.345". -1234 cents gives "> -12.345 AND
            // <= -12.335", because -12.345 rounds away from zero to -12.35. The bounds go as exact
            // decimal text.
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
            // Numbers match within 0.00005 rather than exactly, so a double read back with a
            // slightly different binary value still counts as unchanged.
            parts << QStringLiteral("abs(%1 - ?) < 0.00005").arg(name);
            params->append(v.toDouble());
            continue;
        case ColumnType::Date:
            // On SQLite the stored value goes through date(), datetime() or time() before
            // comparing, so the comparison does not rest on the text form it was stored in.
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
        // Every base-table column except the key, which the callers compare by itself.
        if (m_columns.at(i).baseColumn >= 0 && i != m_keyColumn)
            cols.append(i);
    }
    return cols;
}

void RecordSet::reportConflict(const Row &row, bool deleting)
{
    const Dialect &d = m_connection->dialect();
    materialize(row);
    // A Modified row's current values may hold a new key, so the key as read is used.
    const QVariant key = (row.state == RowState::Modified ? row.original : row.values).at(m_keyColumn);
    const QVariant exists =
        m_connection->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                                 .arg(d.ident(m_baseTable), d.ident(m_columns.at(m_keyColumn).name)),
                             {key});
    const QString what = deleting ? QStringLiteral("deleted") : QStringLiteral("saved");
    // Counting rows by key tells a removed row (none) from a changed one. Both paths throw
    // Conflict.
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
    // The as-read values are used, so a row edited in a batch and then deleted is matched as the
    // table last held it.
    const QVariantList &values = row.state == RowState::Modified ? row.original : row.values;
    QVariantList params{values.at(m_keyColumn)};
    QString where = d.ident(m_columns.at(m_keyColumn).name) + QStringLiteral(" = ?");
    // The key and every comparable column must still hold their read values. Otherwise no row
    // matches, n is 0 and a conflict is reported.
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
    // Columns filled by the table are left out of INSERT: generated ones and AutoKey. They are
    // matched by lower-case name; with no schema definition none are skipped.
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
            // Null values are left out, so the table's defaults apply to them.
            if (c.baseColumn < 0 || row.values.at(i).isNull() || generated(m_baseColumns.at(c.baseColumn)))
                continue;
            names << d.ident(m_baseColumns.at(c.baseColumn));
            marks << QStringLiteral("?");
            params << row.values.at(i);
        }
        // When no column has a value, DEFAULT VALUES is used, since a column list cannot be empty.
        const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                  .arg(table, names.join(QStringLiteral(", ")),
                                                       marks.join(QStringLiteral(", ")));
        // With a surrogate key, the key comes back from the insert and is needed to read the row
        // back.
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
        // If the read-back finds no row, the values stay as they were inserted.
        if (!back.rows.empty()) {
            for (int j = 0; j < readCols.size(); ++j)
                row.values[readCols.at(j)] = back.rows.front().at(j);
        }
    } else if (row.state == RowState::Modified) {
        QVector<int> changed;
        for (int i = 0; i < m_columns.size(); ++i) {
            // Only columns whose value differs from the as-read one go into SET.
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
            // The WHERE uses the key as read, because SET may change the key itself.
            params << row.original.at(m_keyColumn);
            QString where = keyName + QStringLiteral(" = ?");
            QVector<int> compared;
            // Only the changed columns are checked against the as-read values, so another
            // connection changing other columns does not cause a conflict.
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
    // Reached also when nothing differed: the row is marked Unchanged without any statement.
    row.state = RowState::Unchanged;
    row.original.clear();
}

} // namespace torvale
