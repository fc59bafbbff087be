#pragma once

#include "core/db/ConnectionString.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace torvale {

// Copies of the database and their way back.
//
// SQLite: SQLite's online backup copies the database page by page inside
// one read transaction, so the copy holds the database as it was at one
// moment while other workstations go on writing. PostgreSQL: the server's
// own pg_dump in its custom format, with the connection's parameters in the
// child's environment (PGHOST, PGPORT, PGDATABASE, PGUSER, PGSSLMODE); a
// password the program holds goes through a private password file, never on
// a command line.
//
// A copy is written under a hidden name (".TORVALE-...partial"), checked,
// synced to disk, and only then given its final name
// ("TORVALE-20260105-090000.db", "-newbatch" or "-load" before ".db" for the
// copies made before those steps; ".dump" on PostgreSQL). A failure removes
// the half copy and leaves the earlier copies alone; older copies are
// removed only after the new one is complete.
namespace Backup {

enum class Stage {
    Copying,  // done: pages (SQLite) or bytes (PostgreSQL) so far; total: pages, 0 when not known
    Checking, // the copy is checked
    Syncing,  // the copy is written to the disk
    Naming,   // the copy (or the restored database) is about to take its final name
};

struct Progress
{
    Stage stage = Stage::Copying;
    qint64 done = 0;
    qint64 total = 0;
};
using ProgressFn = std::function<void(const Progress &)>;

struct Request
{
    QString connectionString;
    QString folder;   // where the copies go (see defaultFolder)
    QString step;     // "" for a copy on request; "newbatch", "load" before those steps
    QDateTime now;    // names the copy
    int keep = 30;    // copies kept in the folder, this one included; 0 keeps all
    QString password; // PostgreSQL: a password the program holds, if any
    ProgressFn progress;
    int pagesPerStep = 2048; // SQLite: the pages copied between two progress reports
};

struct Result
{
    bool ok = false;
    QString file; // the finished copy
    qint64 bytes = 0;
    qint64 milliseconds = 0;
    QString checked;     // what the copy passed ("integrity check, schema check")
    QStringList removed; // older copies removed to keep the number
    QString error;       // why no copy was made
    // One line: file, size, duration and what was checked.
    QString summary() const;
};

struct RestoreRequest
{
    QString file;
    QString connectionString;
    QDateTime now; // names the file the restored database replaces
    QString password;
    ProgressFn progress;
};

struct RestoreResult
{
    bool ok = false;
    QString keptAs; // SQLite: the database that was replaced, under its new name
    qint64 milliseconds = 0;
    QString error;
    QString summary() const;
};

// The folder of the copies: `configured` when given (relative to the data
// folder), else "backups" beside an SQLite database or, for PostgreSQL, in
// the data folder.
QString defaultFolder(const QString &connectionString, const QString &dataFolder,
                      const QString &configured = QString());
// "TORVALE-20260105-090000-newbatch.db".
QString fileName(const QDateTime &now, const QString &step, Provider provider);
// The finished copies in a folder (file names), newest first.
QStringList copiesIn(const QString &folder);
// When the newest copy in the folder was made (read from its name); invalid when there is none.
QDateTime newestCopyTime(const QString &folder);

// Makes a copy; never throws.
Result make(const Request &request);
// Puts a copy in place of the database; never throws. SQLite: the copy is
// checked, refused while the database is open elsewhere, and the swap is a
// rename, the replaced database kept as "TORVALE.db.before-restore-<time>".
// PostgreSQL: pg_restore into a database (or schema) that holds no tables,
// in one transaction.
RestoreResult restore(const RestoreRequest &request);

// Whether an SQLite file is a whole Torvale database: empty when it is, else
// why not (damaged, not a database, another program's).
QString checkSqliteFile(const QString &path);

} // namespace Backup
} // namespace torvale
