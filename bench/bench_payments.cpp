// How fast the payment screen's statements run against the same statements
// through the database's C interface.
//
//   torvale-admin demo --size large --data /tmp/torvale-large
//   bench_payments --data /tmp/torvale-large [--pg CONNECTION] [--repeat 7]
//   bench_payments [--accounts 10000]   (fills a database of its own)
//
// Cases: the account, invoice and item searches and the paid check of 50
// lines, each through the program (statement plus the grid's texts) and
// through SQLite's C interface or libpq reading every value as text; and
// 1,000 postings one after the other into a batch that already holds 10,000
// rows, through the program (with its duplicate refusal) and as raw prepared
// inserts. Ratios are program / direct (targets: at most 1.5 for the
// searches and the paid check, at most 3 for the posting). The posting into
// an empty batch is timed as well: the duplicate refusal must not make a
// posting slower as the batch grows. The batch is emptied afterwards.

// The statements are QtCore code of the payments library; built in here so
// the benchmark links the data layer only.
#include "../src/payments/PaymentStore.cpp"

#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "demo/DemoData.h"
#include "core/db/Schema.h"

#include "BenchTiming.h"

#include "BenchLibpq.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace torvale;
using bench::die;
using bench::median;
using bench::millisecondsOf;
using PaymentStore::SearchBy;

namespace {

// Printed by die when an option is unknown or lacks its value, and after the message for a missing
// database.
const char kUsage[] = "usage: bench_payments [--data DIR] [--pg CONNECTION] [--accounts N] [--repeat N]";

// One database's direct interface: prepared statements with `?` marks,
// text parameters, every value of every row read as text.
class Direct
{
public:
    virtual ~Direct() = default;
    // Both implementations return handles that count up from 0 in the order of preparing; run
    // takes that handle back.
    virtual int prepare(const QString &sql) = 0;
    // Runs a statement; returns the rows read.
    virtual int run(int statement, const std::vector<QByteArray> &params) = 0;
};

// Opens the program's database file a second time through sqlite3, read-write without create, so
// the file must already exist.
class SqliteDirect final : public Direct
{
public:
    explicit SqliteDirect(const QString &path, const QString &synchronous)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            die(std::string("sqlite: ") + sqlite3_errmsg(m_db));
        // Waits up to 5000 milliseconds for a lock instead of failing at once, because the
        // program's Connection holds the same file open.
        sqlite3_busy_timeout(m_db, 5000);
        // The caller passes the synchronous setting read from the program's connection, so direct
        // commits and program commits wait on the disk alike.
        sqlite3_exec(m_db, ("PRAGMA synchronous=" + synchronous.toStdString()).c_str(), nullptr, nullptr,
                     nullptr);
    }
    ~SqliteDirect() override
    {
        // Statements are finalized before the database handle is closed.
        for (sqlite3_stmt *s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    int prepare(const QString &sql) override
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            die(std::string("sqlite: ") + sqlite3_errmsg(m_db));
        m_statements.push_back(st);
        return int(m_statements.size()) - 1;
    }
    int run(int statement, const std::vector<QByteArray> &params) override
    {
        // The handle must come from prepare on this object; it indexes m_statements without a
        // check.
        sqlite3_stmt *st = m_statements[std::size_t(statement)];
        for (std::size_t i = 0; i < params.size(); ++i) {
            // Whole numbers go in as numbers, the way the program binds them.
            bool whole = false;
            const qlonglong n = params[i].toLongLong(&whole);
            // Example: "4700001" binds as the number 4700001; "0" and "01000000" start with '0'
            // and stay text so the leading zeros survive; "123.45" is not whole and goes as text.
            if (whole && !params[i].startsWith('0'))
                sqlite3_bind_int64(st, int(i) + 1, n);
            else
                sqlite3_bind_text(st, int(i) + 1, params[i].constData(), int(params[i].size()),
                                  SQLITE_STATIC);
        }
        int rows = 0;
        int rc;
        std::size_t bytes = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // sqlite3_column_text converts each value to text and gives null for a NULL, which
                // adds nothing; the lengths are summed into m_sink so every read value is used.
                if (const unsigned char *t = sqlite3_column_text(st, c))
                    bytes += std::char_traits<char>::length(reinterpret_cast<const char *>(t));
            }
        }
        // Any step result other than a row or the end stops the benchmark with SQLite's message.
        if (rc != SQLITE_DONE)
            die(std::string("sqlite: ") + sqlite3_errmsg(m_db));
        // Resetting and clearing the bindings leave the prepared statement ready to run again with
        // new parameters.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        m_sink += bytes;
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
    // Running total of bytes read; it is never printed.
    std::size_t m_sink = 0;
};

