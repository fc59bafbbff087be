// How long My Recalls takes to read a collector's day, on SQLite and
// PostgreSQL.
//
//   torvale-admin demo --size large --data /tmp/torvale-large
//   bench_myrecalls --data /tmp/torvale-large [--pg CONNSTR] [--today YYYY-MM-DD] [--repeat 31]
//
// Picks the collector with the most open recalls due by the demo's day (the
// day given, or the latest day with open recalls from the demo's "today"
// pattern: the day most open recalls fall on) and reads the list of My
// Recalls as the program does (the store's one statement, its rows made
// into the list's values), against the same statement issued straight
// through the engine's C library with its rows read as text, as a ratio
// (target at most 1.5): both are timed in every round, the median of the
// rounds' ratios is printed with their spread. The engine's plan of the
// statement is printed first: a search of the index on collector, status
// and day, not a scan of the table.

#include "accounts/CollectorDay.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"

#include "BenchLibpq.h"
#include "BenchTiming.h"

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

// What the direct paths read, kept so the reading is not optimised away.
volatile std::size_t sink = 0;

QByteArray textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate).toUtf8();
    return v.toString().toUtf8();
}

// The statement through SQLite's C library: prepared once, as the program
// keeps its plans; every round binds, steps through the rows and reads each
// column.
qsizetype sqliteDirect(sqlite3 *db, sqlite3_stmt *st, const QVariantList &values)
{
    sqlite3_reset(st);
    std::vector<QByteArray> texts;
    for (int i = 0; i < values.size(); ++i) {
        texts.push_back(textOf(values.at(i)));
        sqlite3_bind_text(st, i + 1, texts.back().constData(), -1, SQLITE_TRANSIENT);
    }
    qsizetype rows = 0;
    int rc = SQLITE_ROW;
    std::size_t bytes = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const unsigned char *t = sqlite3_column_text(st, c);
            bytes += t ? std::size_t(sqlite3_column_bytes(st, c)) : 0;
        }
    }
    if (rc != SQLITE_DONE)
        die(std::string("sqlite: ") + sqlite3_errmsg(db));
    sink += bytes;
    return rows;
}

qsizetype pgDirect(PGconn *pg, const QByteArray &sql, const QVariantList &values)
{
    std::vector<QByteArray> texts;
    std::vector<const char *> ptrs;
    for (const QVariant &v : values)
        texts.push_back(textOf(v));
    for (const QByteArray &t : texts)
        ptrs.push_back(t.constData());
    PGresult *r =
        PQexecParams(pg, sql.constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        die(std::string("libpq: ") + PQresultErrorMessage(r));
    const int rows = PQntuples(r);
    std::size_t bytes = 0;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < PQnfields(r); ++c)
            bytes += std::size_t(PQgetlength(r, row, c)) + (PQgetvalue(r, row, c) ? 0 : 1);
    PQclear(r);
    sink += bytes;
    return rows;
}

void printPlan(Connection &conn, const QVariantList &values)
{
    const bool sqlite = conn.provider() == Provider::Sqlite;
    const QueryResult plan =
        conn.query((sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) +
                       CollectorRecalls::dayListSql(),
                   values);
    std::printf("  plan:\n");
    for (const QVariantList &row : plan.rows)
        std::printf("    %s\n", qPrintable(row.last().toString()));
}

