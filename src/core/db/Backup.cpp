/*
 * Makes and restores backups of the program's database, choosing SQLite file handling or
 * PostgreSQL's client programs by the provider in the connection string. make() parses the
 * connection string, makes the folder, clears stale half files and hands off to makeSqlite or
 * makePostgres. Each of these writes a hidden partial file and checks it; nameCopy then syncs it,
 * renames it to a free timestamped name and prunes older copies of the same kind. restore()
 * reverses this: a SQLite backup is copied beside the database, checked and renamed over it under
 * an exclusive lock, and a PostgreSQL dump is matched to the connection's schema and restored into
 * an empty one. Each failure path returns a Result whose error is a finished sentence for the
 * user; copiesIn orders finished copies newest first, for pruning and for newestCopyTime.
 */
#include "core/db/Backup.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/db/SchemaCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace torvale {
namespace Backup {

namespace {

// A partial file older than this (one day) counts as abandoned whatever machine wrote it, since a
// process on another machine cannot be probed from here.
constexpr qint64 kStalePartialSecs = 24 * 3600;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Matches finished copy names only: capture 1 is the date, 2 the time, 3 an optional lowercase
// step, 4 an optional serial added by freeName, 5 the extension. A name ending "-daily-2.db" gives
// step "daily" and serial 2. Partial names start with a dot and never match.
const QRegularExpression &copyPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^TORVALE-(\\d{8})-(\\d{6})(?:-([a-z]+))?(?:-(\\d+))?\\.(db|dump)$"));
    return re;
}

// The hidden name of a file being written: which machine and process
// writes it, so a later run can tell a half file left by a killed run from
// one another run is still writing.
QString hostTag()
{
    // Every character outside letters, digits and underscore becomes "_", so the tag holds no dot
    // or hyphen and removeStalePartials can split host and process id back out of a partial name.
    QString host = QSysInfo::machineHostName();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_]"));
    return host.replace(unsafe, QStringLiteral("_"));
}

QString partialName(const QString &finalName)
{
    // The final name, host tag and process id are joined, so final "X.db" on host "ws1" in process
    // 4242 is written as ".X.db.ws1-4242.partial"; the leading dot hides it on Unix.
    return QStringLiteral(".%1.%2-%3.partial")
        .arg(finalName, hostTag())
        .arg(QCoreApplication::applicationPid());
}

// Removes the half files of runs that ended without finishing: those of
// this machine whose process is gone, and any a day old.
void removeStalePartials(const QString &folder)
{
    // Matches partial names and the -wal, -shm and -journal files SQLite may leave beside them;
    // capture 1 is the host tag, capture 2 the process id.
    static const QRegularExpression re(
        QStringLiteral("^\\..*\\.([^.]*)-(\\d+)\\.partial(-wal|-shm|-journal)?$"));
    const QDir dir(folder);
    const QString host = hostTag();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = re.match(info.fileName());
        if (!m.hasMatch())
            continue;
        bool gone = info.lastModified().secsTo(now) > kStalePartialSecs;
        if (!gone && m.captured(1) == host) {
            const qint64 pid = m.captured(2).toLongLong();
            // Signal 0 only probes whether the process exists; just ESRCH counts as gone, so a
            // live process of another user (EPERM) keeps its file, and this process's own partials
            // are never removed.
            gone = pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        }
        if (gone)
            QFile::remove(info.filePath());
    }
}

// Each of the four removals is tried and a missing file is ignored, so this serves after a failure
// at any step.
void removeWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Writes a file's data to the disk; empty on success, else the system's reason.
QString syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    // errno is saved before close(), which could overwrite it.
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    return rc == 0 ? QString() : systemError(error);
}