class PgDirect final : public Direct
{
public:
    // Uses its own libpq connection, separate from the program's Connection.
    explicit PgDirect(const QString &connectionString) { m_conn = bench::connectLibpq(connectionString); }
    ~PgDirect() override { PQfinish(m_conn); }
    int prepare(const QString &sql) override
    {
        // The statement text with `?` marks goes through bench::numberedMarks before libpq
        // prepares it.
        const QByteArray text = bench::numberedMarks(sql);
        // Names bench_0, bench_1 and on follow the size of m_names, so each prepare on this
        // connection gets a new name and the returned index finds it again.
        const std::string name = "bench_" + std::to_string(m_names.size());
        PGresult *r = PQprepare(m_conn, name.c_str(), text.constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        PQclear(r);
        m_names.push_back(name);
        return int(m_names.size()) - 1;
    }
    int run(int statement, const std::vector<QByteArray> &params) override
    {
        std::vector<const char *> values;
        for (const QByteArray &p : params)
            values.push_back(p.constData());
        // Null lengths and formats send every parameter as text, and result format 0 returns every
        // value as text.
        PGresult *r = PQexecPrepared(m_conn, m_names[std::size_t(statement)].c_str(), int(values.size()),
                                     values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        // COMMAND_OK is accepted for the insert, which returns no rows, so PQntuples gives 0.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            die(std::string("libpq: ") + PQresultErrorMessage(r));
        const int rows = PQntuples(r);
        std::size_t bytes = 0;
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < PQnfields(r); ++c)
                bytes += std::size_t(PQgetlength(r, row, c));
        PQclear(r);
        m_sink += bytes;
        return rows;
    }

private:
    PGconn *m_conn = nullptr;
    std::vector<std::string> m_names;
    std::size_t m_sink = 0;
};

// The leading digits of an invoice number as a number.
qint64 leadingWholeNumber(const QString &text)
{
    // Example: "123A" gives 123; an empty text or one starting with a non-digit gives 0.
    qint64 value = 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

// Values taken from the database itself so that each search finds real rows.
struct Sample
{
    qint64 account = 0;
    qint64 invoice = 0;
    qint64 serial = 0;
    std::vector<std::pair<QString, qint64>> fifty; // serial text, account
};

// The account with the most lines, one of its invoices and waybills, and
// 50 lines for the paid check.
Sample pickSample(Connection &conn)
{
    Sample s;
    // Most lines first; ties go to the smallest account, so the same database gives the same
    // sample on every run.
    const QVariant account = conn.scalar(QStringLiteral(
        "SELECT account FROM invoice GROUP BY account ORDER BY count(*) DESC, account LIMIT 1"));
    if (!account.isValid() || account.isNull())
        die("the database holds no invoice lines");
    s.account = account.toLongLong();
    const QueryResult first = conn.query(
        QStringLiteral("SELECT itemserialnumber, invoicenumber FROM invoice WHERE account = ? LIMIT 1"),
        {s.account});
    // The account came from the invoice table, so this query has at least one row.
    s.serial = first.rows.front().at(0).toLongLong();
    // The invoice search takes a whole number, so only the leading digits of the invoice number
    // are kept.
    s.invoice = leadingWholeNumber(first.rows.front().at(1).toString());
    const QueryResult fifty =
        conn.query(QStringLiteral("SELECT itemserialnumber, account FROM invoice ORDER BY account LIMIT 50"));
    for (const QVariantList &row : fifty.rows)
        s.fifty.emplace_back(row.at(0).toString(), row.at(1).toLongLong());
    return s;
}

PaymentStore::WorkRow benchRow(qint64 serial, int page)
{
    PaymentStore::WorkRow row;
    row.account = QStringLiteral("1000001");
    row.invoice = QStringLiteral("4700001");
    row.airline = QStringLiteral("006");
    row.origin = QStringLiteral("IAH");
    row.destination = QStringLiteral("ORD");
    // Example: serial 1000000 gives "01000000", padded with zeros to eight digits.
    row.airBill = QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0'));
    // Example: serial 1000123 gives 12345 + 123 = 12468 cents.
    row.payment = Money::fromCents(12345 + serial % 1000);
    row.company = QStringLiteral("Bench Freight");
    row.page = page;
    return row;
}

std::vector<QByteArray> rowParams(const PaymentStore::WorkRow &r)
{
    // Nine parameters in WorkRow field order, which is the order the direct insert binds them; the
    // payment goes as decimal text and the page as a number.
    return {r.account.toUtf8(),
            r.invoice.toUtf8(),
            r.airline.toUtf8(),
            r.origin.toUtf8(),
            r.destination.toUtf8(),
            r.airBill.toUtf8(),
            r.payment.toDecimalString().toUtf8(),
            r.company.toUtf8(),
            QByteArray::number(r.page)};
}

void runEngine(const char *engine, Connection &conn, Direct &direct, int repeat)
{
    std::printf("\n%s\n", engine);
    const Sample s = pickSample(conn);
    // The direct side prepares the same SQL text that the program builds for this dialect.
    const Dialect &d = conn.dialect();
    std::printf("%-34s %10s %10s %8s\n", "case", "program ms", "direct ms", "ratio");
    auto report = [](const char *name, double program, double direct) {
        std::printf("%-34s %10.3f %10.3f %8.2f\n", name, program, direct, program / direct);
    };

    struct SearchCase
    {
        const char *name;
        SearchBy by;
        qint64 value;
    };
    for (const SearchCase &c : {SearchCase{"account search", SearchBy::Account, s.account},
                                SearchCase{"invoice search", SearchBy::Invoice, s.invoice},
                                SearchCase{"item search", SearchBy::Item, s.serial}}) {
        // Prepared once per case before timing, so the direct times exclude preparing.
        const int st = direct.prepare(PaymentStore::searchSql(d, c.by));
        std::vector<double> program, raw;
        int programRows = 0, rawRows = 0;
        for (int r = 0; r < repeat; ++r) {
            // Each round times 20 calls and divides by 20, giving milliseconds per search; the
            // median over repeat rounds is reported.
            program.push_back(millisecondsOf([&] {
                                  for (int i = 0; i < 20; ++i)
                                      programRows =
                                          PaymentStore::findInvoiceLines(conn, c.by, c.value).size();
                              }) /
                              20);
            raw.push_back(millisecondsOf([&] {
                              for (int i = 0; i < 20; ++i)
                                  rawRows = direct.run(st, {QByteArray::number(c.value)});
                          }) /
                          20);
        }
        // The row counts from the last call of each way must match, so that both ways are timed
        // doing the same work.
        if (programRows != rawRows)
            die(std::string("the two ways found different rows for the ") + c.name);
        std::printf("%-34s %d lines\n", c.name, programRows);
        report(c.name, median(program), median(raw));
    }

    {
        const int st = direct.prepare(PaymentStore::paidCheckSql(d));
        std::vector<double> program, raw;
        for (int r = 0; r < repeat; ++r) {
            // A round times all 50 lines together, so this case reports milliseconds per 50
            // checks.
            program.push_back(millisecondsOf([&] {
                for (const auto &[serial, account] : s.fifty)
                    PaymentStore::paidProcessDate(conn, serial, account);
            }));
            raw.push_back(millisecondsOf([&] {
                for (const auto &[serial, account] : s.fifty)
                    direct.run(st, {serial.toUtf8(), QByteArray::number(account)});
            }));
        }
        report("paid check of 50 lines", median(program), median(raw));
    }

    // Postings: a batch of 10,000 rows, then 1,000 more one by one.
    conn.exec(QStringLiteral("DELETE FROM apaytarvin"));
    const qint64 base = 1000000; // "01000000" on: below every waybill of the demo data
    // Posts count rows with serials from, from+1 and on, on page 1, and stops the run on the first
    // refusal.
    auto postThrough = [&](qint64 from, int count) {
        return millisecondsOf([&] {
            for (int i = 0; i < count; ++i)
                if (PaymentStore::postPayment(conn, benchRow(from + i, 1)) !=
                    PaymentStore::PostOutcome::Posted)
                    die("a benchmark posting was refused");
        });
    };
    // Serials base to base+999, posted into an empty batch.
    const double emptyBatch = postThrough(base, 1000);
    // Emptied again so that the same serials can be posted a second time below without being
    // refused.
    conn.exec(QStringLiteral("DELETE FROM apaytarvin"));
    {
        // The 10,000 rows use serials from base+50000, apart from both timed ranges, on page 0 and
        // in one transaction; their outcomes are not checked.
        Transaction tx(conn);
        for (int i = 0; i < 10000; ++i)
            PaymentStore::postPayment(conn, benchRow(base + 50000 + i, 0));
        tx.commit();
    }
    // Same serials as the empty-batch timing, so the two times differ only in the rows already
    // present.
    const double program = postThrough(base, 1000);
    const int insert = direct.prepare(PaymentStore::postSql());
    const double raw = millisecondsOf([&] {
        for (int i = 0; i < 1000; ++i)
            direct.run(insert, rowParams(benchRow(base + 20000 + i, 1)));
    });
    conn.exec(QStringLiteral("DELETE FROM apaytarvin"));
    report("1,000 postings into 10,000 rows", program, raw);
    // Example: 50 ms into 10,000 rows and 40 ms into none prints 1.25.
    std::printf("%-34s %10.3f   (into 10,000 rows / into none: %.2f)\n", "1,000 postings into none",
                emptyBatch, program / emptyBatch);
}

} // namespace

int main(int argc, char *argv[])
{
    torvale::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QString folder;
    QString pg;
    int accounts = 10000;
    int repeat = 7;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        // A flag given as the last argument has no value and falls through to the usage message.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--data") && hasValue)
            folder = args.at(++i);
        else if (a == QLatin1String("--pg") && hasValue)
            pg = args.at(++i);
        else if (a == QLatin1String("--accounts") && hasValue)
            accounts = std::max(10, args.at(++i).toInt());
        else if (a == QLatin1String("--repeat") && hasValue)
            repeat = std::max(1, args.at(++i).toInt());
        else
            die(kUsage);
    }
    try {
        // Declared before any connection in this block, so its folder outlives them; the folder
        // and any database filled in it are removed when it goes out of scope.
        QTemporaryDir scratch;
        QString connStr;
        if (folder.isEmpty()) {
            if (!scratch.isValid())
                die("cannot make a temporary folder");
            std::printf("Filling a database of %d accounts...\n", accounts);
            connStr = ConnectionString::forDataFolder(scratch.path());
            // This filling connection closes at the end of the branch, before the timed connection
            // opens.
            auto conn = Connection::open(connStr, Connection::OpenMode::Create);
            Schema::init(*conn);
            DemoData::fill(*conn, DemoSize::scaled(accounts), QDate::currentDate());
        } else {
            connStr = ConnectionString::forDataFolder(folder);
            // Dies unless the file named by the connection string's data source exists.
            if (!QFileInfo(ConnectionString::parse(connStr).dataSource()).isFile())
                die("no database in " + folder.toStdString() + "\n" + kUsage);
        }
        {
            auto conn = Connection::open(connStr);
            const QString synchronous = conn->scalar(QStringLiteral("PRAGMA synchronous")).toString();
            // This block closes the direct handle and the program's connection before PostgreSQL
            // runs.
            SqliteDirect direct(ConnectionString::parse(connStr).dataSource(), synchronous);
            runEngine("SQLite", *conn, direct, repeat);
        }
        // PostgreSQL runs only when --pg is given, and always after SQLite.
        if (!pg.isEmpty()) {
            auto conn = Connection::open(pg);
            PgDirect direct(pg);
            runEngine("PostgreSQL", *conn, direct, repeat);
        }
    } catch (const DbError &e) {
        // A DbError from opening, filling or any statement ends the run with its description.
        die(e.description().toStdString());
    }
    return 0;
}
