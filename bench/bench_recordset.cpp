// What a record set costs over reading the same rows straight from SQLite.
//
//   torvale-admin demo --size large --data /tmp/torvale-large
//   torvale-admin demo --size large --connection "PROVIDER=PostgreSQL;...;Database=large;"
//   bench_recordset --data /tmp/torvale-large [--pg CONNSTR [--fill large]] [--accounts 200] [--repeat 7]
//                   [--cpu]
//
// Each case runs the same statement twice in this process: once through
// the engine's C library (SQLite's C API: prepare, bind, step; libpq: a
// prepared statement executed with its values; every column of every row
// read with the call for its type, text bytes copied out), once into a
// RecordSet. The table shows the median of the repeats. With --pg the same
// cases run on a PostgreSQL copy of the demo data as well, and the filters
// and orders of the account list are explained on both databases. With
// --fill small|large as well, the demo fill is timed on that server against
// COPY of the same rows (in two databases made and dropped for the run).
//
// The account list's targets on a million accounts:
//
//   bench_recordset --data /tmp/torvale-large --targets /tmp/torvale-million [--fill-ratio]
//                   [--pg CONNSTR --pg-targets CONNSTR2] [--target-accounts N] [--repeat 3]
//
// --targets DIR names the data folder of the million-account database; when
// it holds none, `torvale-admin demo --size 1000000 --data DIR` makes it
// first (--target-accounts N for another size). --pg-targets names a
// server database for the same rows, filled the same way when it holds no
// accounts. The rows, each a ratio measured in the run:
// - the list opened as the account screen opens it (AccountSession's record
//   set, windowed, through AccountListQuery::open) until the first
//   account's fields are read, against reading every row of the list
//   through the C interface;
// - the heap the open list holds at a million accounts, and its growth per
//   100,000 accounts from the --data (and --pg) database;
// - an add, a delete and an assignment until the list is ready again (the
//   statement, then the list changed in place as the screen does it),
//   against a full re-read (the list's statement read whole again and
//   every row read, what the screen did before the list was windowed); the
//   requery of the open list is printed beside them;
// - on the --data database: one move (next) against reading one row by key,
//   and every filter and order opened until the first account shows,
//   against reading all their rows through the C interface;
// - with --fill-ratio: `torvale-admin demo` of the million accounts against
//   a tenth of them (each in a scratch folder or server database beside the
//   target, removed afterwards; the making of a missing target database is
//   counted instead of filling it twice), wall-clock and CPU time, with the
//   peak memory of each fill.
// The add, delete and assignment leave the database as they found it. The
// fills are CPU-heavy: run --fill-ratio on a quiet machine.

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/db/Schema.h"
#include "core/platform/Clock.h"
#include "demo/DemoData.h"

#include "BenchLibpq.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QUrl>

#include "accounts/AccountMaintenanceRules.h"
#include "accounts/AccountSession.h"
#include "accounts/FilterLists.h"
#include "accounts/RiskSummary.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "core/values/Money.h"

#include <libpq-fe.h>
#include <malloc.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

using namespace torvale;