// A directory's entries (a rename) to the disk; a file system that cannot
// sync a directory has nothing more to write.
void syncFolder(const QString &folder)
{
    // Failure to open the folder, and the result of fsync, are ignored: the rename is already done
    // and this only makes it durable.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A free final name in the folder: the name itself, else with "-2", "-3"...
QString freeName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    // Serials go before the last dot: if "X.db" exists, "X-2.db", then "X-3.db" and so on are
    // tried until one is free.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    for (int n = 2;; ++n) {
        const QString candidate = name.left(dot) + QStringLiteral("-%1").arg(n) + name.mid(dot);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

void report(const ProgressFn &progress, Stage stage, qint64 done = 0, qint64 total = 0)
{
    if (progress)
        progress(Progress{stage, done, total});
}

// Removes the oldest copies of the same kind beyond `keep`.
QStringList prune(const QString &folder, const QString &extension, int keep)
{
    // keep of zero or less disables pruning.
    QStringList removed;
    if (keep <= 0)
        return removed;
    int kept = 0;
    // copiesIn lists newest first, so the first `keep` names of this extension survive; with keep
    // 3 and five .db copies the two oldest go, and .dump copies are not touched. Only removals
    // that succeed are reported.
    for (const QString &name : copiesIn(folder)) {
        if (!name.endsWith(extension))
            continue;
        if (++kept <= keep)
            continue;
        if (QFile::remove(QDir(folder).filePath(name)))
            removed << name;
    }
    return removed;
}

// The last steps of every backup, once its copy is checked: the copy is
// synced, takes its final name (never over a file that has it) and the
// copies past `keep` go. Empty when done (and `result` says so), else why not.
QString nameCopy(const Request &r, const QString &partial, const QString &finalPath, const QString &extension,
                 Result *result)
{
    report(r.progress, Stage::Syncing);
    const QString syncError = syncFile(partial);
    if (!syncError.isEmpty())
        return QStringLiteral("the copy could not be written to the disk (%1)").arg(syncError);

    report(r.progress, Stage::Naming);
    // rename() would silently replace an existing file, so an existing final name is refused
    // first.
    if (QFileInfo::exists(finalPath) ||
        ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(finalPath).constData()) != 0)
        return QStringLiteral("the copy could not be named %1 (%2)")
            .arg(shown(finalPath), systemError(errno));
    // Makes the new directory entry durable; the pruning afterwards runs only once the copy is
    // named.
    syncFolder(r.folder);

    result->ok = true;
    result->file = finalPath;
    result->bytes = QFileInfo(finalPath).size();
    result->removed = prune(r.folder, extension, r.keep);
    return QString();
}

// --- SQLite ----------------------------------------------------------------

class SqliteHandle
{
public:
    // Owns one SQLite connection; copying is deleted so the handle is closed exactly once, by
    // close() or the destructor.
    SqliteHandle() = default;
    ~SqliteHandle() { close(); }
    SqliteHandle(const SqliteHandle &) = delete;
    SqliteHandle &operator=(const SqliteHandle &) = delete;

    bool open(const QString &path, int flags)
    {
        // sqlite3_open_v2 can hand back a connection even when it fails, so extended codes are
        // enabled whenever there is one, and error() can read its message before the caller closes
        // it.
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_extended_result_codes(m_db, 1);
        return rc == SQLITE_OK;
    }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    sqlite3 *get() const { return m_db; }
    QString error() const
    {
        // A null handle means SQLite could not even allocate the connection.
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }
    // The rows of a statement's first column; false (and *error) on failure.
    bool rows(const char *sql, QStringList *out, QString *error = nullptr)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            if (error)
                *error = this->error();
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (out)
                *out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            if (error)
                *error = this->error();
            return false;
        }
        return true;
    }
    bool exec(const char *sql, QString *error = nullptr) { return rows(sql, nullptr, error); }

private:
    sqlite3 *m_db = nullptr;
};

// Why SQLite could not write: the system's reason when there is one.
QString writeFailure(sqlite3 *db, int rc)
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE (778) & 0xff is
    // SQLITE_IOERR (10). A full disk is recognised either from SQLite's own code or from the
    // system's errno.
    const int primary = rc & 0xff;
    const int sys = sqlite3_system_errno(db);
    if (primary == SQLITE_FULL || sys == ENOSPC)
        return QStringLiteral("there is no room left on the disk (%1)").arg(systemError(ENOSPC));
    QString text = QString::fromUtf8(sqlite3_errstr(rc));
    if (sys != 0)
        text += QStringLiteral(" (%1)").arg(systemError(sys));
    return text;
}

// How a file is read for its check: a copy this run has just written is
// mapped into memory (it is private to this process and in the system's
// cache, and the check reads it twice as fast); any other file is read
// through SQLite's own cache.
enum class Reading { Cached, Mapped };

// One connection of the check, its pages read the chosen way.
bool openForCheck(SqliteHandle &db, const QString &path, Reading reading, QString *error)
{
    // The connection is opened read-write, with a 15-second busy timeout.
    if (!db.open(path, SQLITE_OPEN_READWRITE)) {
        *error = db.error();
        return false;
    }
    sqlite3_busy_timeout(db.get(), 15000);
    // mmap_size set to the file's size maps the whole file; a negative cache_size is in KiB, so
    // -32768 gives a 32 MiB page cache.
    const QByteArray pragma = reading == Reading::Mapped ? QByteArray("PRAGMA mmap_size=") +
                                                               QByteArray::number(QFileInfo(path).size())
                                                         : QByteArray("PRAGMA cache_size=-32768");
    return db.exec(pragma.constData(), error);
}

