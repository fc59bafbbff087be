// Loading a million invoice lines from CSV with torvale-admin's loader,
// beside the engines' own bulk loads of the same file into the same table:
// the sqlite3 shell's .import on SQLite and COPY ... FROM STDIN (csv) on
// PostgreSQL. Prints each time and the ratio (target: at most 2).
//
//   bench_load [--rows 1000000] [--repeat 2] [--pg CONNSTR] [--keep DIR]
//
// The file has the first nine columns of Invoice in table order (what
// .import fills by position; the rest stay empty on both sides), ISO dates,
// amounts with cents and a few quoted names holding commas.

#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/Schema.h"
#include "load/CsvLoad.h"

#include "BenchLibpq.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace torvale;

namespace {

// Prefixes the message with the program's name, then exits with status 1.
[[noreturn]] void die(const std::string &message)
{
    std::fprintf(stderr, "bench_load: %s\n", message.c_str());
    std::exit(1);
}

// Serves both as the CSV's header line and, lowercased, as the column list of COPY. Keeping one
// text for both keeps the two loads on the same nine columns.
const char kColumns[] = "Account,InvoiceNumber,InvoiceDate,ItemSerialNumber,ItemNumber,CustomerName,"
                        "origincity,ShipmentDestination,"
                        "TotalCharge";

// Each row is built only from its index `i`, so every run writes the same file. Tracing i = 1:
// account 100001, invoice 700000, the start day plus one, serial 40000001, item 176, the quoted
// "O'Neil Freight, Inc.", origin EWR, destination ATL, and a charge of (7919 + 100) cents, written
// as 80.19.
void writeFile(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        die("cannot write " + path.toStdString());
    // The quote marks are written into the file, so a CSV reader takes the names holding commas as
    // one field each.
    static const char *const names[] = {
        "Baltic Movers",          "\"O'Neil Freight, Inc.\"", "Lakeside Imports",    "Harbor & Sons",
        "\"Kerr, Park and Lee\"", "Northwind Air Cargo",      "Great Plains Freight"};
    static const char *const cities[] = {"ORD", "EWR", "MSP", "LAX", "ATL", "DFW", "SEA"};
    QByteArray chunk;
    // The rows are gathered in a buffer of about one MiB and written out in blocks, so memory
    // stays bounded whatever the row count.
    chunk.reserve(1 << 20);
    chunk += kColumns;
    // The header line and every row end in CRLF.
    chunk += "\r\n";
    const QDate start(2026, 1, 1);
    for (int i = 0; i < rows; ++i) {
        const int cents = (i * 7919) % 500000 + 100;
        // The account repeats every 100000 rows, four rows in a row share one invoice number, and
        // the dates cycle over 330 days from the start day.
        chunk += QByteArray::number(100000 + i % 100000) + ',' + QByteArray::number(700000 + i / 4) + ',' +
                 start.addDays(i % 330).toString(Qt::ISODate).toLatin1() + ',' +
                 QByteArray::number(40000000 + i) + ",176," + names[i % 7] + ',' + cities[i % 7] + ',' +
                 cities[(i + 3) % 7] + ',' + QByteArray::number(cents / 100) + '.' +
                 QByteArray::number(cents % 100).rightJustified(2, '0') + "\r\n";
        // The buffer is flushed once it comes within 256 bytes of one MiB.
        if (chunk.size() > (1 << 20) - 256) {
            file.write(chunk);
            chunk.clear();
        }
    }
    // The last, partial block is written here. Only the flush's result is checked.
    file.write(chunk);
    if (!file.flush())
        die("cannot write " + path.toStdString());
}

// Turns the timer's nanoseconds into milliseconds with their fraction.
double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Our loader into a fresh Invoice table; returns milliseconds.
double loadOurs(Connection &conn, const QString &csv, qlonglong expectedRows)
{
    // Both tables are emptied before the timer starts, so every round begins from the same state
    // and the clearing is not timed.
    conn.exec(QStringLiteral("DELETE FROM Invoice"));
    conn.exec(QStringLiteral("DELETE FROM LoadLog"));
    FakeClock clock;
    CsvLoad::Options options;
    options.table = QStringLiteral("Invoice");
    options.user = QStringLiteral("bench");
    QElapsedTimer timer;
    timer.start();
    // Only loadFile itself is timed.
    const CsvLoad::Result result = CsvLoad::loadFile(conn, clock, csv, options);
    const double elapsed = ms(timer);
    // The expected count is the number of data rows; the header line is not counted.
    if (!result.loaded || result.rows != expectedRows)
        die("our load failed: " + result.refusal().toStdString());
    return elapsed;
}

// The table is cleared through the program's own connection. That connection is closed at the end
// of its block, before the shell starts writing.
double sqliteShell(const QString &shell, const QString &db, const QString &csv, qlonglong expectedRows)
{
    {
        auto conn = Connection::open(ConnectionString::forDataFolder(QFileInfo(db).absolutePath()));
        conn->exec(QStringLiteral("DELETE FROM Invoice"));
    }
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice()); // one "filling the rest with NULL" per row
    QElapsedTimer timer;
    timer.start();
    // --skip 1 passes over the header line, and .import fills the columns by position. The timing
    // includes starting the shell process.
    process.start(shell, {db, QStringLiteral(".import --csv --skip 1 %1 invoice").arg(csv)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        die("the sqlite3 shell failed");
    const double elapsed = ms(timer);
    // The count is taken after the timing stops. It also catches a short load that still exited
    // with code 0.
    auto conn = Connection::open(ConnectionString::forDataFolder(QFileInfo(db).absolutePath()));
    const qlonglong rows = conn->scalar(QStringLiteral("SELECT count(*) FROM Invoice")).toLongLong();
    if (rows != expectedRows)
        die("the sqlite3 shell loaded " + std::to_string(rows) + " rows");
    return elapsed;
}

// With client_min_messages at warning, the notices from statements such as DROP SCHEMA IF EXISTS
// are not printed.
PGconn *pgConnect(const QString &connectionString)
{
    PGconn *conn = bench::connectLibpq(connectionString);
    PQclear(PQexec(conn, "SET client_min_messages TO warning"));
    return conn;
}

// Accepts a statement that returns rows as well as one that returns none.
void pgExec(PGconn *conn, const char *sql)
{
    PGresult *r = PQexec(conn, sql);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        die(std::string("libpq: ") + PQresultErrorMessage(r));
    PQclear(r);
}

// COPY of the file's bytes as they are, the server parsing the CSV.
double pgCopy(PGconn *conn, const QString &csv, qlonglong expectedRows)
{
    // The table is cleared and the file opened before the timer starts.
    pgExec(conn, "DELETE FROM invoice");
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly))
        die("cannot read the file");
    QElapsedTimer timer;
    timer.start();
    // BEGIN and COMMIT fall inside the timed span, as the loader's own work would.
    pgExec(conn, "BEGIN");
    // HEADER true makes the server skip the header line, so the file is sent byte for byte as it
    // was written.
    const std::string sql = std::string("COPY invoice (") + QByteArray(kColumns).toLower().constData() +
                            ") FROM STDIN WITH (FORMAT csv, HEADER true)";
    PGresult *r = PQexec(conn, sql.c_str());
    if (PQresultStatus(r) != PGRES_COPY_IN)
        die(std::string("libpq: ") + PQresultErrorMessage(r));
    PQclear(r);
    // The file is sent in one-MiB blocks. PQputCopyData returns 1 when a block has been queued.
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 20);
        if (PQputCopyData(conn, block.constData(), int(block.size())) != 1)
            die(std::string("libpq: ") + PQerrorMessage(conn));
    }
    // A null error message ends the copy normally rather than aborting it.
    if (PQputCopyEnd(conn, nullptr) != 1)
        die(std::string("libpq: ") + PQerrorMessage(conn));
    // Results are read until none remain. The copy's final status has to be COMMAND_OK, or a
    // malformed row would go unnoticed.
    while ((r = PQgetResult(conn))) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        PQclear(r);
    }
    pgExec(conn, "COMMIT");
    const double elapsed = ms(timer);
    r = PQexec(conn, "SELECT count(*) FROM invoice");
    const qlonglong rows = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
    PQclear(r);
    if (rows != expectedRows)
        die("COPY loaded " + std::to_string(rows) + " rows");
    return elapsed;
}

