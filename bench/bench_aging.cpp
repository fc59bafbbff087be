// How long the aging of one account takes, on SQLite and PostgreSQL.
//
//   torvale-admin demo --size large --data /tmp/torvale-large
//   bench_aging --data /tmp/torvale-large [--pg CONNSTR] [--repeat 5]
//
// Ages the demo account with the most invoice lines: the program's run
// (without its pauses) against the same drops, fifteen set statements and
// marker row issued straight through the engine's C library in one
// transaction, as a ratio (target at most 1.5): both are timed in every
// round, and the median of the rounds' ratios is printed with their spread.
// Then the whole wait of a collector: the run, the one-second pause, the
// window's five quarter-second pauses and its reads of the ten buckets.

// The aging's store is QtCore code; it is built in here so the benchmark
// links the data layer only.
#include "../src/aging/AgingRules.cpp"
#include "../src/aging/AgingStore.cpp"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"

#include "BenchTiming.h"

#include "BenchLibpq.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace torvale;

namespace {

using bench::die;

QByteArray textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate).toUtf8();
    return v.toString().toUtf8();
}

// The statements of one run as the direct paths issue them.
struct Plan
{
    QStringList drops;
    QVector<AgingStatement> statements;
};

Plan planFor(const Dialect &d, qlonglong account, const QDate &today)
{
    Plan p;
    for (const QString &t : AgingRules::invoiceWorkTables() + AgingRules::containerWorkTables())
        p.drops << d.dropTableIfExists(t);
    p.statements = AgingRun::setStatements(d, account, today);
    return p;
}

sqlite3 *sqliteOpen(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        die("sqlite: cannot open " + path.toStdString());
    sqlite3_busy_timeout(db, 15000);
    // The same durability as the program's connections.
    if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        die(std::string("sqlite: ") + sqlite3_errmsg(db));
    return db;
}

// The run's steps after its transaction has begun, each in a savepoint of
// its own when asked, then the marker, then the commit.
template <typename Run>
void replay(const Run &run, const Plan &plan, qlonglong account, const QDate &today, bool savepoints)
{
    const auto step = [&](const QString &sql, const QVariantList &params) {
        if (savepoints)
            run(QStringLiteral("SAVEPOINT step"), {});
        run(sql, params);
        if (savepoints)
            run(QStringLiteral("RELEASE SAVEPOINT step"), {});
    };
    for (const QString &drop : plan.drops)
        step(drop, {});
    for (const AgingStatement &s : plan.statements)
        step(s.sql, s.params);
    run(QStringLiteral("DELETE FROM AgeMarker"), {});
    run(QStringLiteral("INSERT INTO AgeMarker (Account, RunNumber, AgedOn) VALUES (?, ?, ?)"),
        {account, 1, today});
    run(QStringLiteral("COMMIT"), {});
}