// The integrity check of a closed file; empty when it passes.
QString integrityProblem(const QString &path, Reading reading)
{
    SqliteHandle db;
    QStringList lines;
    QString error;
    if (!openForCheck(db, path, reading, &error) || !db.rows("PRAGMA integrity_check", &lines, &error))
        return error;
    // A healthy database gives exactly one row, "ok"; anything else is a list of problems.
    if (lines == QStringList{QStringLiteral("ok")})
        return QString();
    // At most five problems are shown: eight lines show the first five followed by "; and 3 more".
    const int shownLines = 5;
    QString text = lines.mid(0, shownLines).join(QStringLiteral("; "));
    if (lines.size() > shownLines)
        text += QStringLiteral("; and %1 more").arg(lines.size() - shownLines);
    return QStringLiteral("it fails the integrity check: %1").arg(text);
}

// Whether a closed SQLite file is a Torvale database: empty when it is.
QString schemaProblem(const QString &path)
{
    // SchemaCheck runs over a Connection of its own; a DbError from opening or checking becomes
    // the problem text.
    try {
        const auto conn = Connection::open(ConnectionString::forSqliteFile(path));
        const SchemaCheck check = SchemaCheck::of(*conn);
        if (!check.isTorvale())
            return check.problems().join(QLatin1Char(' '));
    } catch (const DbError &e) {
        return e.description();
    }
    return QString();
}

// The checks run from cheapest to dearest: header, integrity, schema. Problems found by this
// file's own checks begin with "it ", which callers rely on when phrasing their messages.
QString checkSqlite(const QString &path, Reading reading)
{
    {
        // The QFile is closed at the end of this scope, before SQLite opens the same file.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        // The 16-byte literal includes the terminating NUL, which is how SQLite's file header is
        // written.
        if (file.read(16) != QByteArray("SQLite format 3", 16))
            return QStringLiteral("it is not an SQLite database");
    }
    const QString integrity = integrityProblem(path, reading);
    if (!integrity.isEmpty())
        return integrity;
    return schemaProblem(path);
}

Result makeSqlite(const Request &r, const ConnectionString &cs)
{
    Result result;
    const QString source = cs.dataSource();
    if (!QFileInfo(source).isFile()) {
        result.error = QStringLiteral("The database file %1 does not exist.").arg(shown(source));
        return result;
    }
    // The free final name is chosen first, because the partial's name is built from it.
    const QString finalName = freeName(r.folder, fileName(r.now, r.step, Provider::Sqlite));
    const QString partial = QDir(r.folder).filePath(partialName(finalName));
    const QString finalPath = QDir(r.folder).filePath(finalName);
    // Removes the partial with its companions and returns a copy of the result with the error
    // sentence filled in.
    const auto fail = [&](const QString &why) {
        removeWithCompanions(partial);
        result.error =
            QStringLiteral("The backup of %1 was not made: %2. The earlier backups in %3 are unchanged.")
                .arg(shown(source), why, shown(r.folder));
        return result;
    };

    SqliteHandle src;
    if (!src.open(source, SQLITE_OPEN_READWRITE))
        return fail(QStringLiteral("the database cannot be opened (%1)").arg(src.error()));
    sqlite3_busy_timeout(src.get(), 15000);
    // One read transaction over the whole copy: every page comes from the
    // same moment, whatever other connections commit meanwhile.
    QString error;
    // A deferred BEGIN takes no lock until something is read; the SELECT starts the read
    // transaction at once, so the snapshot is fixed before the first page is copied.
    if (!src.exec("BEGIN", &error) || !src.exec("SELECT count(*) FROM sqlite_master", &error))
        return fail(QStringLiteral("the database cannot be read (%1)").arg(error));

    SqliteHandle dest;
    if (!dest.open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
        return fail(QStringLiteral("the file %1 cannot be made (%2)").arg(shown(partial), dest.error()));
    // The half file is thrown away on any failure and synced once at the
    // end: it needs no journal of its own.
    dest.exec("PRAGMA journal_mode=OFF");
    dest.exec("PRAGMA synchronous=OFF");

    // A null result leaves its reason on the destination connection.
    sqlite3_backup *copy = sqlite3_backup_init(dest.get(), "main", src.get(), "main");
    if (!copy)
        return fail(dest.error());
    int rc = SQLITE_OK;
    QElapsedTimer busy;
    busy.start();
    for (;;) {
        // Each step copies at least one page, and progress is reported after each step as pages
        // done out of the current page count.
        rc = sqlite3_backup_step(copy, qMax(1, r.pagesPerStep));
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            // Restarting the timer makes the 15-second limit apply to each stall since the last
            // successful step, not to the whole copy.
            busy.restart();
            const qint64 total = sqlite3_backup_pagecount(copy);
            report(r.progress, Stage::Copying, total - sqlite3_backup_remaining(copy), total);
            if (rc == SQLITE_DONE)
                break;
            continue;
        }
        const int primary = rc & 0xff;
        // BUSY and LOCKED are retried every 50 ms until 15 seconds pass without progress; any
        // other code ends the loop.
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && busy.elapsed() < 15000) {
            QThread::msleep(50);
            continue;
        }
        break;
    }
    sqlite3_backup_finish(copy);
    // The read transaction is ended and the source closed before rc is checked, so the source is
    // released on failure too; the failure's reason is then read from the destination connection.
    src.exec("COMMIT");
    src.close();
    if (rc != SQLITE_DONE)
        return fail(writeFailure(dest.get(), rc));
    // The destination is closed so the check opens a finished file.
    dest.close();

    // The disk writes the copy while it is checked; it is synced once more
    // after the check, before it takes its name.
    QString earlySyncError;
    // fsync runs in a second thread while the check reads the copy; join() comes before
    // earlySyncError is read and before any return, and the thread captures locals by reference.
    std::thread sync([&] { earlySyncError = syncFile(partial); });
    report(r.progress, Stage::Checking);
    const QString problem = checkSqlite(partial, Reading::Mapped);
    sync.join();
    if (!earlySyncError.isEmpty())
        return fail(QStringLiteral("the copy could not be written to the disk (%1)").arg(earlySyncError));
    if (!problem.isEmpty())
        return fail(QStringLiteral("the copy %1")
                        .arg(problem.startsWith(QLatin1String("it "))
                                 ? problem.mid(3)
                                 : QStringLiteral("is not usable: ") + problem));
    // Clears a -shm file the check's connection may have left beside the copy, so no companion is
    // left under the partial name once it is renamed.
    QFile::remove(partial + QStringLiteral("-shm"));

    const QString notNamed = nameCopy(r, partial, finalPath, QStringLiteral(".db"), &result);
    if (!notNamed.isEmpty())
        return fail(notNamed);
    result.checked = QStringLiteral("integrity check and schema check passed");
    return result;
}

