/*
 * Compares each day's undo file in a folder with the archive tables New Batch created and returns
 * one text line per disagreement. compare keeps only the files whose names are six digits and
 * .bak, and reads each with UndoFile::read. For each file it picks one batch per archive table
 * name and reads that table with RemitStore::archiveRows. Each row on both sides becomes one text
 * key, and the keys are sorted, so the comparison ignores order but still counts repeated rows. A
 * file that cannot be read gives one finding, and the scan goes on to the next file.
 */
#include "payments/UndoCheck.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "payments/RemitStore.h"
#include "payments/UndoFile.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace torvale {
namespace UndoCheck {

namespace {

// A row as one comparable text: the seven values, the payment in cents.
QString keyOf(const RemitRow &row)
{
    // The seven values are joined with one fixed separator character into a single string, so two
    // rows compare equal only when all seven texts, the payment's decimal text included, are the
    // same.
    return QStringList{row.account,
                       row.invoice,
                       row.airline,
                       row.origin,
                       row.destination,
                       row.airBill,
                       row.payment.toDecimalString()}
        .join(QChar(0x1f));
}

// Sorting makes the lists independent of order: the same rows in two orders give equal lists,
// while a row held twice on one side and once on the other still makes them differ.
QStringList sortedKeys(const QVector<RemitRow> &rows)
{
    QStringList keys;
    keys.reserve(rows.size());
    for (const RemitRow &row : rows)
        keys << keyOf(row);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Gives the count and the decimal sum of the payments: rows of 10.00, 20.00 and 89.55 read "3
// row(s) totalling 119.55".
QString describeRows(const QVector<RemitRow> &rows)
{
    Money total;
    for (const RemitRow &row : rows)
        total = total + row.payment;
    return QStringLiteral("%1 row(s) totalling %2").arg(rows.size()).arg(total.toDecimalString());
}

} // namespace

QStringList compare(Connection &connection, const QString &folder)
{
    // The listing's filters only narrow the search; this pattern keeps just six digits and .bak in
    // any case, so names such as 1214.bak or old.bak are skipped.
    static const QRegularExpression undoName(QStringLiteral("^\\d{6}\\.bak$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList findings;
    const QDir dir(folder);
    const QStringList files =
        dir.entryList({QStringLiteral("*.bak"), QStringLiteral("*.BAK")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        if (!undoName.match(name).hasMatch())
            continue;
        const UndoFile::Contents contents = UndoFile::read(dir.filePath(name));
        if (!contents.ok()) {
            findings << QStringLiteral("The undo file %1 cannot be read: %2").arg(name, contents.error);
            continue;
        }
        // The batch that speaks for each archive table: a closed one if the
        // file holds one (a retry closes what an earlier try left open),
        // else the last try.
        QHash<QString, const UndoFile::Batch *> batchOf;
        // The tables in the order their first batch appears in the file, because QHash iterates in
        // no defined order.
        QStringList order;
        for (const UndoFile::Batch &batch : contents.batches) {
            if (batch.archiveTable.isEmpty())
                continue;
            // A name seen for the first time inserts a null pointer, which marks its first
            // appearance and is replaced just below.
            const UndoFile::Batch *&kept = batchOf[batch.archiveTable];
            if (!kept)
                order << batch.archiveTable;
            // A later closed try replaces an earlier one, and among unclosed tries the last one
            // wins, but an unclosed try never replaces a closed one that is already kept.
            if (!kept || batch.isClosed() || !kept->isClosed())
                kept = &batch;
        }
        for (const QString &table : std::as_const(order)) {
            const UndoFile::Batch &batch = *batchOf.value(table);
            const QString where = QStringLiteral("%1 (line %2)").arg(name).arg(batch.firstLine);
            if (!connection.tableExists(table)) {
                if (batch.isClosed())
                    findings << QStringLiteral(
                                    "The undo file %1 records the batch %2 as closed, but the database "
                                    "has no archive table of that name.")
                                    .arg(where, table);
                continue;
            }
            const QVector<RemitRow> archived = RemitStore::archiveRows(connection, table);
            if (!batch.isClosed()) {
                findings << QStringLiteral(
                                "The archive table %1 holds %2, but the undo file %3 does not record "
                                "its batch as closed.")
                                .arg(table, describeRows(archived), where);
                continue;
            }
            // The lists differ when any value differs, so the message can show equal counts and
            // totals on both sides when only a text value such as an air bill changed.
            if (sortedKeys(archived) != sortedKeys(batch.rows))
                findings << QStringLiteral("The archive table %1 holds %2, but the undo file %3 records %4.")
                                .arg(table, describeRows(archived), where, describeRows(batch.rows));
        }
    }
    return findings;
}

} // namespace UndoCheck
} // namespace torvale
