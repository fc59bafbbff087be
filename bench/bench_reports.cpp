// What the account reports cost over reading the same rows straight from SQLite.
//
//   torvale-admin demo --size large --data /tmp/torvale-large
//   bench_reports --data /tmp/torvale-large [--repeat 7]
//
// Each case runs a report's statement for the busiest collector (or the
// accounts with the most payments) twice: once through SQLite's C API
// (prepare, bind, step, every column read, the amount column summed as
// whole cents), once into a RecordSet with the exact total the window shows.
// It prints the median of the repeats and their ratio.

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/RecordSet.h"
#include "reports/ReportStore.h"

#include <QCoreApplication>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace torvale;

namespace {

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

double timed(int repeat, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const double start = nowMs();
        work();
        times.push_back(nowMs() - start);
    }
    return median(times);
}

// Whole cents of a stored decimal text ("123.4" -> 12340), as a C reader would.
long long cents(const unsigned char *text)
{
    if (!text)
        return 0;
    const std::string s(reinterpret_cast<const char *>(text));
    const auto dot = s.find('.');
    long long whole = std::stoll(s.substr(0, dot));
    long long frac = 0;
    if (dot != std::string::npos) {
        std::string f = s.substr(dot + 1) + "00";
        frac = std::stoll(f.substr(0, 2));
    }
    return s.front() == '-' ? whole * 100 - frac : whole * 100 + frac;
}

// Runs `sql` with one text or integer parameter through the C API, reading
// every column; returns the sum in cents of column `amountColumn`.
long long viaC(sqlite3 *db, const std::string &sql, const QVariant &param, int amountColumn, int *rows)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    if (param.typeId() == QMetaType::QString)
        sqlite3_bind_text(stmt, 1, param.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_int64(stmt, 1, param.toLongLong());
    long long sum = 0;
    *rows = 0;
    std::string keep;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++*rows;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char *text = sqlite3_column_text(stmt, c);
            if (text)
                keep.assign(reinterpret_cast<const char *>(text));
            if (c == amountColumn)
                sum += cents(text);
        }
    }
    sqlite3_finalize(stmt);
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString data;
    int repeat = 7;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data"))
            data = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--repeat"))
            repeat = std::max(1, args.at(i + 1).toInt());
    }
    if (data.isEmpty()) {
        std::fprintf(stderr, "usage: bench_reports --data FOLDER [--repeat N]\n");
        return 2;
    }
    try {
        const QString cs = ConnectionString::forDataFolder(data);
        const auto conn = Connection::open(cs);
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(ConnectionString::parse(cs).dataSource().toUtf8().constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("Cannot open the database through the C API"));

        const QString collector =
            conn->scalar(QStringLiteral("select colid from CONTACT1 group by colid order by count(*) desc"))
                .toString();
        const qlonglong account =
            conn->scalar(QStringLiteral("select Account from Paid group by Account order by count(*) desc"))
                .toLongLong();

        struct Case
        {
            const char *name;
            QString sql;
            QVariant param;
            QString amount;
            int amountColumn;
            QString table;
        };
        const Dialect &d = conn->dialect();
        const Case cases[] = {
            {"debtor report", ReportStore::collectorReportSql(d, ReportStore::CollectorReport::Debtor),
             collector, QStringLiteral("Balance"), 5, QStringLiteral("CONTACT1")},
            {"balance report", ReportStore::collectorReportSql(d, ReportStore::CollectorReport::Balance),
             collector, QStringLiteral("Balance"), 5, QStringLiteral("CONTACT1")},
            {"last worked", ReportStore::lastWorkedSql(d), collector, QStringLiteral("Placed Amnt"), 2,
             QStringLiteral("CONTACT1")},
            {"payments", ReportStore::paymentsSql(), account, QStringLiteral("CustomerPaymentAmount"), 3,
             QStringLiteral("Paid")},
        };
        std::printf("%-16s %8s %12s %12s %8s  %s\n", "case", "rows", "C API ms", "program ms", "ratio",
                    "totals");
        for (const Case &k : cases) {
            int rows = 0;
            long long cSum = 0;
            const double cMs =
                timed(repeat, [&] { cSum = viaC(db, k.sql.toStdString(), k.param, k.amountColumn, &rows); });
            std::optional<Money> total;
            const double pMs = timed(repeat, [&] {
                RecordSet rs;
                rs.open(conn, k.sql, {k.param}, LockType::Optimistic, k.table);
                total = ReportStore::columnTotal(rs, k.amount);
            });
            const bool same = (total ? total->cents() : 0) == cSum;
            std::printf("%-16s %8d %12.2f %12.2f %8.2f  %s\n", k.name, rows, cMs, pMs,
                        cMs > 0 ? pMs / cMs : 0.0, same ? "equal" : "DIFFER");
        }
        sqlite3_close(db);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