// --- PostgreSQL ------------------------------------------------------------

// The connection's parameters for libpq's programs, in their environment.
class PgEnvironment
{
public:
    // Starts from this process's environment, so PG* variables already set stay in force unless
    // overwritten here.
    PgEnvironment(const ConnectionString &cs, const QString &password)
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("PGHOST"), cs.host());
        m_env.insert(QStringLiteral("PGPORT"), QString::number(cs.port()));
        m_env.insert(QStringLiteral("PGDATABASE"), cs.database());
        // Without a user name PGUSER is left as it is, and libpq picks its usual default.
        if (!cs.user().isEmpty())
            m_env.insert(QStringLiteral("PGUSER"), cs.user());
        const QString sslMode = cs.value(QStringLiteral("SSLMode"));
        if (!sslMode.isEmpty())
            m_env.insert(QStringLiteral("PGSSLMODE"), sslMode);
        m_env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("20"));
        // With no password no file is written, and libpq falls back on its usual sources.
        if (password.isEmpty())
            return;
        // A private file of the password, read by the child and removed after.
        m_passFile.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("torvale-pgpass-XXXXXX")));
        if (!m_passFile.open()) {
            m_error = m_passFile.errorString();
            return;
        }
        // Owner-only permissions, since libpq does not use a password file that others can read.
        m_passFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Backslashes are escaped before colons; in the other order the backslash added before
        // each colon would be doubled. "a:b\c" becomes "a\:b\\c".
        const auto field = [](QString v) {
            v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            v.replace(QLatin1Char(':'), QStringLiteral("\\:"));
            return v;
        };
        // "*:*:*" matches any host, port and database, so this one line serves whatever the
        // environment names.
        const QString line = QStringLiteral("*:*:*:%1:%2\n").arg(field(cs.user()), field(password));
        if (m_passFile.write(line.toUtf8()) < 0 || !m_passFile.flush()) {
            m_error = m_passFile.errorString();
            return;
        }
        m_env.insert(QStringLiteral("PGPASSFILE"), m_passFile.fileName());
        // PGPASSWORD would be used ahead of the password file, so it is dropped.
        m_env.remove(QStringLiteral("PGPASSWORD"));
    }

    const QProcessEnvironment &environment() const { return m_env; }
    const QString &error() const { return m_error; }

private:
    QProcessEnvironment m_env;
    // The file lives as long as this object, which the callers keep through all their tool runs.
    QTemporaryFile m_passFile;
    QString m_error;
};

struct Run
{
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray out;
    QString err;
    // A run counts as successful only if it started, exited normally and returned 0; exitCode
    // stays -1 when it never started.
    bool ok() const { return started && !crashed && exitCode == 0; }
};

