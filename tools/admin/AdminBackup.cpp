// backup, restore and check: copies of the database, the way back from one,
// and the database check.

#include "AdminTool.h"

#include "accounts/BackupSettings.h"
#include "core/db/Backup.h"
#include "core/db/DatabaseCheck.h"
#include "core/db/DbError.h"
#include "core/platform/Clock.h"
#include "payments/UndoCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

namespace torvale::admin {

namespace {

QString settingsFile(const Options &options)
{
    return QDir(dataFolder(options)).filePath(QStringLiteral("torvale.ini"));
}

// Prints how far the copy is, at most once a second.
Backup::ProgressFn progressPrinter(const QString &what)
{
    // The timer and the time of the last print sit behind shared pointers because the lambda's
    // call operator is const. Through the pointers it can still update them, and every copy of the
    // returned function shares one clock.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto last = std::make_shared<qint64>(0);
    return [timer, last, what](const Backup::Progress &p) {
        // Only the copying stage is reported, and only after at least 1000 ms since the last
        // print. Since `last` starts at 0, a call at 400 ms is skipped, one at 1000 ms prints and
        // sets `last` to 1000, one at 1800 ms is skipped, and one at 2000 ms prints.
        if (p.stage != Backup::Stage::Copying || timer->elapsed() - *last < 1000)
            return;
        *last = timer->elapsed();
        // The C locale formats the counts the same way whatever the system locale is.
        const QLocale c = QLocale::c();
        // A positive total allows a percentage by integer division, so 250 of 1000 pages prints
        // 25%. Any other total prints only the bytes written, which also avoids dividing by zero.
        if (p.total > 0)
            printOut(QStringLiteral("  %1: %2 of %3 pages (%4%)")
                         .arg(what, c.toString(p.done), c.toString(p.total))
                         .arg(p.done * 100 / p.total));
        else
            printOut(QStringLiteral("  %1: %2 bytes written").arg(what, c.toString(p.done)));
    };
}

// Runs the `backup` command. The target folder comes from `--to` when it is given, otherwise from
// the backup settings for this connection. The number of copies kept also comes from those
// settings. Each older copy that `Backup::make` removed is reported before the summary.
int runBackup(const Options &options)
{
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    const BackupSettings settings = BackupSettings::read(settingsFile(options));
    Backup::Request request;
    request.connectionString = text;
    const QString to = options.value("--to");
    // A relative `--to` is resolved against the current folder at this moment, so the request
    // always carries an absolute path.
    request.folder =
        to.isEmpty() ? settings.folderFor(text, dataFolder(options)) : QDir().absoluteFilePath(to);
    request.now = SystemClock().now();
    request.keep = settings.keep;
    request.progress = progressPrinter(QStringLiteral("Copying"));
    printOut(
        QStringLiteral("Backing up %1 to %2...").arg(describe(cs), QDir::toNativeSeparators(request.folder)));
    const Backup::Result result = Backup::make(request);
    // A failed backup prints the error from the result and returns `kRefused` without printing a
    // summary.
    if (!result.ok) {
        printErr(result.error);
        return kRefused;
    }
    for (const QString &name : result.removed)
        printOut(QStringLiteral("Removed the older backup %1 (keeping %2).").arg(name).arg(settings.keep));
    printOut(result.summary());
    return 0;
}

int runRestore(const Options &options)
{
    // `restore` takes exactly one argument, the backup file. Zero or several arguments are a usage
    // error.
    if (options.arguments.size() != 1) {
        printErr(QStringLiteral("restore needs one file: torvale-admin restore FILE"));
        return kUsageError;
    }
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    Backup::RestoreRequest request;
    // The backup path is made absolute against the current folder before it goes into the request.
    request.file = QDir().absoluteFilePath(options.arguments.first());
    request.connectionString = text;
    request.now = SystemClock().now();
    request.progress = progressPrinter(QStringLiteral("Copying"));
    printOut(
        QStringLiteral("Restoring %1 into %2...").arg(QDir::toNativeSeparators(request.file), describe(cs)));
    const Backup::RestoreResult result = Backup::restore(request);
    if (!result.ok) {
        printErr(result.error);
        return kRefused;
    }
    printOut(result.summary());
    return 0;
}

// Runs the `check` command. It collects the text of each `DatabaseCheck` finding, then the lines
// from `UndoCheck::compare`, into one list. An empty list prints the names of the checks run and
// returns 0. Otherwise each finding is printed with a count, and the command returns `kRefused`.
int runCheck(const Options &options)
{
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    const QString where = describe(cs);
    // The check reads only: the database is not brought up to date first.
    const auto conn = Connection::open(text);
    QStringList findings;
    for (const DatabaseCheck::Finding &f : DatabaseCheck::run(*conn))
        findings << f.text;
    // The undo files New Batch appends to sit in the data folder.
    findings << UndoCheck::compare(*conn, dataFolder(options));
    // The undo-file comparison is added to the list of check names so the closing line names every
    // check that was run.
    const QString checks =
        (DatabaseCheck::checksRun() << QStringLiteral("archive tables against the undo files"))
            .join(QStringLiteral(", "));
    if (findings.isEmpty()) {
        printOut(QStringLiteral("No problems found in %1 (checked: %2).").arg(where, checks));
        return 0;
    }
    for (const QString &f : std::as_const(findings))
        printOut(f);
    printOut(
        QStringLiteral("%1 problem(s) found in %2 (checked: %3).").arg(findings.size()).arg(where, checks));
    return kRefused;
}

} // namespace

// Takes a backup before a load. It returns false only when a copy was attempted and failed; in
// every other case the load may go ahead.
bool backupBeforeLoad(const Options &options)
{
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    // A database that is not there yet is reported by the load itself.
    if (cs.provider() == Provider::Sqlite && !QFileInfo(cs.dataSource()).isFile())
        return true;
    // Whether a copy is made and where it goes are decided by `backupBeforeStep` from the settings
    // file. An empty optional means no copy was made, and the load goes on.
    const std::optional<Backup::Result> copy =
        backupBeforeStep(BackupStep::Load, settingsFile(options), text, dataFolder(options),
                         SystemClock().now(), progressPrinter(QStringLiteral("Backing up first")));
    if (!copy)
        return true;
    if (!copy->ok) {
        printErr(copy->error + QStringLiteral(" Nothing was loaded."));
        return false;
    }
    printOut(copy->summary());
    return true;
}

QVector<Command> backupCommands()
{
    Command backup{"backup",
                   "  backup  Copy the database: SQLite's online backup into backups/TORVALE-\n"
                   "          YYYYMMDD-HHMMSS.db beside the database (PostgreSQL: pg_dump's custom\n"
                   "          format, .dump, into backups/ in the data folder). The copy is checked\n"
                   "          and synced before it takes its name; the newest [Backup] Keep copies\n"
                   "          (torvale.ini, default 30) are kept. Exit code 1 when no copy was made.\n",
                   "  --to DIR            backup only: the folder of the copies.\n",
                   {{"--to", true}},
                   false,
                   kRefused,
                   runBackup};
    Command restore{"restore",
                    "  restore FILE\n"
                    "          Put a backup in place of the database. SQLite: refused while the\n"
                    "          database is open anywhere; the replaced file is kept as\n"
                    "          TORVALE.db.before-restore-<time>. PostgreSQL: into an empty database\n"
                    "          (or Search Path schema) only. The backup is checked first.\n",
                    "",
                    {},
                    true,
                    kUsageError,
                    runRestore};
    Command check{"check",
                  "  check   Check the database: integrity, the schema, work-table rows whose air\n"
                  "          waybill is on no invoice line, ledger entries without an amount,\n"
                  "          accounts whose collector is not in Collectors. Exit code 0 when\n"
                  "          clean, 1 with the list of findings.\n",
                  "",
                  {},
                  false,
                  kRefused,
                  runCheck};
    return {backup, restore, check};
}

} // namespace torvale::admin