// The ratio is ours divided by theirs. The flush makes each engine's row appear as soon as it has
// been measured.
void printRow(const char *engine, double ours, double theirs, const char *theirName)
{
    std::printf("%-12s %12.0f %14.0f  %-16s %6.2f\n", engine, ours, theirs, theirName, ours / theirs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    torvale::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    int repeat = 2;
    QString pg;
    QString keep;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        // A --rows that is not a number reads as 0 and is refused after the loop.
        if (a == QLatin1String("--rows") && hasValue)
            rows = args.at(++i).toInt();
        else if (a == QLatin1String("--repeat") && hasValue)
            repeat = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--pg") && hasValue)
            pg = args.at(++i);
        else if (a == QLatin1String("--keep") && hasValue)
            keep = args.at(++i);
        else
            die("usage: bench_load [--rows N] [--repeat N] [--pg CONNSTR] [--keep DIR]");
    }
    if (rows <= 0)
        die("--rows needs a positive number");

    // A --keep folder is used as it is and left in place afterwards; otherwise the temporary
    // folder holds everything and is removed at the end.
    QTemporaryDir temp;
    const QString dir = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(dir);
    const QString csv = QDir(dir).filePath(QStringLiteral("invoices.csv"));
    QElapsedTimer timer;
    timer.start();
    writeFile(csv, rows);
    // Reports the best, that is the smallest, time of the rounds, not a median.
    std::printf("Wrote %d invoice lines (%.1f MB) in %.1f s; best of %d runs each.\n\n", rows,
                double(QFileInfo(csv).size()) / 1e6, ms(timer) / 1000.0, repeat);
    std::printf("%-12s %12s %14s  %-16s %6s\n", "engine", "load ms", "bulk ms", "bulk load", "ratio");

    // Empty when sqlite3 is not on the PATH. Then only the program's load is timed, and the row
    // says so.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    {
        const QString oursDir = QDir(dir).filePath(QStringLiteral("ours"));
        const QString shellDir = QDir(dir).filePath(QStringLiteral("shell"));
        QDir().mkpath(oursDir);
        QDir().mkpath(shellDir);
        // Each side gets a database of its own built from the same schema, so neither load touches
        // the other's table.
        auto ours = Connection::open(ConnectionString::forDataFolder(oursDir), Connection::OpenMode::Create);
        Schema::init(*ours);
        {
            auto other =
                Connection::open(ConnectionString::forDataFolder(shellDir), Connection::OpenMode::Create);
            Schema::init(*other);
        }
        const QString shellDb =
            ConnectionString::parse(ConnectionString::forDataFolder(shellDir)).dataSource();
        // Starting this high lets the first round's time always become the minimum.
        double best = 1e300;
        double bestShell = 1e300;
        for (int r = 0; r < repeat; ++r) {
            best = std::min(best, loadOurs(*ours, csv, rows));
            if (!shell.isEmpty())
                bestShell = std::min(bestShell, sqliteShell(shell, shellDb, csv, rows));
        }
        if (shell.isEmpty())
            std::printf("%-12s %12.0f %14s  %-16s %6s\n", "SQLite", best, "-", "no sqlite3 shell", "-");
        else
            printRow("SQLite", best, bestShell, ".import");
    }

    if (!pg.isEmpty()) {
        // The schema is dropped and made again so every run starts empty. Setting the search_path
        // on the direct connection makes the unqualified `invoice` in pgCopy resolve to the bench
        // schema.
        PGconn *direct = pgConnect(pg);
        pgExec(direct, "DROP SCHEMA IF EXISTS bench_load CASCADE");
        pgExec(direct, "CREATE SCHEMA bench_load");
        pgExec(direct, "SET search_path TO bench_load");
        // Adds the program's own search-path key to the connection string. A string without a
        // trailing semicolon gets one before the added key.
        QString ourString = pg;
        if (!ourString.endsWith(QLatin1Char(';')))
            ourString += QLatin1Char(';');
        ourString += QStringLiteral("Search Path=bench_load;");
        {
            // The program's connection lives in this block, so it is closed before the schema is
            // dropped.
            auto ours = Connection::open(ourString);
            Schema::init(*ours);
            double best = 1e300;
            double bestCopy = 1e300;
            for (int r = 0; r < repeat; ++r) {
                best = std::min(best, loadOurs(*ours, csv, rows));
                bestCopy = std::min(bestCopy, pgCopy(direct, csv, rows));
            }
            printRow("PostgreSQL", best, bestCopy, "COPY (csv)");
        }
        // The search_path is reset before the schema is dropped. The cascade removes the tables
        // that Schema::init created in it.
        pgExec(direct, "RESET search_path");
        pgExec(direct, "DROP SCHEMA bench_load CASCADE");
        PQfinish(direct);
    }
    return 0;
}