// Runs one of PostgreSQL's programs to its end; `tick` is called while it runs.
Run runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
            const std::function<void()> &tick = {})
{
    Run run;
    QProcess process;
    process.setProcessEnvironment(env);
    // A program left running after we were killed would go on writing.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments);
    run.started = process.waitForStarted(30000);
    if (!run.started) {
        run.err = process.errorString();
        return run;
    }
    // Polls every 200 ms with no overall limit; the NotRunning check ends the loop when
    // waitForFinished returns false because the process has already stopped.
    while (!process.waitForFinished(200)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (tick)
            tick();
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    // Both outputs are read only after the end, so they are held in memory in full.
    run.out = process.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return run;
}

QString toolFailure(const QString &program, const Run &run)
{
    // Three causes are told apart: not started, ended abnormally, or a nonzero exit, where the
    // program's error output is shown when there is any and the exit code otherwise.
    if (!run.started)
        return QStringLiteral("%1 could not be started (%2); it comes with the package postgresql-client")
            .arg(program, run.err);
    if (run.crashed)
        return QStringLiteral("%1 ended abnormally").arg(program);
    return QStringLiteral("%1 failed: %2")
        .arg(program, run.err.isEmpty() ? QStringLiteral("exit code %1").arg(run.exitCode) : run.err);
}

// The connection's "Search Path" value is used as the single schema name to dump or restore into.
QString searchPath(const ConnectionString &cs)
{
    return cs.value(QStringLiteral("Search Path"));
}

// The schema of the Torvale tables a dump holds, from its table of
// contents ("1234; 1259 16390 TABLE public torvale_schema postgres");
// empty when it holds none.
QString dumpedSchema(const QByteArray &list)
{
    static const QRegularExpression re(QStringLiteral("^\\d+; \\d+ \\d+ TABLE (\\S+) torvale_schema "));
    // The first matching line wins; for the line in the comment above it returns "public".
    for (const QByteArray &line : list.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

Result makePostgres(const Request &r, const ConnectionString &cs)
{
    Result result;
    const QString where =
        QStringLiteral("the PostgreSQL database %1 on %2:%3").arg(cs.database(), cs.host()).arg(cs.port());
    const QString finalName = freeName(r.folder, fileName(r.now, r.step, Provider::Postgres));
    const QString partial = QDir(r.folder).filePath(partialName(finalName));
    const QString finalPath = QDir(r.folder).filePath(finalName);
    const auto fail = [&](const QString &why) {
        // pg_dump writes a single file, so only that file is removed.
        QFile::remove(partial);
        result.error =
            QStringLiteral("The backup of %1 was not made: %2. The earlier backups in %3 are unchanged.")
                .arg(where, why, shown(r.folder));
        return result;
    };
    const PgEnvironment env(cs, r.password);
    if (!env.error().isEmpty())
        return fail(QStringLiteral("the password file could not be written (%1)").arg(env.error()));

    // --no-password makes pg_dump fail instead of waiting for a prompt nobody can answer.
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--file=") + partial};
    const QString schema = searchPath(cs);
    // The schema is quoted with inner quotes doubled, so My"S is passed as "My""S" and pg_dump
    // takes its name as written instead of as a folded pattern.
    if (!schema.isEmpty())
        args << QStringLiteral("--schema=\"%1\"")
                    .arg(QString(schema).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
    const Run dump = runTool(QStringLiteral("pg_dump"), args, env.environment(),
                             [&] { report(r.progress, Stage::Copying, QFileInfo(partial).size(), 0); });
    if (!dump.ok()) {
        QString why = toolFailure(QStringLiteral("pg_dump"), dump);
        // The text is matched in the tool's message so a full disk reads the same as in the SQLite
        // path.
        if (why.contains(QLatin1String("No space left on device")))
            why = QStringLiteral("there is no room left on the disk (%1)").arg(why);
        return fail(why);
    }
    // At the end, done equals total, closing the progress.
    report(r.progress, Stage::Copying, QFileInfo(partial).size(), QFileInfo(partial).size());

    report(r.progress, Stage::Checking);
    // Reading the table of contents back proves the file is a complete dump pg_restore
    // understands, without touching a database.
    const Run list =
        runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), partial}, env.environment());
    if (!list.ok())
        return fail(QStringLiteral("the dump does not read back: %1")
                        .arg(toolFailure(QStringLiteral("pg_restore"), list)));
    if (dumpedSchema(list.out).isEmpty())
        return fail(QStringLiteral(
            "the dump holds no Torvale tables (is the connection's database or Search Path right?)"));

    const QString notNamed = nameCopy(r, partial, finalPath, QStringLiteral(".dump"), &result);
    if (!notNamed.isEmpty())
        return fail(notNamed);
    result.checked = QStringLiteral("pg_restore --list read it back");
    return result;
}

// --- restore ---------------------------------------------------------------

RestoreResult restoreSqlite(const RestoreRequest &r, const ConnectionString &cs)
{
    RestoreResult result;
    const QString target = QFileInfo(cs.dataSource()).absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    // The copy is written in the database's own folder, named from the database's file name with
    // ".restore", so it can replace the database by a rename on the same file system.
    const QString partial =
        QDir(folder).filePath(partialName(QFileInfo(target).fileName() + QStringLiteral(".restore")));
    // Removes the half-written copy, not the database, and returns the result with its error
    // sentence.
    const auto refuse = [&](const QString &why) {
        removeWithCompanions(partial);
        result.error = QStringLiteral("%1 was not restored: %2. The database %3 is unchanged.")
                           .arg(shown(r.file), why, shown(target));
        return result;
    };
    if (!QFileInfo(r.file).isFile())
        return refuse(QStringLiteral("there is no such file"));
    // A -wal file beside the chosen file marks a database that is open in use, which this refuses
    // to restore from.
    if (QFileInfo::exists(r.file + QStringLiteral("-wal")))
        return refuse(
            QStringLiteral("it is a database in use (it has a -wal file beside it), not a finished backup"));
    if (!QDir().mkpath(folder))
        return refuse(QStringLiteral("the folder %1 cannot be made").arg(shown(folder)));
    removeStalePartials(folder);

    // The copy is made beside the database, so the swap is a rename.
    {
        QFile in(r.file);
        QFile out(partial);
        if (!in.open(QIODevice::ReadOnly))
            return refuse(in.errorString());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return refuse(QStringLiteral("%1 cannot be written (%2)").arg(shown(partial), out.errorString()));
        const qint64 total = in.size();
        qint64 done = 0;
        QByteArray block;
        // Copies in 128 KiB blocks (128 << 10 = 131072 bytes), reporting progress after each; an
        // empty read ends the loop at end of file or on an error, which is told apart just below.
        while (!(block = in.read(128 << 10)).isEmpty()) {
            if (out.write(block) != block.size())
                return refuse(QStringLiteral("the copy beside the database could not be written (%1)")
                                  .arg(out.errorString()));
            done += block.size();
            report(r.progress, Stage::Copying, done, total);
        }
        if (in.error() != QFileDevice::NoError)
            return refuse(in.errorString());
        if (!out.flush())
            return refuse(out.errorString());
    }
    report(r.progress, Stage::Checking);
    // The same checks as for a new backup, on the copy beside the database, before the database is
    // touched.
    const QString problem = checkSqlite(partial, Reading::Mapped);
    if (!problem.isEmpty())
        return refuse(problem.startsWith(QLatin1String("it "))
                          ? problem
                          : QStringLiteral("it is not usable: ") + problem);
    QFile::remove(partial + QStringLiteral("-shm"));
    report(r.progress, Stage::Syncing);
    const QString syncError = syncFile(partial);
    if (!syncError.isEmpty())
        return refuse(QStringLiteral("the copy could not be written to the disk (%1)").arg(syncError));

    // Leaving WAL needs every other connection closed: SQLite's locks say
    // whether the database is open anywhere else. The exclusive lock then
    // keeps everyone out until the swap is done.
    SqliteHandle lock;
    if (QFileInfo::exists(target)) {
        if (!lock.open(target, SQLITE_OPEN_READWRITE))
            return refuse(QStringLiteral("the database cannot be opened (%1)").arg(lock.error()));
        // A busy timeout of 0 makes any lock held elsewhere fail at once instead of waiting.
        sqlite3_busy_timeout(lock.get(), 0);
        QStringList mode;
        QString error;
        if (!lock.rows("PRAGMA journal_mode=DELETE", &mode, &error) ||
            mode != QStringList{QStringLiteral("delete")} ||
            !lock.exec("PRAGMA locking_mode=EXCLUSIVE", &error) || !lock.exec("BEGIN EXCLUSIVE", &error))
            return refuse(
                QStringLiteral("the database is open in Torvale or torvale-admin, on this or another "
                               "workstation (%1). Close the program everywhere and restore again")
                    .arg(error.isEmpty() ? QStringLiteral("journal mode %1").arg(mode.join(QString()))
                                         : error));
        // The old database is kept as "<name>.before-restore-<stamp>", with "-2", "-3"... appended
        // while that name is taken.
        QString kept =
            target + QStringLiteral(".before-restore-") + r.now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        for (int n = 2; QFileInfo::exists(kept); ++n)
            kept = target + QStringLiteral(".before-restore-") +
                   r.now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral("-%1").arg(n);
        report(r.progress, Stage::Naming);
        // The replaced database keeps a second name first; the database's
        // own name then moves to the copy in one rename, so it always names
        // a whole database.
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()) != 0) {
            if (!QFile::copy(target, kept) || !syncFile(kept).isEmpty()) {
                QFile::remove(kept);
                return refuse(QStringLiteral("the database could not be kept as %1").arg(shown(kept)));
            }
        }
        result.keptAs = kept;
    } else {
        report(r.progress, Stage::Naming);
    }
    // rename() replaces the target in one step, so the database's name always points at either the
    // old or the new whole file.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = systemError(errno);
        // On failure the kept name is removed; with a hard link that drops only the extra name,
        // and the database itself is untouched.
        if (!result.keptAs.isEmpty())
            QFile::remove(result.keptAs);
        result.keptAs.clear();
        return refuse(QStringLiteral("the copy could not take the database's name (%1)").arg(why));
    }
    syncFolder(folder);
    // The lock is released only after the rename and folder sync.
    lock.exec("ROLLBACK");
    lock.close();
    // Removes a -shm file belonging to the replaced database.
    QFile::remove(target + QStringLiteral("-shm"));
    result.ok = true;
    return result;
}

