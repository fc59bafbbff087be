#pragma once

#include "core/values/Money.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace torvale {

// The bytes of the files that close a batch, built from the work table's
// rows and the date and time handed in: no clock, no database and no dialog
// here, so every file can be compared with a golden file.

// One row of the payment work table, as the files use it: the first seven
// columns in table order.
struct RemitRow
{
    QString account;
    QString invoice;
    QString airline;
    QString origin;
    QString destination;
    QString airBill;
    Money payment;
};

namespace RemitFiles {

// The client reads every record by position: each is this long.
constexpr int recordLength = 80;
// The amount fields hold at most this many characters (99,999,999 cents).
constexpr int amountFieldLength = 8;

QString goFileName();     // "GO.DAT"
QString headerFileName(); // "HEADER.TXT"
QString doneFileName();   // "Done.dat"
QString reportFileName(); // "REPORT.DAT"
// The undo file of a batch date: "121504.bak".
QString undoFileName(const QDate &batchDate);
// The batch date as six digits, month, day and two-digit year: "121504".
QString batchDate(const QDate &date);

// The detail record of one row (without its line end): "C 000   ", airline,
// origin, air bill, "X", the amount field, 49 "X". The values are written as
// stored, so the record is 80 characters only when they have the lengths the
// client expects (see checkRecords).
QString detailRecord(const RemitRow &row);

// The fields of a detail record read back by position (1, 1, 3, 3, 3, 3, 8,
// 1, 8 and 49 characters).
struct DetailFields
{
    QString airBill;     // the 8 characters at position 15
    QString amountField; // the 8 characters at position 24
    qint64 cents = 0;    // the numeric value of the amount field
};
DetailFields readDetailRecord(const QString &record);

// The header record (without its line end) for a day and a batch total.
QString headerRecord(const QDate &today, qint64 totalCents);

// What stops a transmission file from being written: one message naming the
// air bills whose detail records are not 80 characters (or the batch total
// that does not fit its field); empty when every record fits.
QString checkRecords(const QVector<RemitRow> &rows);

// The currency form of the remit report's amounts: the user's locale, or
// en_US's "$1,234.56" form under the C or POSIX locale, which has no
// currency sign of its own.
QLocale reportLocale(const QLocale &userLocale);

// Everything Print Report writes, built from the detail records as they were
// read back from GO.DAT.
struct RemitReport
{
    QStringList header; // HEADER.TXT: one record
    QStringList done;   // Done.dat: the header record, then the detail records
    QStringList report; // REPORT.DAT
    qint64 totalCents = 0;
    // " Total:  119.55", or "NO Payments" for a zero total.
    QString message;
};
RemitReport buildReport(const QStringList &detailRecords, const QDate &today, const QLocale &locale);

// The detail records of a Done.dat file as Print Report wrote them (the
// bytes after its header record), and whether two runs of detail records
// hold the same records, in whatever order (an updated row may come last
// in the table's order).
QByteArray doneDetailRecords(const QByteArray &doneFile);
bool sameRecords(const QByteArray &a, const QByteArray &b);

// The lines of a batch's rows in the undo file: each row's seven values,
// one a line, then an empty line (UndoFile writes the lines around them).
QStringList undoLines(const QVector<RemitRow> &rows);

// The name of the archive table of a batch: the batch date, "-", the time as
// hh:mm, then the trimmed data-path line ("121504-14:30TRV").
QString archiveTableName(const QDateTime &moment, const QString &dataPathLine);

// The detail records of a batch as GO.DAT holds them, built straight into
// the file's bytes (Windows-1252, each record ended by CR LF), with what the
// checks need of each record kept beside: whether it is 80 characters, the
// amount at its amount field's position and whether its text comes back
// from the file unchanged. The bytes are the same as those of detailRecord
// written with TextFile::writeText.
class DetailRecordBytes
{
public:
    void reserve(qsizetype rows);
    void append(const RemitRow &row);
    // A row from the texts as the database returns them (UTF-8).
    void append(QByteArrayView airline, QByteArrayView origin, QByteArrayView airBill, Money payment);

    qsizetype count() const { return m_count; }
    const QByteArray &bytes() const { return m_bytes; }
    // What stops the records from being written, as checkRecords says it;
    // empty when every record fits.
    QString problem() const;
    // Whether every record reads back from the file as the text it was
    // built from: false when a value holds a line end or a character the
    // code page does not have.
    bool survivesTheFile() const { return m_survives; }

private:
    void appendAscii(QByteArrayView airline, QByteArrayView origin, QByteArrayView airBill, Money payment,
                     const QString &airBillText);
    void noteRecord(qsizetype length, qint64 centsAtAmountField, const QString &airBill);

    QByteArray m_bytes;
    QStringList m_badAirBills;
    qint64 m_total = 0;
    qsizetype m_count = 0;
    bool m_survives = true;
};

// Print Report's files: checks every record (see checkRecords), writes
// GO.DAT, reads it back by position, then writes HEADER.TXT, Done.dat and
// REPORT.DAT, each replaced whole or not at all, in `folder`. A refusal
// writes nothing; a failed file stops there, leaving the files after it as
// they were, and is named in the error.
struct WriteOutcome
{
    QString error;   // empty when every file was written
    QString message; // the total message of the report
    bool ok() const { return error.isEmpty(); }
};
WriteOutcome writeRemitFiles(const QString &folder, const QVector<RemitRow> &rows, const QDate &today,
                             const QLocale &locale);
WriteOutcome writeRemitFiles(const QString &folder, const DetailRecordBytes &records, const QDate &today,
                             const QLocale &locale);

} // namespace RemitFiles
} // namespace torvale
