// What the portfolio aging costs over its grouped statement run straight
// through the engine's C library, on SQLite and PostgreSQL.
//
//   torvale-admin demo --size large --data /tmp/torvale-large
//   bench_portfolio --data /tmp/torvale-large [--pg CONNSTR] [--as-of YYYY-MM-DD] [--repeat 5]
//
// For each grouping (collector, account, portfolio) and two days (the day
// given, default today, and a year before it) it times the program's read
// (PortfolioAging::read: the statement on a Connection, the rows made into
// exact figures) and the same statement with the same values prepared,
// bound and stepped through sqlite3 / libpq with every column read. Both
// run in every round; the median of the rounds' ratios is printed (target
// at most 1.5).
//
// Then the spreadsheet of the account grouping as of the day (on the first
// engine's rows): the program's export (the report of the rows written by
// ReportSpreadsheet::write) against libxlsxwriter writing the same cells
// directly (title, headings, frozen and filtered, each row's account, open
// lines and six amounts as numbers, the total row), both in constant-memory
// mode (target at most 2).

#include "aging/PortfolioAging.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/platform/Clock.h"
#include "ui/ReportSpreadsheet.h"

#include "BenchLibpq.h"
#include "BenchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace torvale;
using PortfolioAging::Grouping;

namespace {

using bench::die;

// Parameters go to both engines as text: a QDate becomes YYYY-MM-DD, anything else QVariant's own
// text.
QByteArray textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate).toUtf8();
    return v.toString().toUtf8();
}