RestoreResult restorePostgres(const RestoreRequest &r, const ConnectionString &cs)
{
    RestoreResult result;
    const QString where =
        QStringLiteral("the PostgreSQL database %1 on %2:%3").arg(cs.database(), cs.host()).arg(cs.port());
    // Nothing has been written locally before a refusal here, so there is nothing to remove.
    const auto refuse = [&](const QString &why) {
        result.error = QStringLiteral("%1 was not restored into %2: %3.").arg(shown(r.file), where, why);
        return result;
    };
    if (!QFileInfo(r.file).isFile())
        return refuse(QStringLiteral("there is no such file"));
    const PgEnvironment env(cs, r.password);
    if (!env.error().isEmpty())
        return refuse(QStringLiteral("the password file could not be written (%1)").arg(env.error()));

    report(r.progress, Stage::Checking);
    const Run list =
        runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), r.file}, env.environment());
    if (!list.ok())
        return refuse(QStringLiteral("it is not a backup pg_restore reads (%1)")
                          .arg(toolFailure(QStringLiteral("pg_restore"), list)));
    const QString dumped = dumpedSchema(list.out);
    if (dumped.isEmpty())
        return refuse(QStringLiteral("it holds no Torvale database"));
    // With no Search Path the dump must hold the schema "public".
    const QString wanted = searchPath(cs).isEmpty() ? QStringLiteral("public") : searchPath(cs);
    if (dumped != wanted)
        return refuse(QStringLiteral("it holds the schema %1, and the connection names %2 (Search Path)")
                          .arg(dumped, wanted));

    bool schemaExists = false;
    try {
        const auto conn = Connection::open(r.connectionString);
        const qlonglong tables =
            conn->scalar(
                    QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = ?"),
                    {wanted})
                .toLongLong();
        // A schema holding any table is refused, for instance "the schema public holds 3
        // table(s)", since the restore expects to create every table itself.
        if (tables > 0)
            return refuse(
                QStringLiteral("the schema %1 holds %2 table(s); a backup is restored into an empty "
                               "database only (create one, or drop what is there first)")
                    .arg(wanted)
                    .arg(tables));
        // Whether the schema itself exists decides below whether the dump's CREATE SCHEMA entry is
        // skipped.
        schemaExists =
            conn->scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = ?"), {wanted})
                .toLongLong() > 0;
    } catch (const DbError &e) {
        return refuse(e.description());
    }

    // The entries to restore: all but the schema itself when it is there.
    QTemporaryFile listFile;
    if (!listFile.open())
        return refuse(listFile.errorString());
    static const QRegularExpression schemaEntry(QStringLiteral("^\\d+; \\d+ \\d+ SCHEMA - "));
    for (const QByteArray &line : list.out.split('\n')) {
        // In a --use-list file a line starting with ";" is a comment, so an existing schema's
        // SCHEMA entry is not restored and cannot fail on creating a schema that is already there.
        const bool skip = schemaExists && schemaEntry.match(QString::fromUtf8(line)).hasMatch();
        listFile.write(skip ? QByteArray(";") + line : line);
        listFile.write("\n");
    }
    listFile.flush();

    report(r.progress, Stage::Naming);
    // --single-transaction with --exit-on-error makes the restore all or nothing; --dbname gives
    // only the database name, and host, port, user and password come from the environment.
    const Run restore =
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                 QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                 QStringLiteral("--no-password"), QStringLiteral("--use-list=") + listFile.fileName(),
                 QStringLiteral("--dbname=") + cs.database(), r.file},
                env.environment());
    if (!restore.ok())
        return refuse(toolFailure(QStringLiteral("pg_restore"), restore) +
                      QStringLiteral(" (nothing was restored)"));
    // The rows come back without their grants (the jobs' group roles need
    // not exist on another server) and owned by whoever restores: init gives
    // the jobs their rights again and the owner's functions their owner.
    try {
        const auto conn = Connection::open(r.connectionString);
        Schema::init(*conn);
    } catch (const DbError &e) {
        // The data is restored at this point, yet ok stays false and the error tells the user to
        // run init.
        result.error =
            QStringLiteral("%1 was restored into %2, but the jobs' rights were not set again (%3); "
                           "run torvale-admin init.")
                .arg(shown(r.file), where, e.description());
        return result;
    }
    result.ok = true;
    return result;
}

