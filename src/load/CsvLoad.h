#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace torvale {

class Clock;
class Connection;

// Loads the client's CSV files into the tables the program reads but never
// fills itself: Invoice, Paid, ContainerInvoice, AdjustmentTable, GreenBook
// and new rows of Account.
//
// A file's header row names its columns (matched without regard to case; a
// name the table does not have refuses the file); a column left out of the
// file is not written, so it takes its default or stays empty. Every value
// is checked before it is written: whole numbers, amounts (digits with an
// optional point and cents; thousands commas only in whole groups), dates
// (2026-01-31 or 1/31/2026, a day that does not exist refused), texts no
// longer than their column. New accounts go through the add-account
// window's checks: a blank field other than the account number and the
// portfolio becomes "0", the account number must be a whole number and the
// portfolio must be given, an apostrophe in the company name becomes a
// backtick, the start day is today by the clock and the status "AD" when the
// file leaves them out or blank, and an account number already in the
// database or earlier in the file is refused.
//
// One file is one transaction: all of its rows or none. A file whose bytes
// were loaded before (the load log keeps their SHA-256) is refused unless
// `again` is set.
namespace CsvLoad {

// The tables a file can be loaded into, spelt as the program spells them.
QStringList loadableTables();
// The program's spelling of a loadable table typed in any case; empty when
// the table cannot be loaded.
QString loadableTable(const QString &name);

// One fault of a file: where it is and why it is refused. Line 0 is the
// file as a whole.
struct Problem
{
    qint64 line = 0;
    QString column;
    QString reason;
    // "line 17, column InvoiceDate: ..." (or without the column).
    QString text() const;
};

struct Options
{
    QString table;
    bool again = false;
    // Check every row and return every problem instead of stopping at the
    // first; nothing is loaded while there is any.
    bool allProblems = false;
    QString user;
    // The most rows, and about the most bytes of the file, handed to the
    // database's bulk load at a time (PostgreSQL's COPY); a row bigger than
    // the byte bound goes alone.
    int batchRows = 20000;
    qint64 batchBytes = qint64(32) * 1024 * 1024;
    // Called now and then while rows are read (rows so far, bytes so far).
    std::function<void(qint64 rows, qint64 bytes)> progress;
    // Called with the rows about to be committed, after the load log is
    // written and before the commit (to write a report that must exist when
    // the rows do): a reason refuses the file and the load is rolled back.
    std::function<QString(qint64 rows)> beforeCommit;
};

struct Result
{
    bool loaded = false;
    bool alreadyLoaded = false; // refused because the load log knows the file
    qint64 rows = 0;
    qint64 fileSize = 0;
    QString sha256; // lower-case hex
    QString encoding;
    char separator = ',';
    QVector<Problem> problems; // empty when loaded
    // The whole refusal in one line: the first problem, and how many more.
    QString refusal() const;
};

// Loads one file. Throws DbError only when the database cannot be reached
// or the load log cannot be read; every fault of the file itself is a
// refusal in the result, and then the database is as it was.
Result loadFile(Connection &connection, const Clock &clock, const QString &path, const Options &options);

// What the load log knows of the files loaded, oldest first.
struct LogEntry
{
    QString fileName;
    qint64 fileSize = 0;
    QString sha256;
    QString table;
    qint64 rows = 0;
    QDateTime loadedAt;
    QString loadedBy;
};
QVector<LogEntry> loadLog(Connection &connection);

// The lines of a report of a refused file: a title line, then one line per
// problem in the order of the file.
QStringList reportLines(const QString &path, const Result &result);

} // namespace CsvLoad
} // namespace torvale