void sqliteDirect(sqlite3 *db, const Plan &plan, qlonglong account, const QDate &today, bool savepoints)
{
    const auto run = [db](const QString &sql, const QVariantList &params) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            die(std::string("sqlite: ") + sqlite3_errmsg(db));
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params.at(i);
            if (v.isNull())
                sqlite3_bind_null(st, i + 1);
            else if (v.typeId() == QMetaType::QDate)
                sqlite3_bind_text(st, i + 1, textOf(v).constData(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            die(std::string("sqlite: ") + sqlite3_errmsg(db));
        sqlite3_finalize(st);
    };
    run(QStringLiteral("BEGIN IMMEDIATE"), {});
    replay(run, plan, account, today, savepoints);
}

PGconn *pgOpen(const QString &connectionString)
{
    PGconn *conn = bench::connectLibpq(connectionString);
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    return conn;
}

void pgDirect(PGconn *conn, const Plan &plan, qlonglong account, const QDate &today, bool savepoints)
{
    const auto run = [conn](const QString &sql, const QVariantList &params) {
        const QByteArray text = bench::numberedMarks(sql);
        std::vector<QByteArray> held;
        std::vector<const char *> ptrs;
        for (const QVariant &v : params)
            held.push_back(textOf(v));
        for (const QByteArray &h : held)
            ptrs.push_back(h.constData());
        PGresult *r =
            PQexecParams(conn, text.constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        PQclear(r);
    };
    run(QStringLiteral("BEGIN"), {});
    run(QStringLiteral("LOCK TABLE agemarker IN SHARE ROW EXCLUSIVE MODE"), {});
    replay(run, plan, account, today, savepoints);
}

void measure(const char *engine, const QString &connectionString, int repeat)
{
    const auto conn = Connection::open(connectionString);
    const QueryResult top = conn->query(QStringLiteral(
        "SELECT Account, count(*) FROM Invoice GROUP BY Account ORDER BY count(*) DESC, Account LIMIT 1"));
    if (top.rows.empty())
        die("no invoices in the database");
    const qlonglong account = top.rows.front().at(0).toLongLong();
    const QDate today =
        conn->scalar(QStringLiteral("SELECT MAX(InvoiceDate) FROM Invoice")).toDate().addDays(1);
    const Plan plan = planFor(conn->dialect(), account, today);

    // The C library's connection is opened once, as the program's is. The
    // direct statements run without savepoints; the second direct figure
    // wraps each in a savepoint of its own, in round trips of their own.
    // The three are timed in turn in every round (in a rotating order), so a
    // change of the machine's load touches them alike; the ratios are taken
    // round by round.
    sqlite3 *db = nullptr;
    PGconn *pg = nullptr;
    if (conn->provider() == Provider::Sqlite)
        db = sqliteOpen(ConnectionString::parse(connectionString).dataSource());
    else
        pg = pgOpen(connectionString);
    const auto directRun = [&](bool savepoints) {
        if (db)
            sqliteDirect(db, plan, account, today, savepoints);
        else
            pgDirect(pg, plan, account, today, savepoints);
    };
    const std::function<void()> work[3] = {[&] { AgingRun(*conn).run(account, today); },
                                           [&] { directRun(false); }, [&] { directRun(true); }};
    // One round of each first, untimed: caches and prepared statements.
    for (const auto &w : work)
        w();
    std::vector<double> times[3];
    std::vector<double> ratio, ratioSavepoints;
    for (int round = 0; round < repeat; ++round) {
        double t[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const int which = (round + i) % 3;
            t[which] = bench::millisecondsOf(work[which]);
        }
        for (int i = 0; i < 3; ++i)
            times[i].push_back(t[i]);
        ratio.push_back(t[0] / t[1]);
        ratioSavepoints.push_back(t[0] / t[2]);
    }
    if (db)
        sqlite3_close(db);
    if (pg)
        PQfinish(pg);
    const double program = bench::median(times[0]);
    const double direct = bench::median(times[1]);
    const double directSavepoints = bench::median(times[2]);
    AgingRun(*conn).run(account, today);
    std::vector<double> windowTimes;
    for (int round = 0; round < repeat; ++round)
        windowTimes.push_back(bench::millisecondsOf([&] {
            const auto own = Connection::open(connectionString);
            loadAgingGrids(*own, account);
        }));
    const double window = bench::median(windowTimes);
    std::printf("%s: account %lld with %lld invoice lines\n", engine, account,
                top.rows.front().at(1).toLongLong());
    std::printf("  aging run   program %8.1f ms   direct %8.1f ms   (medians of %d rounds)\n", program,
                direct, repeat);
    std::printf("  ratio program / direct: median %.2f, spread %.2f to %.2f (target at most 1.5)\n",
                bench::median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
    std::printf("  direct with a savepoint per statement %8.1f ms   ratio median %.2f, spread %.2f to %.2f\n",
                directSavepoints, bench::median(ratioSavepoints),
                *std::min_element(ratioSavepoints.begin(), ratioSavepoints.end()),
                *std::max_element(ratioSavepoints.begin(), ratioSavepoints.end()));
    std::printf("  window: a connection of its own and the ten buckets %.1f ms\n", window);
    std::printf("  a collector waits %.2f s in all: run, 1 s pause, 5 x 0.25 s pauses, reads\n",
                (program + 1000.0 + 1250.0 + window) / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString folder, pg;
    int repeat = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--data") && hasValue)
            folder = args[++i];
        else if (args[i] == QLatin1String("--pg") && hasValue)
            pg = args[++i];
        else if (args[i] == QLatin1String("--repeat") && hasValue)
            repeat = std::max(1, args[++i].toInt());
        else
            die("usage: bench_aging --data DIR [--pg CONNSTR] [--repeat N]");
    }
    if (folder.isEmpty() && pg.isEmpty())
        die("usage: bench_aging --data DIR [--pg CONNSTR] [--repeat N]");
    try {
        if (!folder.isEmpty()) {
            const QString connStr = ConnectionString::forDataFolder(folder);
            if (!QFileInfo(ConnectionString::parse(connStr).dataSource()).isFile())
                die("no database in " + folder.toStdString());
            measure("SQLite", connStr, repeat);
        }
        if (!pg.isEmpty())
            measure("PostgreSQL", pg, repeat);
    } catch (const DbError &e) {
        die(e.description().toStdString());
    }
    return 0;
}