QString sizeText(qint64 bytes)
{
    // The C locale keeps the decimal point the same everywhere; sizes are in base-1024 units with
    // one decimal.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

QString Result::summary() const
{
    if (!ok)
        return error;
    // Milliseconds are shown as seconds with one decimal: 2340 ms reads "2.3 s".
    return QStringLiteral("Backed up to %1 (%2) in %3 s; %4.")
        .arg(shown(file), sizeText(bytes))
        .arg(double(milliseconds) / 1000.0, 0, 'f', 1)
        .arg(checked);
}

QString RestoreResult::summary() const
{
    if (!ok)
        return error;
    QString text = QStringLiteral("Restored in %1 s.").arg(double(milliseconds) / 1000.0, 0, 'f', 1);
    if (!keptAs.isEmpty())
        text += QStringLiteral(" The replaced database is kept as %1.").arg(shown(keptAs));
    return text;
}

QString defaultFolder(const QString &connectionString, const QString &dataFolder, const QString &configured)
{
    // A configured folder is resolved against the data folder when relative and used as given when
    // absolute.
    if (!configured.isEmpty())
        return QDir(dataFolder).absoluteFilePath(configured);
    try {
        const ConnectionString cs = ConnectionString::parse(connectionString);
        // A SQLite database keeps its backups in "backups" beside its file; other providers, and
        // strings that do not parse, use "backups" under the data folder.
        if (cs.provider() == Provider::Sqlite)
            return QFileInfo(cs.dataSource()).absoluteDir().filePath(QStringLiteral("backups"));
    } catch (const DbError &) {
        // a malformed string is reported by whoever opens it
    }
    return QDir(dataFolder).absoluteFilePath(QStringLiteral("backups"));
}

QString fileName(const QDateTime &now, const QString &step, Provider provider)
{
    // With step "daily" the name is "TORVALE-<yyyyMMdd>-<HHmmss>-daily.db"; copyPattern accepts
    // only lowercase letters in the step.
    QString name = QStringLiteral("TORVALE-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!step.isEmpty())
        name += QLatin1Char('-') + step;
    return name + (provider == Provider::Sqlite ? QStringLiteral(".db") : QStringLiteral(".dump"));
}

QStringList copiesIn(const QString &folder)
{
    struct Copy
    {
        QString stamp;
        int serial;
        QString name;
    };
    QVector<Copy> copies;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = copyPattern().match(name);
        if (m.hasMatch())
            copies.append(
                {m.captured(1) + m.captured(2), m.captured(4).isEmpty() ? 1 : m.captured(4).toInt(), name});
    }
    // The stamp is fixed-width digits, so comparing the strings compares the times; at the same
    // stamp a higher serial is newer (no serial counts as 1), and the name decides the rest.
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        if (a.serial != b.serial)
            return a.serial > b.serial;
        return a.name > b.name;
    });
    QStringList names;
    for (const Copy &c : copies)
        names << c.name;
    return names;
}