namespace {

// Wall-clock time, or with --cpu the CPU time of this thread, which other
// programs on a busy machine disturb less.
bool g_cpuTime = false;

double nowMs()
{
    if (g_cpuTime) {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1.0e6;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char kAccountList[] =
    "select COM,Account,Company,ADDRESS1, ADDRESS2, CITY, STATE, ZIP, Phone, Fax, "
    "Status,Balance, Notes,start,WatchStatus,WatchReason,Collector,HVNotes,Email,Contact,"
    "LastWorked from Account";
const char *const kRiskTables[] = {"RiskHundredThous", "RiskFiftyThous", "RiskTenThous", "RiskOneThous"};

[[noreturn]] void die(const std::string &text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::exit(1);
}

// What the direct reads add up, so the compiler cannot drop them.
struct Sink
{
    long long integers = 0;
    double reals = 0;
    std::size_t textBytes = 0;
    long long nulls = 0;
    long long rows = 0;
    std::string text;
};

// Reading straight through SQLite's C API.
class Direct
{
public:
    explicit Direct(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            die("cannot open " + path.toStdString());
    }
    ~Direct()
    {
        for (sqlite3_stmt *st : m_statements)
            sqlite3_finalize(st);
        sqlite3_close_v2(m_db);
    }
    Direct(const Direct &) = delete;
    Direct &operator=(const Direct &) = delete;

    sqlite3_stmt *prepare(const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            die(std::string(sqlite3_errmsg(m_db)) + " in " + text.toStdString());
        m_statements.push_back(st);
        return st;
    }

    // Steps through every row, reading every column.
    static void readAll(sqlite3_stmt *st, Sink &sink)
    {
        const int n = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++sink.rows;
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    sink.integers += sqlite3_column_int64(st, i);
                    break;
                case SQLITE_FLOAT:
                    sink.reals += sqlite3_column_double(st, i);
                    break;
                case SQLITE_TEXT: {
                    const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                    const int len = sqlite3_column_bytes(st, i);
                    sink.text.assign(p, std::size_t(len));
                    sink.textBytes += sink.text.size();
                    break;
                }
                case SQLITE_BLOB:
                    sink.textBytes += std::size_t(sqlite3_column_bytes(st, i));
                    break;
                default:
                    ++sink.nulls;
                    break;
                }
            }
        }
        if (rc != SQLITE_DONE)
            die(sqlite3_errmsg(sqlite3_db_handle(st)));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

// Reading straight through libpq: statements prepared once, values as text.
class PgDirect
{
public:
    explicit PgDirect(const QString &connectionString)
    {
        m_conn = bench::connectLibpq(connectionString, "-c datestyle=ISO,YMD");
    }
    ~PgDirect() { PQfinish(m_conn); }
    PgDirect(const PgDirect &) = delete;
    PgDirect &operator=(const PgDirect &) = delete;

    // Prepares a statement written with `?` marks; returns its name.
    std::string prepare(const QString &sql)
    {
        const QByteArray text = bench::numberedMarks(sql);
        const std::string name = "bench_" + std::to_string(++m_serial);
        PGresult *r = PQprepare(m_conn, name.c_str(), text.constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        PQclear(r);
        return name;
    }

    // Runs a prepared statement and reads every column of every row.
    void readAll(const std::string &name, const std::vector<QByteArray> &params, Sink &sink)
    {
        std::vector<const char *> values;
        for (const QByteArray &p : params)
            values.push_back(p.constData());
        PGresult *r =
            PQexecPrepared(m_conn, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        const int rows = PQntuples(r), n = PQnfields(r);
        std::vector<Oid> types(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            types[size_t(i)] = PQftype(r, i);
        for (int row = 0; row < rows; ++row) {
            ++sink.rows;
            for (int i = 0; i < n; ++i) {
                if (PQgetisnull(r, row, i)) {
                    ++sink.nulls;
                    continue;
                }
                const char *v = PQgetvalue(r, row, i);
                const int len = PQgetlength(r, row, i);
                switch (types[size_t(i)]) {
                case 20:
                case 21:
                case 23: {
                    long long x = 0;
                    std::from_chars(v, v + len, x);
                    sink.integers += x;
                    break;
                }
                case 700:
                case 701:
                case 1700: {
                    double x = 0;
                    std::from_chars(v, v + len, x);
                    sink.reals += x;
                    break;
                }
                default:
                    sink.text.assign(v, std::size_t(len));
                    sink.textBytes += sink.text.size();
                    break;
                }
            }
        }
        PQclear(r);
    }

    // A statement without rows; stops the benchmark when it fails.
    void exec(const QByteArray &sql)
    {
        PGresult *r = PQexec(m_conn, sql.constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        PQclear(r);
    }

    // The first column of every row of a query, as texts.
    QStringList column(const QByteArray &sql)
    {
        PGresult *r = PQexec(m_conn, sql.constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        QStringList values;
        for (int i = 0; i < PQntuples(r); ++i)
            values << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        return values;
    }

    // COPY ... TO STDOUT: the rows in the server's text format.
    QByteArray copyOut(const QByteArray &sql)
    {
        PGresult *r = PQexec(m_conn, sql.constData());
        if (PQresultStatus(r) != PGRES_COPY_OUT)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        PQclear(r);
        QByteArray data;
        char *line = nullptr;
        int size = 0;
        while ((size = PQgetCopyData(m_conn, &line, 0)) > 0) {
            data.append(line, size);
            PQfreemem(line);
        }
        finishCopy();
        return data;
    }

    // COPY ... FROM STDIN of rows in the server's text format.
    void copyIn(const QByteArray &sql, const QByteArray &data)
    {
        PGresult *r = PQexec(m_conn, sql.constData());
        if (PQresultStatus(r) != PGRES_COPY_IN)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        PQclear(r);
        constexpr qsizetype chunk = 1 << 20;
        for (qsizetype at = 0; at < data.size(); at += chunk)
            if (PQputCopyData(m_conn, data.constData() + at, int(std::min(chunk, data.size() - at))) != 1)
                die(std::string("libpq: ") + PQerrorMessage(m_conn));
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            die(std::string("libpq: ") + PQerrorMessage(m_conn));
        finishCopy();
    }

    QStringList explain(const QString &sql, const QVariantList &params)
    {
        QString text = QStringLiteral("EXPLAIN ") + sql;
        for (const QVariant &p : params)
            text.replace(text.indexOf(QLatin1Char('?')), 1,
                         QLatin1Char('\'') + p.toString() + QLatin1Char('\''));
        PGresult *r = PQexec(m_conn, text.toUtf8().constData());
        QStringList lines;
        for (int i = 0; i < PQntuples(r); ++i)
            lines << QString::fromUtf8(PQgetvalue(r, i, 0)).trimmed();
        PQclear(r);
        return lines;
    }

private:
    void finishCopy()
    {
        while (PGresult *r = PQgetResult(m_conn)) {
            const bool failed = PQresultStatus(r) != PGRES_COMMAND_OK;
            const std::string text = PQresultErrorMessage(r);
            PQclear(r);
            if (failed)
                die("libpq: " + text);
        }
    }

    PGconn *m_conn = nullptr;
    int m_serial = 0;
};

// The same server and user, another database.
QString withDatabase(const QString &connectionString, const QString &database)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    return QStringLiteral("PROVIDER=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4;")
        .arg(cs.host())
        .arg(cs.port())
        .arg(database, cs.user());
}

// The demo fill (the schema, the rows, the statistics, as `torvale-admin
// demo` makes them) against COPY of the same rows into the same empty
// tables through libpq, as psql's \copy loads them. Both databases are made
// on the server for the run and dropped after it.
void printFillRow(const QString &pgConnection, const DemoSize &size, const QString &sizeName)
{
    const QByteArray filled = "torvale_bench_fill_" + QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray copied = "torvale_bench_copy_" + QByteArray::number(QCoreApplication::applicationPid());
    PgDirect server(withDatabase(pgConnection, QStringLiteral("postgres")));
    auto dropBoth = [&] {
        server.exec("DROP DATABASE IF EXISTS " + filled);
        server.exec("DROP DATABASE IF EXISTS " + copied);
    };
    dropBoth();
    server.exec("CREATE DATABASE " + filled);
    server.exec("CREATE DATABASE " + copied);

    double start = nowMs();
    {
        const auto conn = Connection::open(withDatabase(pgConnection, QString::fromLatin1(filled)),
                                           Connection::OpenMode::Create);
        Schema::init(*conn);
        DemoData::fill(*conn, size, QDate::currentDate());
    }
    const double fillMs = nowMs() - start;
    {
        const auto conn = Connection::open(withDatabase(pgConnection, QString::fromLatin1(copied)),
                                           Connection::OpenMode::Create);
        Schema::init(*conn);
    }
    long long rows = 0;
    double copyMs = 0;
    {
        PgDirect from(withDatabase(pgConnection, QString::fromLatin1(filled)));
        PgDirect into(withDatabase(pgConnection, QString::fromLatin1(copied)));
        const QStringList tables = from.column(
            "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind = 'r' AND n.nspname = current_schema() AND c.relname <> 'torvale_schema' "
            "ORDER BY 1");
        std::vector<std::pair<QByteArray, QByteArray>> loads; // COPY statement, its rows
        for (const QString &table : tables) {
            // Generated columns are left to the table, as the fill leaves them.
            const QStringList columns = from.column(
                "SELECT quote_ident(column_name) FROM information_schema.columns WHERE table_schema = "
                "current_schema() AND is_generated = 'NEVER' AND table_name = '" +
                table.toUtf8() + "' ORDER BY ordinal_position");
            const QByteArray list = columns.join(QLatin1Char(',')).toUtf8();
            const QByteArray name = "\"" + table.toUtf8() + "\"";
            QByteArray data = from.copyOut("COPY (SELECT " + list + " FROM " + name + ") TO STDOUT");
            rows += data.count('\n');
            loads.emplace_back("COPY " + name + " (" + list + ") FROM STDIN", std::move(data));
        }
        start = nowMs();
        for (const auto &[statement, data] : loads)
            into.copyIn(statement, data);
        copyMs = nowMs() - start;
    }
    dropBoth();
    std::printf("%-44s %10lld %12.1f %16.1f %7.2f\n",
                qPrintable(QStringLiteral("demo fill (%1), s: COPY, the fill").arg(sizeName)), rows,
                copyMs / 1000, fillMs / 1000, copyMs > 0 ? fillMs / copyMs : 0.0);
}

// Bytes the heap holds now.
long long heapInUse()
{
    return (long long)mallinfo2().uordblks;
}

double msSince(double start)
{
    return nowMs() - start;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Case
{
    QString name;
    std::function<long long()> direct;    // returns the rows read
    std::function<long long()> recordSet; // returns the rows read
};

struct Result
{
    QString name;
    double directMs = 0;
    double recordSetMs = 0;
    long long rows = 0;
};

Result measure(const Case &c, int repeat)
{
    // One untimed run of each warms the file cache and the statement caches.
    const long long rows = c.direct();
    if (c.recordSet() != rows)
        die("the record set and the direct read disagree on the rows of " + c.name.toStdString());
    std::vector<double> direct, recordSet;
    for (int i = 0; i < repeat; ++i) {
        double start = nowMs();
        c.direct();
        direct.push_back(msSince(start));
        start = nowMs();
        c.recordSet();
        recordSet.push_back(msSince(start));
    }
    return {c.name, median(direct), median(recordSet), rows};
}

// Every row of a statement read through SQLite's C interface, its
// statements prepared once.
class SqliteReader
{
public:
    SqliteReader(Direct &direct, Sink &sink) : m_direct(direct), m_sink(sink) {}
    long long operator()(const QString &sql, const QVariantList &params)
    {
        sqlite3_stmt *&st = m_statements[sql];
        if (!st)
            st = m_direct.prepare(sql);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params.at(i);
            if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            } else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        const long long before = m_sink.rows;
        Direct::readAll(st, m_sink);
        return m_sink.rows - before;
    }

private:
    Direct &m_direct;
    Sink &m_sink;
    QHash<QString, sqlite3_stmt *> m_statements;
};

// The same through libpq.
class PgReader
{
public:
    PgReader(PgDirect &direct, Sink &sink) : m_direct(direct), m_sink(sink) {}
    long long operator()(const QString &sql, const QVariantList &params)
    {
        std::string &name = m_statements[sql];
        if (name.empty())
            name = m_direct.prepare(sql);
        std::vector<QByteArray> values;
        for (const QVariant &v : params)
            values.push_back(v.toString().toUtf8());
        const long long before = m_sink.rows;
        m_direct.readAll(name, values, m_sink);
        return m_sink.rows - before;
    }

private:
    PgDirect &m_direct;
    Sink &m_sink;
    QHash<QString, std::string> m_statements;
};

// The desktop a benchmark has: nobody to ask, nothing shown.
class BenchServices final : public DesktopServices
{
public:
    MessageAnswer message(const QString &, const QString &, MessageIcon, MessageButtons) override
    {
        return MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    void beep() override {}
    void setBusyPointer(bool) override {}
    void processEvents() override {}
    std::optional<QString> saveFileName(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    bool openInEditor(const QString &) override { return false; }
    bool openUrl(const QUrl &) override { return false; }
    QString previewReport(const ReportDocument &) override { return QString(); }
    PrintOutcome printReport(const ReportDocument &) override { return {}; }
};

// ------------------------------------------------------------ the targets ---
//
// The rows of the account list's targets, measured on a database of a
// million accounts (--targets DIR, made by `torvale-admin demo` when the
// folder holds none) beside the 100,000-account database of --data.

// Where the next rows go: name, what was measured, what it is measured
// against, the ratio, the target it answers.
void printTargetHead(const char *engine)
{
    std::printf("\n%-50s %12s %12s %8s  %s\n", engine, "measured", "against", "ratio", "target");
}

void printTargetRow(const QString &name, const QString &measured, const QString &against, double ratio,
                    const char *target)
{
    std::printf("%-50s %12s %12s %8.3f  %s\n", qPrintable(name), qPrintable(measured), qPrintable(against),
                ratio, target);
    std::fflush(stdout);
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 3 : 1) + QStringLiteral(" ms");
}

QString mb(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" MB");
}

// Bytes the heap holds now, the large blocks malloc maps apart included.
long long heapWithMapped()
{
    const struct mallinfo2 m = mallinfo2();
    return (long long)(m.uordblks + m.hblkhd);
}

// A run of another program: its wall-clock time and the most memory it held.
struct ChildRun
{
    double seconds = 0;
    double cpuSeconds = 0; // user and system: what a busy machine disturbs less
    double peakMb = 0;
};

// Starts argv[0] with its arguments, its output sent to this program's
// standard error so the table stays readable; waits for it and hands back
// its usage. Leaves when it cannot be started.
bool spawnAndWait(char *const argv[], int *status, rusage *usage)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        die(std::string("cannot start ") + argv[0]);
    return wait4(pid, status, 0, usage) == pid;
}

// `bench_recordset --child-usage FILE PROGRAM ARGS...`: runs the program and
// writes its wall-clock seconds, CPU seconds and peak memory (KiB) to FILE.
// The measuring sits in a small process of its own because a child's peak
// memory counts the memory of the process it was started from, and this
// benchmark holds large lists by the time it starts a fill.
int measureChild(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage{};
    if (!spawnAndWait(argv + 3, &status, &usage))
        return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
    FILE *out = std::fopen(argv[2], "w");
    if (!out)
        return 1;
    std::fprintf(out, "%.3f %.3f %ld\n", seconds, cpu, usage.ru_maxrss);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Runs `program` with `args` through --child-usage; leaves when it fails.
ChildRun runChild(const QString &program, const QStringList &args)
{
    const QString usageFile = QDir::temp().filePath(
        QStringLiteral("bench_recordset_usage_%1").arg(QCoreApplication::applicationPid()));
    QStringList all{QCoreApplication::applicationFilePath(), QStringLiteral("--child-usage"), usageFile,
                    program};
    all += args;
    std::vector<QByteArray> texts;
    for (const QString &a : std::as_const(all))
        texts.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    int status = 0;
    rusage usage{};
    if (!spawnAndWait(argv.data(), &status, &usage) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(program.toStdString() + " " + args.join(QLatin1Char(' ')).toStdString() + " failed");
    ChildRun run;
    long peakKib = 0;
    FILE *in = std::fopen(usageFile.toLocal8Bit().constData(), "r");
    if (!in || std::fscanf(in, "%lf %lf %ld", &run.seconds, &run.cpuSeconds, &peakKib) != 3)
        die("no usage from " + program.toStdString());
    std::fclose(in);
    QFile::remove(usageFile);
    run.peakMb = double(peakKib) / 1024.0;
    return run;
}

QString adminProgram()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/torvale-admin");
    if (!QFileInfo(path).isExecutable())
        die("torvale-admin is not beside the benchmark at " + path.toStdString());
    return path;
}

// `torvale-admin demo` of `accounts` accounts into a data folder or a
// server's database, timed as a child process.
ChildRun demoFill(int accounts, const QString &where, bool server)
{
    return runChild(adminProgram(),
                    {QStringLiteral("demo"), QStringLiteral("--size"), QString::number(accounts),
                     server ? QStringLiteral("--connection") : QStringLiteral("--data"), where});
}

// One engine's side of the target rows: the database, and every row of a
// statement read through the engine's C library.
struct TargetEngine
{
    QString name;
    std::shared_ptr<Connection> conn;
    std::function<long long(const QString &sql, const QVariantList &params)> readDirect;
};

// The account list as the account screen opens it (AccountScreen::OpenTable,
// the filter commands): the session's record set over the list's statement,
// its keys and a page of rows.
void openAccountList(RecordSet &list, const std::shared_ptr<Connection> &conn, const AccountListQuery &query)
{
    query.open(list, conn);
}

// The list read whole, every row of the statement held: how the screen
// read it, and read it again after every change, before it was windowed.
void openWholeAccountList(RecordSet &list, const std::shared_ptr<Connection> &conn,
                          const AccountListQuery &query)
{
    list.open(conn, query.sql(), query.params(), LockType::Optimistic, QStringLiteral("Account"));
}

// What the screen reads of the shown account: every field of the current row.
long long readShownRow(const RecordSet &list, Sink &sink)
{
    if (list.recordCount() == 0 || list.bof() || list.eof())
        return 0;
    for (int f = 0; f < list.fieldCount(); ++f)
        sink.textBytes += std::size_t(list.value(f).toString().size());
    return 1;
}

// The median of `repeat` timed runs after one untimed run that warms the
// file cache and the statement caches.
double medianOf(int repeat, const std::function<void()> &work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const double start = nowMs();
        work();
        times.push_back(msSince(start));
    }
    return median(times);
}

// The list's memory: the heap's growth while one account list is open.
double accountListMb(AppContext &context, const std::shared_ptr<Connection> &conn)
{
    malloc_trim(0);
    const long long before = heapWithMapped();
    AccountSession session(context);
    openAccountList(session.accounts(), conn, AccountListQuery::all());
    return double(heapWithMapped() - before) / (1024.0 * 1024.0);
}

// The rows on the million-account database: open to the first account
// shown, the list's memory, and the list ready again after an add, a
// delete and an assignment, each against a full re-read.
void printMillionRows(TargetEngine &engine, AppContext &context, double baseListMb, int baseAccounts,
                      int repeat, Sink &sink)
{
    const QString allSql = AccountListQuery::all().sql();
    const long long accounts =
        engine.conn->scalar(QStringLiteral("SELECT count(*) FROM Account")).toLongLong();
    printTargetHead(qPrintable(QStringLiteral("%1, %2 accounts").arg(engine.name).arg(accounts)));

    const double directMs = medianOf(repeat, [&] { engine.readDirect(allSql, {}); });
    const double openMs = medianOf(repeat, [&] {
        AccountSession session(context);
        openAccountList(session.accounts(), engine.conn, AccountListQuery::all());
        readShownRow(session.accounts(), sink);
    });
    printTargetRow(QStringLiteral("list open to the first account shown"), ms(openMs), ms(directMs),
                   directMs > 0 ? openMs / directMs : 0, "<= 0.25 (against: every row, C interface)");

    const double listMb = accountListMb(context, engine.conn);
    printTargetRow(QStringLiteral("account list memory"), mb(listMb), QStringLiteral("64.0 MB"),
                   listMb / 64.0, "<= 1 (64 MB at 1,000,000 accounts)");
    if (baseAccounts > 0 && accounts > baseAccounts) {
        const double per100k = (listMb - baseListMb) / (double(accounts - baseAccounts) / 100000.0);
        printTargetRow(QStringLiteral("  growth per 100,000 accounts (from %1)").arg(baseAccounts),
                       mb(per100k), QStringLiteral("8.0 MB"), per100k / 8.0, "<= 1 (8 MB per 100,000)");
    }

    // The full re-read the screen did after a change before the list was
    // windowed: the list's statement opened again, every row held, and
    // every one of them read.
    const double fullMs = medianOf(repeat, [&] {
        RecordSet all;
        openWholeAccountList(all, engine.conn, AccountListQuery::all());
        const int key = all.fieldIndex(QStringLiteral("Account"));
        for (all.moveFirst(); !all.eof(); all.moveNext())
            sink.integers += all.value(key).toLongLong();
    });
    AccountSession session(context);
    RecordSet &list = session.accounts();
    openAccountList(list, engine.conn, AccountListQuery::all());
    Connection &c = *engine.conn;
    const int changes = std::min(repeat, 3);
    std::vector<double> added, deleted, assigned, requeried;
    for (int i = 0; i < changes; ++i) {
        // An account added as the maintenance window adds one; the screen
        // then shows the last account (AccountScreen::ShowLast).
        AccountMaintenanceRules::NewAccount row;
        row.account = AccountMaintenanceRules::proposedAccountNumber(c);
        row.company = QStringLiteral("Bench Freight Inc");
        row.portfolio = QStringLiteral("General");
        row.collector = QStringLiteral("DW");
        row.start = QDate(2026, 1, 5);
        row.balance = Money::fromCents(125000);
        double start = nowMs();
        AccountMaintenanceRules::insertAccount(c, row);
        list.keyAdded(row.account);
        list.setBookmark(row.account);
        readShownRow(list, sink);
        added.push_back(msSince(start));

        // The collector of the account assigned (the assignment window),
        // then the list read again (FilterCommands).
        start = nowMs();
        c.exec(QStringLiteral("update Account set Collector = ? where Account = ?"),
               {QStringLiteral("RKM"), row.account});
        list.keyChanged(row.account, {QStringLiteral("Collector")});
        list.moveFirst();
        readShownRow(list, sink);
        assigned.push_back(msSince(start));

        // The account deleted (AccountMaintenance::deleteAccount): the list
        // read again and its first account shown.
        start = nowMs();
        AccountMaintenanceRules::deleteAccount(c, row.account);
        list.keyDeleted(row.account);
        if (list.recordCount() > 0)
            list.moveFirst();
        readShownRow(list, sink);
        deleted.push_back(msSince(start));

        start = nowMs();
        list.requery();
        requeried.push_back(msSince(start));
    }
    const double requeryMs = median(requeried);
    printTargetRow(QStringLiteral("full re-read of the list (the baseline)"), ms(fullMs), QString(), 1.0,
                   "open, and every row read");
    printTargetRow(QStringLiteral("requery of the open list"), ms(requeryMs), ms(fullMs), requeryMs / fullMs,
                   "what the screen's requery costs now");
    const std::pair<const char *, const std::vector<double> *> rows[] = {
        {"add: the list ready again", &added},
        {"delete: the list ready again", &deleted},
        {"assign: the list ready again", &assigned}};
    for (const auto &[name, times] : rows) {
        const double t = median(*times);
        printTargetRow(QLatin1String(name), ms(t), ms(fullMs), t / fullMs, "<= 0.05 (against: full re-read)");
    }
}

// The rows on the 100,000-account database: one move in the list and each
// filter and order, to compare with the figures of earlier builds.
void printBaseRows(TargetEngine &engine, AppContext &context, int repeat, Sink &sink)
{
    const long long accounts =
        engine.conn->scalar(QStringLiteral("SELECT count(*) FROM Account")).toLongLong();
    printTargetHead(qPrintable(QStringLiteral("%1, %2 accounts").arg(engine.name).arg(accounts)));
    // One move: the next account of the list and its fields, against reading
    // that one row by its key through the C interface.
    {
        AccountSession session(context);
        RecordSet &list = session.accounts();
        openAccountList(list, engine.conn, AccountListQuery::all());
        const int moves = std::min(1000, list.recordCount() - 1);
        std::vector<qlonglong> keys;
        const int keyField = list.fieldIndex(QStringLiteral("Account"));
        const double moveMs = medianOf(repeat,
                                       [&] {
                                           list.moveFirst();
                                           keys.clear();
                                           for (int i = 0; i < moves; ++i) {
                                               list.moveNext();
                                               readShownRow(list, sink);
                                               keys.push_back(list.value(keyField).toLongLong());
                                           }
                                       }) /
                              std::max(moves, 1);
        const QString oneSql = AccountListQuery::all().sql() + QStringLiteral(" where Account = ?");
        const double directMs = medianOf(repeat,
                                         [&] {
                                             for (qlonglong k : keys)
                                                 engine.readDirect(oneSql, {k});
                                         }) /
                                std::max(moves, 1);
        printTargetRow(QStringLiteral("one move in the list (next)"), ms(moveMs), ms(directMs),
                       directMs > 0 ? moveMs / directMs : 0,
                       "no worse than before (against: one row by key)");
    }
    const AccountListQuery lists[] = {AccountListQuery::all(),
                                      AccountListQuery::collector(QStringLiteral("DW")),
                                      AccountListQuery::zone(QStringLiteral("CENTRAL")),
                                      AccountListQuery::of(AccountListQuery::Kind::Alpha),
                                      AccountListQuery::of(AccountListQuery::Kind::Numeric),
                                      AccountListQuery::of(AccountListQuery::Kind::Balance),
                                      AccountListQuery::of(AccountListQuery::Kind::Oldest)};
    for (const AccountListQuery &q : lists) {
        const double directMs = medianOf(repeat, [&] { engine.readDirect(q.sql(), q.params()); });
        const double openMs = medianOf(repeat, [&] {
            AccountSession session(context);
            openAccountList(session.accounts(), engine.conn, q);
            readShownRow(session.accounts(), sink);
        });
        printTargetRow(QStringLiteral("list %1, open to the first shown").arg(q.name()), ms(openMs),
                       ms(directMs), directMs > 0 ? openMs / directMs : 0,
                       "no worse than before (against: every row, C interface)");
    }
}

// The demo fill of `accounts` against the fill of a tenth of them, each a
// run of `torvale-admin demo`; `known` is the larger fill when this run made
// it already.
void printFillRows(const QString &engine, int accounts, const std::function<QString(int)> &makeWhere,
                   const std::function<void(const QString &)> &dropWhere, bool server,
                   std::optional<ChildRun> known)
{
    printTargetHead(qPrintable(QStringLiteral("%1: the demo fill").arg(engine)));
    const int tenth = accounts / 10;
    const QString small = makeWhere(tenth);
    const ChildRun base = demoFill(tenth, small, server);
    dropWhere(small);
    ChildRun large;
    if (known) {
        large = *known;
    } else {
        const QString where = makeWhere(accounts);
        large = demoFill(accounts, where, server);
        dropWhere(where);
    }
    auto seconds = [](double s) { return QString::number(s, 'f', 1) + QStringLiteral(" s"); };
    printTargetRow(QStringLiteral("fill of %1 accounts, wall clock").arg(tenth), seconds(base.seconds),
                   QString(), 1.0, "");
    printTargetRow(QStringLiteral("fill of %1 accounts, wall clock").arg(accounts), seconds(large.seconds),
                   seconds(base.seconds), large.seconds / base.seconds,
                   "<= 12 (against: a tenth of the accounts)");
    printTargetRow(QStringLiteral("fill of %1 accounts, CPU time").arg(accounts), seconds(large.cpuSeconds),
                   seconds(base.cpuSeconds), large.cpuSeconds / base.cpuSeconds,
                   "<= 12 (user and system time of the fill)");
    printTargetRow(QStringLiteral("  peak memory of the fill of %1").arg(tenth), mb(base.peakMb), QString(),
                   0, "");
    printTargetRow(QStringLiteral("  peak memory of the fill of %1").arg(accounts), mb(large.peakMb),
                   QStringLiteral("300.0 MB"), large.peakMb / 300.0, "<= 1 (300 MB)");
}

// The target rows on both engines: the million-account databases (made when
// missing), the 100,000-account ones of --data and --pg, and the demo fill.
void runTargets(const QString &folder, int accounts, const QString &pgTargets, bool fillRatio,
                const std::shared_ptr<Connection> &base, const QString &basePath, const QString &pgBase,
                int repeat, Sink &sink)
{
    BenchServices services;
    SystemClock clock;
    AppContext context(services, clock, folder);

    std::optional<ChildRun> sqliteMade;
    const QString sqliteString = ConnectionString::forDataFolder(folder);
    const QString sqlitePath = ConnectionString::parse(sqliteString).dataSource();
    if (!QFileInfo(sqlitePath).isFile()) {
        std::fprintf(stderr, "Making the %d-account database in %s...\n", accounts, qPrintable(folder));
        sqliteMade = demoFill(accounts, folder, false);
    }
    std::optional<ChildRun> pgMade;
    if (!pgTargets.isEmpty()) {
        qlonglong held = 0;
        try {
            held = Connection::open(pgTargets)
                       ->scalar(QStringLiteral("SELECT count(*) FROM account"))
                       .toLongLong();
        } catch (const DbError &) {
            held = 0; // no tables yet: the demo makes them
        }
        if (held == 0) {
            std::fprintf(stderr, "Making the %d-account database on the server...\n", accounts);
            pgMade = demoFill(accounts, pgTargets, true);
        }
    }

    std::printf("\nThe account list's targets (median of %d runs; ratios are measured / against)\n", repeat);
    {
        Direct direct(basePath);
        SqliteReader reader(direct, sink);
        TargetEngine engine{QStringLiteral("SQLite"), base, std::ref(reader)};
        printBaseRows(engine, context, repeat, sink);
    }
    const int baseAccounts = int(base->scalar(QStringLiteral("SELECT count(*) FROM Account")).toLongLong());
    const double baseMb = accountListMb(context, base);
    {
        Direct direct(sqlitePath);
        SqliteReader reader(direct, sink);
        TargetEngine engine{QStringLiteral("SQLite"), Connection::open(sqliteString), std::ref(reader)};
        printMillionRows(engine, context, baseMb, baseAccounts, repeat, sink);
    }
    if (!pgBase.isEmpty()) {
        PgDirect direct(pgBase);
        PgReader reader(direct, sink);
        TargetEngine engine{QStringLiteral("PostgreSQL"), Connection::open(pgBase), std::ref(reader)};
        printBaseRows(engine, context, repeat, sink);
    }
    if (!pgTargets.isEmpty()) {
        double pgBaseMb = 0;
        int pgBaseAccounts = 0;
        if (!pgBase.isEmpty()) {
            const auto pg = Connection::open(pgBase);
            pgBaseAccounts = int(pg->scalar(QStringLiteral("SELECT count(*) FROM account")).toLongLong());
            pgBaseMb = accountListMb(context, pg);
        }
        PgDirect direct(pgTargets);
        PgReader reader(direct, sink);
        TargetEngine engine{QStringLiteral("PostgreSQL"), Connection::open(pgTargets), std::ref(reader)};
        printMillionRows(engine, context, pgBaseMb, pgBaseAccounts, repeat, sink);
    }

    if (!fillRatio)
        return;
    const QString scratch = QFileInfo(folder).absoluteFilePath() + QStringLiteral(".fill-");
    printFillRows(
        QStringLiteral("SQLite"), accounts,
        [&](int n) {
            QDir(scratch + QString::number(n)).removeRecursively();
            return scratch + QString::number(n);
        },
        [](const QString &where) { QDir(where).removeRecursively(); }, false, sqliteMade);
    if (!pgTargets.isEmpty()) {
        PgDirect server(withDatabase(pgTargets, QStringLiteral("postgres")));
        const QByteArray prefix =
            "torvale_bench_fill_" + QByteArray::number(QCoreApplication::applicationPid()) + "_";
        printFillRows(
            QStringLiteral("PostgreSQL"), accounts,
            [&](int n) {
                const QByteArray name = prefix + QByteArray::number(n);
                server.exec("DROP DATABASE IF EXISTS " + name);
                server.exec("CREATE DATABASE " + name);
                return withDatabase(pgTargets, QString::fromLatin1(name));
            },
            [&](const QString &where) {
                server.exec("DROP DATABASE IF EXISTS " + ConnectionString::parse(where).database().toUtf8());
            },
            true, pgMade);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--child-usage") == 0)
        return measureChild(argc, argv);
    torvale::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QString folder;
    QString pgConnection;
    int accountCount = 200;
    int repeat = 7;
    QString fillSize;
    QString targetsFolder;
    QString pgTargets;
    int targetAccounts = 1000000;
    bool fillRatio = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--data") && hasValue)
            folder = args.at(++i);
        else if (a == QLatin1String("--accounts") && hasValue)
            accountCount = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--repeat") && hasValue)
            repeat = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--pg") && hasValue)
            pgConnection = args.at(++i);
        else if (a == QLatin1String("--cpu"))
            g_cpuTime = true;
        else if (a == QLatin1String("--fill") && hasValue)
            fillSize = args.at(++i);
        else if (a == QLatin1String("--targets") && hasValue)
            targetsFolder = args.at(++i);
        else if (a == QLatin1String("--pg-targets") && hasValue)
            pgTargets = args.at(++i);
        else if (a == QLatin1String("--target-accounts") && hasValue)
            targetAccounts = std::max(10, args.at(++i).toInt());
        else if (a == QLatin1String("--fill-ratio"))
            fillRatio = true;
        else
            die("usage: bench_recordset --data DIR [--pg CONNSTR [--fill small|large]] [--accounts N] "
                "[--repeat N] [--cpu]\n"
                "       [--targets DIR [--target-accounts N] [--pg-targets CONNSTR] [--fill-ratio]]");
    }
    if (!fillSize.isEmpty() && (pgConnection.isEmpty() ||
                                (fillSize != QLatin1String("small") && fillSize != QLatin1String("large"))))
        die("--fill small|large goes with --pg CONNSTR");
    if (folder.isEmpty())
        die("usage: bench_recordset --data DIR [--accounts N] [--repeat N] [--cpu]\n"
            "The folder holds a demo database: torvale-admin demo --size large --data DIR");

    try {
        const QString connStr = ConnectionString::forDataFolder(folder);
        const QString path = ConnectionString::parse(connStr).dataSource();
        if (!QFileInfo(path).isFile())
            die("no database at " + path.toStdString());
        const auto conn = Connection::open(connStr);
        Direct direct(path);
        const Dialect &d = conn->dialect();

        // The demo's own "today": the recall day with the most recalls.
        const QDate day = conn->scalar(QStringLiteral("SELECT recalldate FROM recall GROUP BY recalldate "
                                                      "ORDER BY count(*) DESC, recalldate DESC LIMIT 1"))
                              .toDate();
        // Accounts spread over the whole list, each with a recall that day.
        const QueryResult candidates = conn->query(
            QStringLiteral("SELECT DISTINCT account FROM recall WHERE recalldate = ? ORDER BY account"),
            {day});
        std::vector<qlonglong> accounts;
        const std::size_t total = candidates.rows.size();
        for (int i = 0; i < accountCount && total > 0; ++i) {
            const std::size_t at = std::size_t(i) * total / std::size_t(accountCount);
            const qlonglong account = candidates.rows[at].at(0).toLongLong();
            if (accounts.empty() || accounts.back() != account)
                accounts.push_back(account);
        }
        if (accounts.empty())
            die("the database has no recalls; is it a demo database?");
        const QByteArray dayText = day.toString(Qt::ISODate).toUtf8();

        const QString notesSql =
            QStringLiteral(
                "select Account, %1, Code, Note from Notes where Account = ? order by %1 desc, Code, Note")
                .arg(d.ident(QStringLiteral("Date")));
        const QString recallSql =
            QStringLiteral("select RecallDate, RecallTime, Collector, Account, Status, Task "
                           "from Recall where Account = ? and RecallDate = ?");
        QStringList riskSql;
        for (const char *t : kRiskTables)
            riskSql << QStringLiteral("select * from %1 where AccountNumber = ?").arg(QLatin1String(t));

        Sink sink;
        sqlite3_stmt *listSt = direct.prepare(QLatin1String(kAccountList));
        sqlite3_stmt *notesSt = direct.prepare(notesSql);
        sqlite3_stmt *recallSt = direct.prepare(recallSql);
        std::vector<sqlite3_stmt *> riskSt;
        for (const QString &sql : std::as_const(riskSql))
            riskSt.push_back(direct.prepare(sql));

        auto directRows = [&sink](const std::function<void()> &body) {
            const long long before = sink.rows;
            body();
            return sink.rows - before;
        };
        auto notesDirect = [&] {
            return directRows([&] {
                for (qlonglong a : accounts) {
                    sqlite3_bind_int64(notesSt, 1, a);
                    Direct::readAll(notesSt, sink);
                }
            });
        };
        auto recallDirect = [&] {
            return directRows([&] {
                for (qlonglong a : accounts) {
                    sqlite3_bind_int64(recallSt, 1, a);
                    sqlite3_bind_text(recallSt, 2, dayText.constData(), int(dayText.size()), SQLITE_STATIC);
                    Direct::readAll(recallSt, sink);
                }
            });
        };
        auto riskDirect = [&] {
            return directRows([&] {
                for (qlonglong a : accounts) {
                    for (sqlite3_stmt *st : riskSt) {
                        sqlite3_bind_int64(st, 1, a);
                        Direct::readAll(st, sink);
                    }
                }
            });
        };
        auto perAccount = [&](const QString &sql, LockType lock, const QVariantList &extra,
                              const QString &table) {
            long long rows = 0;
            for (qlonglong a : accounts) {
                QVariantList params{a};
                params += extra;
                RecordSet rs;
                rs.open(conn, sql, params, lock, table);
                rows += rs.recordCount();
            }
            return rows;
        };
        auto notesRs = [&](LockType lock) { return perAccount(notesSql, lock, {}, QStringLiteral("Notes")); };
        auto recallRs = [&] {
            return perAccount(recallSql, LockType::Optimistic, {day}, QStringLiteral("Recall"));
        };
        auto riskRs = [&] {
            long long rows = 0;
            for (int t = 0; t < riskSql.size(); ++t)
                rows += perAccount(riskSql.at(t), LockType::Optimistic, {}, QLatin1String(kRiskTables[t]));
            return rows;
        };

        // The account screen's risk summary: the four tables in one statement.
        auto riskSummary = [&accounts](const std::shared_ptr<Connection> &connection) {
            long long rows = 0;
            for (qlonglong a : accounts) {
                const RiskSummary::Rows r = RiskSummary::load(connection.get(), QString::number(a));
                for (const RiskSummary::Row &row : r)
                    rows += std::any_of(row.begin(), row.end(), [](const QVariant &v) { return !v.isNull(); })
                                ? 1
                                : 0;
            }
            return rows;
        };
        // One move of the account screen: its three lists asked for ahead of
        // time (one round trip to a server), then opened as the screen opens them.
        auto screenMove = [&accounts, &notesSql, &recallSql,
                           &day](const std::shared_ptr<Connection> &connection) {
            long long rows = 0;
            for (qlonglong a : accounts) {
                const QString account = QString::number(a);
                RecordSet::prefetch(*connection, notesSql, {a}, LockType::Optimistic,
                                    QStringLiteral("Notes"));
                RecordSet::prefetch(*connection, recallSql, {a, day}, LockType::Optimistic,
                                    QStringLiteral("Recall"));
                RiskSummary::prefetch(connection.get(), account);
                RecordSet notes, recalls;
                notes.open(connection, notesSql, {a}, LockType::Optimistic, QStringLiteral("Notes"));
                recalls.open(connection, recallSql, {a, day}, LockType::Optimistic, QStringLiteral("Recall"));
                rows += notes.recordCount() + recalls.recordCount();
                for (const RiskSummary::Row &row : RiskSummary::load(connection.get(), account))
                    rows += std::any_of(row.begin(), row.end(), [](const QVariant &v) { return !v.isNull(); })
                                ? 1
                                : 0;
                connection->dropPrefetched();
            }
            return rows;
        };
        const QString n = QString::number(accounts.size());
        const std::vector<Case> cases = {
            {QStringLiteral("account list"),
             [&] { return directRows([&] { Direct::readAll(listSt, sink); }); },
             [&] {
                 RecordSet rs;
                 rs.open(conn, QLatin1String(kAccountList), {}, LockType::Optimistic,
                         QStringLiteral("Account"));
                 return (long long)rs.recordCount();
             }},
            {QStringLiteral("notes, %1 accounts").arg(n), notesDirect,
             [&] { return notesRs(LockType::Optimistic); }},
            {QStringLiteral("recalls, %1 accounts").arg(n), recallDirect, recallRs},
            {QStringLiteral("risk (4 tables), %1 accounts").arg(n), riskDirect, riskRs},
            {QStringLiteral("one account's lists, %1 accounts").arg(n),
             [&] { return notesDirect() + recallDirect() + riskDirect(); },
             [&] { return notesRs(LockType::Optimistic) + recallRs() + riskRs(); }},
            // Where the time goes: the rows as the connection reads them,
            // without a record set around them, and a record set that need
            // not fetch a key.
            {QStringLiteral("account list, Connection::query"),
             [&] { return directRows([&] { Direct::readAll(listSt, sink); }); },
             [&] { return (long long)conn->query(QLatin1String(kAccountList)).rows.size(); }},
            {QStringLiteral("notes, Connection::query"), notesDirect,
             [&] {
                 long long rows = 0;
                 for (qlonglong a : accounts)
                     rows += (long long)conn->query(notesSql, {a}).rows.size();
                 return rows;
             }},
            {QStringLiteral("notes read-only, %1 accounts").arg(n), notesDirect,
             [&] { return notesRs(LockType::ReadOnly); }},
            {QStringLiteral("risk summary (one statement), %1 accounts").arg(n), riskDirect,
             [&] { return riskSummary(conn); }},
            {QStringLiteral("one move as the screen reads, %1 accounts").arg(n),
             [&] { return notesDirect() + recallDirect() + riskDirect(); }, [&] { return screenMove(conn); }},
        };

        std::printf("Database: %s\nRecall day: %s, %zu accounts, median of %d runs, %s\n\n",
                    qPrintable(QDir::toNativeSeparators(path)), dayText.constData(), accounts.size(), repeat,
                    g_cpuTime ? "thread CPU time" : "wall-clock time");
        auto printHead = [](const char *engine) {
            std::printf("%-44s %10s %12s %16s %7s\n", engine, "rows", "direct ms", "record set ms", "ratio");
        };
        auto printResult = [](const Result &r) {
            std::printf("%-44s %10lld %12.2f %16.2f %7.2f\n", qPrintable(r.name), r.rows, r.directMs,
                        r.recordSetMs, r.directMs > 0 ? r.recordSetMs / r.directMs : 0.0);
            std::fflush(stdout);
        };
        printHead("SQLite (direct: the C API)");
        std::vector<Result> sqliteResults;
        for (const Case &c : cases) {
            sqliteResults.push_back(measure(c, repeat));
            printResult(sqliteResults.back());
        }

        // The account list is re-queried after the screen changes it.
        std::unique_ptr<RecordSet> kept;
        auto requeryCase = [&](const std::shared_ptr<Connection> &connection,
                               std::function<long long()> direct) {
            return Case{QStringLiteral("account list requery"), std::move(direct), [&kept, connection] {
                            if (!kept || kept->connection() != connection) {
                                kept = std::make_unique<RecordSet>();
                                kept->open(connection, QLatin1String(kAccountList), {}, LockType::Optimistic,
                                           QStringLiteral("Account"));
                            }
                            kept->requery();
                            return (long long)kept->recordCount();
                        }};
        };
        printResult(measure(
            requeryCase(conn, [&] { return directRows([&] { Direct::readAll(listSt, sink); }); }), repeat));
        kept.reset();

        // What the open account list holds in memory.
        auto listMemory = [&](const std::shared_ptr<Connection> &connection) {
            const long long before = heapInUse();
            RecordSet rs;
            rs.open(connection, QLatin1String(kAccountList), {}, LockType::Optimistic,
                    QStringLiteral("Account"));
            return double(heapInUse() - before) / (1024.0 * 1024.0);
        };
        const double sqliteListMb = listMemory(conn);
        std::printf("%-44s %10.1f MB\n", "account list held in memory", sqliteListMb);

        // The filters and orders of the account list, as each database plans them.
        const AccountListQuery lists[] = {AccountListQuery::collector(QStringLiteral("AB")),
                                          AccountListQuery::zone(QStringLiteral("CENTRAL")),
                                          AccountListQuery::of(AccountListQuery::Kind::Alpha),
                                          AccountListQuery::of(AccountListQuery::Kind::Balance),
                                          AccountListQuery::of(AccountListQuery::Kind::Oldest)};
        std::printf("\nFilters and orders: SQLite's EXPLAIN QUERY PLAN\n");
        for (const AccountListQuery &q : lists) {
            QStringList plan;
            for (const QVariantList &row :
                 conn->query(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql(), q.params()).rows)
                plan << row.value(3).toString();
            std::printf("  %-22s %s\n", qPrintable(q.name()), qPrintable(plan.join(QStringLiteral(" | "))));
        }

        if (!pgConnection.isEmpty()) {
            const auto pg = Connection::open(pgConnection);
            PgDirect pgDirect(pgConnection);
            const std::string pgList = pgDirect.prepare(QLatin1String(kAccountList));
            const std::string pgNotes = pgDirect.prepare(notesSql);
            const std::string pgRecall = pgDirect.prepare(recallSql);
            std::vector<std::string> pgRisk;
            for (const QString &sql : std::as_const(riskSql))
                pgRisk.push_back(pgDirect.prepare(sql));
            const QString oneSql = QStringLiteral("select Company from Account where Account = ?");
            const std::string pgOne = pgDirect.prepare(oneSql);
            auto perAccountPg = [&](const std::string &name, bool withDay) {
                return directRows([&] {
                    for (qlonglong a : accounts) {
                        std::vector<QByteArray> params{QByteArray::number(a)};
                        if (withDay)
                            params.push_back(dayText);
                        pgDirect.readAll(name, params, sink);
                    }
                });
            };
            auto pgNotesDirect = [&] { return perAccountPg(pgNotes, false); };
            auto pgRecallDirect = [&] { return perAccountPg(pgRecall, true); };
            auto pgRiskDirect = [&] {
                long long rows = 0;
                for (const std::string &name : pgRisk)
                    rows += perAccountPg(name, false);
                return rows;
            };
            auto perAccountRs = [&](const QString &sql, const QVariantList &extra, const QString &table) {
                long long rows = 0;
                for (qlonglong a : accounts) {
                    QVariantList params{a};
                    params += extra;
                    RecordSet rs;
                    rs.open(pg, sql, params, LockType::Optimistic, table);
                    rows += rs.recordCount();
                }
                return rows;
            };
            auto pgNotesRs = [&] { return perAccountRs(notesSql, {}, QStringLiteral("Notes")); };
            auto pgRecallRs = [&] { return perAccountRs(recallSql, {day}, QStringLiteral("Recall")); };
            auto pgRiskRs = [&] {
                long long rows = 0;
                for (int t = 0; t < riskSql.size(); ++t)
                    rows += perAccountRs(riskSql.at(t), {}, QLatin1String(kRiskTables[t]));
                return rows;
            };
            const std::vector<Case> pgCases = {
                {QStringLiteral("one statement with a value, %1 accounts").arg(n),
                 [&] { return perAccountPg(pgOne, false); },
                 [&] {
                     long long rows = 0;
                     for (qlonglong a : accounts)
                         rows += (long long)pg->query(oneSql, {a}).rows.size();
                     return rows;
                 }},
                {QStringLiteral("account list"),
                 [&] { return directRows([&] { pgDirect.readAll(pgList, {}, sink); }); },
                 [&] {
                     RecordSet rs;
                     rs.open(pg, QLatin1String(kAccountList), {}, LockType::Optimistic,
                             QStringLiteral("Account"));
                     return (long long)rs.recordCount();
                 }},
                {QStringLiteral("notes, %1 accounts").arg(n), pgNotesDirect, pgNotesRs},
                {QStringLiteral("recalls, %1 accounts").arg(n), pgRecallDirect, pgRecallRs},
                {QStringLiteral("risk (4 tables), %1 accounts").arg(n), pgRiskDirect, pgRiskRs},
                {QStringLiteral("one account's lists, %1 accounts").arg(n),
                 [&] { return pgNotesDirect() + pgRecallDirect() + pgRiskDirect(); },
                 [&] { return pgNotesRs() + pgRecallRs() + pgRiskRs(); }},
                requeryCase(pg, [&] { return directRows([&] { pgDirect.readAll(pgList, {}, sink); }); }),
                {QStringLiteral("risk summary (one statement), %1 accounts").arg(n), pgRiskDirect,
                 [&] { return riskSummary(pg); }},
                {QStringLiteral("one move as the screen reads, %1 accounts").arg(n),
                 [&] { return pgNotesDirect() + pgRecallDirect() + pgRiskDirect(); },
                 [&] { return screenMove(pg); }},
            };
            std::printf("\n");
            printHead("PostgreSQL (direct: libpq)");
            std::vector<Result> pgResults;
            for (const Case &c : pgCases) {
                pgResults.push_back(measure(c, repeat));
                printResult(pgResults.back());
            }
            kept.reset();
            const double pgListMb = listMemory(pg);
            std::printf("%-44s %10.1f MB (SQLite %.1f MB)\n", "account list held in memory", pgListMb,
                        sqliteListMb);
            // One move's loads on the two databases, through record sets both.
            const double sqliteMove = sqliteResults.at(4).recordSetMs, pgMove = pgResults.at(5).recordSetMs;
            std::printf("%-44s %10s %12.2f %16.2f %7.2f\n", "one account's lists, PostgreSQL / SQLite", "",
                        sqliteMove, pgMove, sqliteMove > 0 ? pgMove / sqliteMove : 0.0);
            const double sqliteScreen = sqliteResults.back().recordSetMs,
                         pgScreen = pgResults.back().recordSetMs;
            std::printf("%-44s %10s %12.2f %16.2f %7.2f\n",
                        "one move as the screen reads, PostgreSQL / SQLite", "", sqliteScreen, pgScreen,
                        sqliteScreen > 0 ? pgScreen / sqliteScreen : 0.0);

            std::printf("\nFilters and orders: PostgreSQL's EXPLAIN\n");
            for (const AccountListQuery &q : lists) {
                const QStringList plan = pgDirect.explain(q.sql(), q.params());
                QStringList nodes;
                for (const QString &line : plan) {
                    if (!line.contains(QLatin1String("Cond:")) && !line.contains(QLatin1String("Filter:")))
                        nodes << line.section(QLatin1String("  (cost"), 0, 0)
                                     .remove(QStringLiteral("->"))
                                     .trimmed();
                }
                std::printf("  %-22s %s\n", qPrintable(q.name()),
                            qPrintable(nodes.join(QStringLiteral(" | "))));
            }
            if (!fillSize.isEmpty()) {
                std::printf("\n%-44s %10s %12s %16s %7s\n", "PostgreSQL: the demo fill against COPY", "rows",
                            "COPY s", "fill s", "ratio");
                printFillRow(pgConnection,
                             fillSize == QLatin1String("small") ? DemoSize::small() : DemoSize::large(),
                             fillSize);
            }
        }
        if (!targetsFolder.isEmpty())
            runTargets(targetsFolder, targetAccounts, pgTargets, fillRatio, conn, path, pgConnection, repeat,
                       sink);
        std::printf("\n(checksum %lld %.0f %zu %lld)\n", sink.integers, sink.reals, sink.textBytes,
                    sink.nulls);
    } catch (const DbError &e) {
        die(e.description().toStdString());
    }
    return 0;
}