// The statement through sqlite3: every column of every row read.
long long sqliteDirect(sqlite3 *db, const PortfolioAging::Statement &st)
{
    // Prepared, stepped and finalized on every call, so each timed direct run includes preparing.
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, st.sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        die(std::string("sqlite: ") + sqlite3_errmsg(db));
    for (int i = 0; i < st.params.size(); ++i)
        sqlite3_bind_text(stmt, i + 1, textOf(st.params.at(i)).constData(), -1, SQLITE_TRANSIENT);
    long long sum = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // Column 0 is read as text and columns 1 to 6 as whole numbers, so the statement must
        // return at least seven columns.
        sum +=
            static_cast<long long>(std::strlen(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        for (int c = 1; c < 7; ++c)
            sum += sqlite3_column_int64(stmt, c);
    }
    if (rc != SQLITE_DONE)
        die(std::string("sqlite: ") + sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return sum;
}

// The statement through libpq, prepared once per text as the program does.
long long pgDirect(PGconn *conn, const PortfolioAging::Statement &st, const QByteArray &name)
{
    // Static, so it lasts for the whole run: a name is prepared only on its first call and later
    // calls go straight to execution.
    static std::vector<QByteArray> prepared;
    if (std::find(prepared.begin(), prepared.end(), name) == prepared.end()) {
        PGresult *r = PQprepare(conn, name.constData(), bench::numberedMarks(st.sql).constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            die(std::string("libpq: ") + PQerrorMessage(conn));
        PQclear(r);
        prepared.push_back(name);
    }
    // held keeps the parameter bytes alive while values points into them during PQexecPrepared.
    std::vector<QByteArray> held;
    std::vector<const char *> values;
    for (const QVariant &v : st.params)
        held.push_back(textOf(v));
    for (const QByteArray &b : held)
        values.push_back(b.constData());
    PGresult *r =
        PQexecPrepared(conn, name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
    // Only TUPLES_OK is accepted, since the aging statement returns rows.
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        die(std::string("libpq: ") + PQerrorMessage(conn));
    long long sum = 0;
    for (int row = 0; row < PQntuples(r); ++row)
        for (int c = 0; c < PQnfields(r); ++c)
            sum += PQgetlength(r, row, c) + (PQgetvalue(r, row, c)[0] == '1');
    PQclear(r);
    return sum;
}

// The account grouping's cells written straight through libxlsxwriter:
// what the export writes, without the report between.
void xlsxDirect(const QString &path, const QString &title, const QVector<PortfolioAging::Row> &rows)
{
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes rows out as it goes, so cells must come top to
    // bottom; this function writes them in row order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        die("libxlsxwriter: cannot create the workbook");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    format_set_font_size(bold, 14);
    lxw_format *heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_bottom(heading, LXW_BORDER_THIN);
    lxw_format *amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.00");
    lxw_format *totalAmount = workbook_add_format(book);
    format_set_bold(totalAmount);
    format_set_top(totalAmount, LXW_BORDER_THIN);
    format_set_num_format(totalAmount, "#,##0.00");
    lxw_format *totalText = workbook_add_format(book);
    format_set_bold(totalText);
    format_set_top(totalText, LXW_BORDER_THIN);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Portfolio aging");
    // Layout: title in row 0, "Printed" in row 1, row 2 blank, headings in row 3, data from row 4.
    const lxw_row_t first = 4;
    // Rows 0 to 3 stay in view while scrolling.
    worksheet_freeze_panes(sheet, first, 0);
    // Example: 3 rows fill rows 4 to 6, so the filter spans rows 3 to 6 and columns 0 to 7; with
    // no rows it covers the heading row only.
    worksheet_autofilter(sheet, 3, 0, lxw_row_t(first + rows.size() - 1), 7);
    worksheet_write_string(sheet, 0, 0, title.toUtf8().constData(), bold);
    worksheet_write_string(sheet, 1, 0, "Printed", nullptr);
    const char *titles[] = {"Account", "Open lines", "0-30", "31-60", "61-90", "91-120", "121+", "Total"};
    for (lxw_col_t c = 0; c < 8; ++c)
        worksheet_write_string(sheet, 3, c, titles[c], heading);
    // Example: 12345 cents is written as 123.45.
    auto dollars = [](Money m) { return double(m.cents()) / 100.0; };
    lxw_row_t r = first;
    for (const PortfolioAging::Row &row : rows) {
        worksheet_write_string(sheet, r, 0, row.group.toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, r, 1, double(row.openLines), nullptr);
        // The five buckets go to columns 2 to 6 and the row total to column 7.
        for (lxw_col_t b = 0; b < 5; ++b)
            worksheet_write_number(sheet, r, lxw_col_t(2 + b), dollars(row.buckets[b]), amount);
        worksheet_write_number(sheet, r, 7, dollars(row.total()), amount);
        ++r;
    }
    // The total row goes directly below the last data row.
    const PortfolioAging::Row total = PortfolioAging::totalOf(rows);
    worksheet_write_string(sheet, r, 0, "Total", totalText);
    worksheet_write_number(sheet, r, 1, double(total.openLines), totalText);
    for (lxw_col_t b = 0; b < 5; ++b)
        worksheet_write_number(sheet, r, lxw_col_t(2 + b), dollars(total.buckets[b]), totalAmount);
    worksheet_write_number(sheet, r, 7, dollars(total.total()), totalAmount);
    for (lxw_col_t c = 0; c < 8; ++c)
        worksheet_set_column(sheet, c, c, 14, nullptr);
    // The workbook is written when it is closed; a failure stops the run.
    if (workbook_close(book) != LXW_NO_ERROR)
        die("libxlsxwriter: cannot write the workbook");
}

// The name is only for printing; the connection string opens both the program's Connection and the
// direct handle.
struct Engine
{
    QString name;
    QString connectionString;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString data;
    QString pg;
    QDate asOf = SystemClock().today();
    int repeat = 5;
    const QStringList args = QCoreApplication::arguments();
    // Arguments are read in pairs: an unknown flag is skipped with its value, and an unpaired last
    // argument is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--data"))
            data = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--pg"))
            pg = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--as-of"))
            asOf = QDate::fromString(args.at(i + 1), Qt::ISODate);
        else if (args.at(i) == QLatin1String("--repeat"))
            repeat = std::max(1, args.at(i + 1).toInt());
    }
    // An --as-of that is not an ISO date leaves asOf invalid and prints the usage.
    if ((data.isEmpty() && pg.isEmpty()) || !asOf.isValid())
        die("usage: bench_portfolio --data DIR [--pg CONNSTR] [--as-of YYYY-MM-DD] [--repeat N]");
    std::vector<Engine> engines;
    if (!data.isEmpty()) {
        // SQLite goes first, so the spreadsheet reads from it whenever --data is given.
        engines.push_back({QStringLiteral("SQLite"), ConnectionString::forDataFolder(data)});
    }
    if (!pg.isEmpty())
        engines.push_back({QStringLiteral("PostgreSQL"), pg});

    std::printf("%-11s %-10s %-10s %6s %10s %10s %7s\n", "engine", "as of", "grouping", "rows", "direct ms",
                "program ms", "ratio");
    for (const Engine &engine : engines) {
        std::shared_ptr<Connection> connection;
        try {
            connection = Connection::open(engine.connectionString);
        } catch (const DbError &e) {
            die(e.description().toStdString());
        }
        sqlite3 *db = nullptr;
        PGconn *conn = nullptr;
        // The program's dialect chooses the direct library; SQLite opens read-only because the
        // aging statements only read.
        if (connection->dialect().isSqlite()) {
            const QString file = ConnectionString::parse(engine.connectionString).dataSource();
            if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                die("sqlite: cannot open " + file.toStdString());
        } else {
            conn = bench::connectLibpq(engine.connectionString);
        }
        // Each grouping is timed as of the day and as of one year earlier.
        for (const QDate &day : {asOf, asOf.addYears(-1)}) {
            for (Grouping by : {Grouping::Collector, Grouping::Account, Grouping::Portfolio}) {
                PortfolioAging::Query q;
                q.asOf = day;
                q.by = by;
                const PortfolioAging::Statement st = PortfolioAging::statementFor(connection->dialect(), q);
                // The name depends only on the grouping, so both days run whichever text was
                // prepared first for that grouping.
                const QByteArray name = "bench_" + PortfolioAging::groupingWord(by).toUtf8();
                std::vector<double> direct, program, ratios;
                int rows = 0;
                // Runs repeat + 1 rounds; round 0 is not kept. Example: repeat 5 runs 6 rounds and
                // keeps 5.
                for (int round = 0; round <= repeat; ++round) {
                    // Each round runs the direct read first and then the program's read.
                    const double d = bench::millisecondsOf([&] {
                        if (db)
                            sqliteDirect(db, st);
                        else
                            pgDirect(conn, st, name);
                    });
                    const double p = bench::millisecondsOf(
                        [&] { rows = int(PortfolioAging::read(*connection, q).size()); });
                    if (round == 0)
                        continue; // warms the caches and prepares the statements
                    direct.push_back(d);
                    program.push_back(p);
                    // Each round's own ratio is kept, and the median of these ratios is printed
                    // rather than the ratio of the medians.
                    ratios.push_back(p / d);
                }
                std::printf("%-11s %-10s %-10s %6d %10.1f %10.1f %7.2f\n", qPrintable(engine.name),
                            qPrintable(day.toString(Qt::ISODate)),
                            qPrintable(PortfolioAging::groupingWord(by)), rows, bench::median(direct),
                            bench::median(program), bench::median(ratios));
                // Flushed so each line appears as soon as its grouping finishes.
                std::fflush(stdout);
            }
        }
        if (db)
            sqlite3_close(db);
        if (conn)
            PQfinish(conn);
    }

    // The spreadsheet of the account grouping, from the first engine's rows.
    PortfolioAging::Query accounts;
    accounts.asOf = asOf;
    accounts.by = Grouping::Account;
    QVector<PortfolioAging::Row> rows;
    try {
        // Read once and untimed, from SQLite if --data was given, else from PostgreSQL.
        rows = PortfolioAging::read(*Connection::open(engines.front().connectionString), accounts);
    } catch (const DbError &e) {
        die(e.description().toStdString());
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        die("cannot make a temporary folder");
    // Both files sit in one temporary folder and are overwritten in each round; the folder is
    // removed on exit.
    const QString programPath = folder.filePath(QStringLiteral("program.xlsx"));
    const QString directPath = folder.filePath(QStringLiteral("direct.xlsx"));
    std::vector<double> direct, program, ratios;
    for (int round = 0; round <= repeat; ++round) {
        const double d = bench::millisecondsOf([&] {
            xlsxDirect(directPath,
                       QStringLiteral("Portfolio aging as of %1 by account").arg(asOf.toString(Qt::ISODate)),
                       rows);
        });
        // The program side also builds the report document each round, so its time includes that
        // step.
        const double p = bench::millisecondsOf([&] {
            ReportDocument doc = PortfolioAging::reportFor(accounts, rows, false);
            doc.printedAt = QDateTime::currentDateTime();
            QString error;
            if (!ReportSpreadsheet::write(doc, programPath, &error))
                die(error.toStdString());
        });
        if (round == 0)
            continue;
        direct.push_back(d);
        program.push_back(p);
        ratios.push_back(p / d);
    }
    std::printf("\n%-22s %8s %10s %10s %7s %12s %12s\n", "spreadsheet", "rows", "direct ms", "program ms",
                "ratio", "direct bytes", "program bytes");
    // The byte counts are those of the files written in the last round.
    std::printf("%-22s %8d %10.1f %10.1f %7.2f %12lld %12lld\n", "account grouping .xlsx", int(rows.size()),
                bench::median(direct), bench::median(program), bench::median(ratios),
                QFileInfo(directPath).size(), QFileInfo(programPath).size());
    return 0;
}