QDateTime newestCopyTime(const QString &folder)
{
    const QStringList copies = copiesIn(folder);
    if (copies.isEmpty())
        return QDateTime();
    const QRegularExpressionMatch m = copyPattern().match(copies.first());
    // Parses the newest copy's stamp back into a date and time; an invalid QDateTime means the
    // folder has no copies.
    return QDateTime::fromString(m.captured(1) + m.captured(2), QStringLiteral("yyyyMMddHHmmss"));
}

Result make(const Request &request)
{
    QElapsedTimer timer;
    timer.start();
    Result result;
    ConnectionString cs;
    try {
        cs = ConnectionString::parse(request.connectionString);
    } catch (const DbError &e) {
        result.error = e.description();
        return result;
    }
    if (!QDir().mkpath(request.folder)) {
        result.error = QStringLiteral("The backup was not made: the folder %1 cannot be made.")
                           .arg(shown(request.folder));
        return result;
    }
    // Stale half files are cleared before a new one is written; an error from parsing or making
    // the folder returns without a time filled in.
    removeStalePartials(request.folder);
    result = cs.provider() == Provider::Sqlite ? makeSqlite(request, cs) : makePostgres(request, cs);
    result.milliseconds = timer.elapsed();
    return result;
}

RestoreResult restore(const RestoreRequest &request)
{
    QElapsedTimer timer;
    timer.start();
    RestoreResult result;
    ConnectionString cs;
    try {
        cs = ConnectionString::parse(request.connectionString);
    } catch (const DbError &e) {
        result.error = e.description();
        return result;
    }
    // restore() makes no folder itself; restoreSqlite makes the database's folder when it needs
    // one.
    result = cs.provider() == Provider::Sqlite ? restoreSqlite(request, cs) : restorePostgres(request, cs);
    result.milliseconds = timer.elapsed();
    return result;
}

QString checkSqliteFile(const QString &path)
{
    // Checks a file this run did not write, so it is read through SQLite's cache, not mapped.
    return checkSqlite(path, Reading::Cached);
}

} // namespace Backup
} // namespace torvale
