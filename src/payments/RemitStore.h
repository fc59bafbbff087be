#pragma once

#include "core/values/Money.h"
#include "payments/RemitFiles.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace torvale {

class Connection;

// The statements of the batch close on the payment work table. They throw
// DbError and show nothing.
namespace RemitStore {

// The work table's name.
QString workTable(); // "APAYTARVIN"

// Every row of the work table in posting order, its first seven columns.
// SQLite keeps the order rows were added in its row ids, which an update
// leaves alone. The PostgreSQL table has no column that holds the order: its
// rows come in table order, where an updated row (Check Record) moves last.
QVector<RemitRow> workRows(Connection &connection);
// The same seven values of an archive table New Batch made.
QVector<RemitRow> archiveRows(Connection &connection, const QString &archiveTable);
// The detail records of every row, in the order of workRows, read with the
// four columns they hold and built straight into GO.DAT's bytes.
RemitFiles::DetailRecordBytes transmissionRecords(Connection &connection);
bool isEmpty(Connection &connection);

// One line of the audit: an account of the batch, the sum of its payments
// and the number of its rows.
struct AuditLine
{
    QString account;
    Money total;
    qint64 records = 0;
};
// The totals per account, by account number.
QVector<AuditLine> auditTotals(Connection &connection);

// Sets `Y` to "Ok" on the first row whose trimmed AirBill equals the trimmed
// text; false when no row matches.
bool markChecked(Connection &connection, const QString &airBill);

// Why an archive table name cannot be used: empty when it can. A name that
// names an existing table (a second New Batch in the same minute) is refused,
// as is one longer than the database keeps.
QString archiveNameProblem(Connection &connection, const QString &archiveName);

enum class CloseOutcome {
    Closed,    // the batch is in the archive table and the work table is empty
    Empty,     // the work table holds no row: nothing was written
    NameTaken, // the archive table's name is in use: nothing was written
    Changed,   // the work table is not what the report printed: nothing was written
    UndoFailed // the undo file could not be written: nothing else was
};

// Closes the batch in one transaction that holds the work table against
// other writers: reads the work table and compares its detail records with
// `printedRecords` (what the last Print Report wrote), hands the rows read
// to `writeUndo` (which returns a description of its failure, empty on
// success), replaces the saved query CopyTable with the statement that
// copies every work-table row into a new table named `archiveName`, runs it,
// replaces the saved query DeleteApay with the deletion of every work-table
// row, runs it, and commits. A refusal or a failure of any step rolls all of
// it back; *undoError holds writeUndo's failure.
CloseOutcome closeBatch(Connection &connection, const QString &archiveName, const QByteArray &printedRecords,
                        const std::function<QString(const QVector<RemitRow> &)> &writeUndo,
                        QString *undoError = nullptr);

// The statement kept under a saved query's name; nothing when there is none.
std::optional<QString> savedQuery(Connection &connection, const QString &name);

} // namespace RemitStore
} // namespace torvale