void measure(const char *engine, const QString &connectionString, QDate today, int repeat)
{
    const auto conn = Connection::open(connectionString);
    if (!today.isValid())
        today = conn->scalar(QStringLiteral("SELECT RecallDate FROM Recall WHERE Status = 'open' GROUP BY "
                                            "RecallDate ORDER BY count(*) DESC, RecallDate DESC LIMIT 1"))
                    .toDate();
    const QueryResult top = conn->query(
        QStringLiteral("SELECT Collector, count(*) FROM Recall WHERE Status = 'open' AND RecallDate <= ? "
                       "GROUP BY Collector ORDER BY count(*) DESC, Collector LIMIT 1"),
        {today});
    if (top.rows.empty())
        die("no open recalls in the database");
    const QString collector = top.rows.front().at(0).toString();
    const QVariantList values = CollectorRecalls::dayListValues(collector, today, today);
    const qlonglong total = conn->scalar(QStringLiteral("SELECT count(*) FROM Recall")).toLongLong();

    std::printf("%s: collector %s, day %s, %lld recalls in the table\n", engine, qPrintable(collector),
                qPrintable(today.toString(Qt::ISODate)), total);
    printPlan(*conn, values);

    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    PGconn *pg = nullptr;
    const QByteArray sqliteSql = CollectorRecalls::dayListSql().toUtf8();
    const QByteArray pgSql = bench::numberedMarks(CollectorRecalls::dayListSql());
    if (conn->provider() == Provider::Sqlite) {
        const QString path = ConnectionString::parse(connectionString).dataSource();
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            die(std::string("sqlite: ") + sqlite3_errmsg(db));
        if (sqlite3_prepare_v2(db, sqliteSql.constData(), -1, &st, nullptr) != SQLITE_OK)
            die(std::string("sqlite: ") + sqlite3_errmsg(db));
    } else {
        pg = bench::connectLibpq(connectionString);
    }
    qsizetype listed = 0;
    qsizetype directRows = 0;
    // Each timing covers a batch of readings: one takes a fraction of a
    // millisecond, too short to time alone.
    const int batch = 20;
    const std::function<void()> work[2] = {
        [&] {
            for (int i = 0; i < batch; ++i)
                listed = CollectorRecalls::dayList(*conn, collector, today, today).size();
        },
        [&] {
            for (int i = 0; i < batch; ++i)
                directRows = db ? sqliteDirect(db, st, values) : pgDirect(pg, pgSql, values);
        }};
    for (const auto &w : work) // once untimed: caches and plans
        w();
    std::vector<double> times[2];
    std::vector<double> ratio;
    for (int round = 0; round < repeat; ++round) {
        double t[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const int which = (round + i) % 2;
            t[which] = bench::millisecondsOf(work[which]);
        }
        times[0].push_back(t[0]);
        times[1].push_back(t[1]);
        ratio.push_back(t[0] / t[1]);
    }
    if (st)
        sqlite3_finalize(st);
    if (db)
        sqlite3_close(db);
    if (pg)
        PQfinish(pg);
    if (listed != directRows)
        die("the program and the C library read different numbers of rows");
    std::printf("  %lld recalls listed (today's and overdue)\n", qlonglong(listed));
    std::printf(
        "  My Recalls   program %7.3f ms   direct %7.3f ms   (one reading; medians of %d rounds of %d)\n",
        bench::median(times[0]) / batch, bench::median(times[1]) / batch, repeat, batch);
    std::printf("  ratio program / direct: median %.2f, spread %.2f to %.2f (target at most 1.5)\n",
                bench::median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString folder, pg;
    QDate today;
    int repeat = 31;
    const char usage[] = "usage: bench_myrecalls --data DIR [--pg CONNSTR] [--today YYYY-MM-DD] [--repeat N]";
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--data") && hasValue)
            folder = args[++i];
        else if (args[i] == QLatin1String("--pg") && hasValue)
            pg = args[++i];
        else if (args[i] == QLatin1String("--today") && hasValue)
            today = QDate::fromString(args[++i], Qt::ISODate);
        else if (args[i] == QLatin1String("--repeat") && hasValue)
            repeat = std::max(1, args[++i].toInt());
        else
            die(usage);
    }
    if (folder.isEmpty() && pg.isEmpty())
        die(usage);
    try {
        if (!folder.isEmpty()) {
            const QString connStr = ConnectionString::forDataFolder(folder);
            if (!QFileInfo(ConnectionString::parse(connStr).dataSource()).isFile())
                die("no database in " + folder.toStdString());
            measure("SQLite", connStr, today, repeat);
        }
        if (!pg.isEmpty())
            measure("PostgreSQL", pg, today, repeat);
    } catch (const DbError &e) {
        die(e.description().toStdString());
    }
    return 0;
}
