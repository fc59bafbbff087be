// The database check finds each kind of problem in a database made to have
// it, and nothing in the demo database.
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DatabaseCheck.h"
#include "core/db/Schema.h"
#include "demo/DemoData.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTest>

using namespace torvale;
using DatabaseCheck::Kind;

namespace {

// A fixed date handed to DemoData::fill, so the demo rows that each test builds come out the same
// on every run.
const QDate kToday(2026, 3, 2);

// Turns the findings into one line each, as the kind's number and the finding's text, joined by
// newlines. The tests print it as the failure message, so a failed check shows every finding and
// not only the first.
QString kinds(const QVector<DatabaseCheck::Finding> &findings)
{
    QStringList out;
    for (const DatabaseCheck::Finding &f : findings)
        out << QStringLiteral("%1: %2").arg(int(f.kind)).arg(f.text);
    return out.join(QLatin1Char('\n'));
}

// Overwrites the root page of an index with noise (the connection closed).
bool damageIndex(const QString &connectionString, const QString &index)
{
    // Both stay 0 if the lookups below find nothing, for example for an index name that does not
    // exist, and the check after the block then turns that into a false return.
    int page = 0;
    int pageSize = 0;
    {
        // The connection is made and dropped inside this block, so it is closed before the
        // database file is opened and written directly.
        auto c = Connection::open(connectionString);
        // rootpage is the 1-based number of the page that holds the root of the index's b-tree. A
        // name missing from sqlite_master gives a null value, and toInt turns that into 0.
        page =
            c->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {index}).toInt();
        pageSize = c->scalar(QStringLiteral("PRAGMA page_size")).toInt();
        // A TRUNCATE checkpoint copies what the write-ahead log holds into the main file and
        // empties the log. The page written below is then the copy SQLite actually reads.
        c->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // Page 1 holds the file header and the root of sqlite_master, so only pages from 2 on are
    // accepted. This keeps the damage to the index alone.
    if (page < 2 || pageSize <= 0)
        return false;
    // For this backend the connection string's data source is the path of the database file
    // itself.
    QFile f(ConnectionString::parse(connectionString).dataSource());
    // Page n starts at byte (n - 1) * pageSize; for example, page 5 with 4096-byte pages starts at
    // 16384. The product is taken in 64 bits so a large file cannot overflow an int.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize))
        return false;
    // The whole page is overwritten with a fixed byte pattern, the same on every run, in place of
    // the index's contents.
    QByteArray noise(pageSize, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 37 + 11) & 0xff);
    // True only if every byte of the page was written.
    return f.write(noise) == noise.size();
}

} // namespace

// Each test function runs once for each backend row added by initTestCase_data, on a fresh
// database made by TORVALE_FRESH_DATABASE.
class TestDatabaseCheck : public QObject
{
    Q_OBJECT

private slots:
    // A Qt Test global data table: every test function below runs once per backend row.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    void demoDatabaseIsClean();
    void findsEachProblem_data();
    void findsEachProblem();
    void foreignDatabase();
};

// Small demo data, filled into a fresh database, must give no findings at all. If it does, kinds()
// lists them in the failure message.
void TestDatabaseCheck::demoDatabaseIsClean()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    DemoData::fill(*c, DemoSize::small(), kToday);
    const QVector<DatabaseCheck::Finding> findings = DatabaseCheck::run(*c);
    QVERIFY2(findings.isEmpty(), qPrintable(kinds(findings)));
}

// problem picks the damage to make, kind is the kind every finding must have, and named is text
// the first finding must contain.
void TestDatabaseCheck::findsEachProblem_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("work-table row on no invoice") << "workrow" << int(Kind::WorkTableAirBill) << "00999999";
    QTest::newRow("ledger entry without amount") << "ledger" << int(Kind::LedgerAmount) << "check 777123";
    QTest::newRow("collector not in Collectors") << "collector" << int(Kind::UnknownCollector) << "QQQ";
    QTest::newRow("missing index") << "index" << int(Kind::Schema) << "index greenbook_checkno";
    QTest::newRow("damaged index (SQLite)") << "damaged" << int(Kind::Integrity) << "Integrity: ";
}

// Builds larger demo data (scaled by 30), plants exactly one problem, then reopens the database
// and runs the check on it.
void TestDatabaseCheck::findsEachProblem()
{
    TORVALE_FRESH_DATABASE(db, true);
    QFETCH(QString, problem);
    QFETCH(int, kind);
    QFETCH(QString, named);
    // This row writes the SQLite file directly, so it has meaning only for the SQLite backend;
    // every other backend skips it.
    if (problem == QLatin1String("damaged") && backend != QLatin1String("sqlite"))
        QSKIP("the server keeps its own pages");
    {
        // The scope closes this connection before damageIndex opens the file and before the check
        // reopens the database.
        auto c = db.open();
        DemoData::fill(*c, DemoSize::scaled(30), kToday);
        if (problem == QLatin1String("workrow")) {
            // The first row uses an airbill equal to an existing invoice serial, zero-padded to 8
            // digits (serial 1234 gives "00001234"), and must not be reported. Only the second
            // row, 00999999, is expected to be found.
            const qlonglong serial =
                c->scalar(QStringLiteral("SELECT min(itemserialnumber) FROM invoice")).toLongLong();
            c->exec(QStringLiteral(
                        "INSERT INTO apaytarvin (account, invoice, airline, origin, destination, airbill, "
                        "payment, company, page) VALUES ('1', '5', '001', 'ORD', 'LAX', ?, 10, 'Acme', 1)"),
                    {QString::number(serial).rightJustified(8, QLatin1Char('0'))});
            c->exec(QStringLiteral(
                "INSERT INTO apaytarvin (account, invoice, airline, origin, destination, airbill, "
                "payment, company, page) VALUES ('1', '5', '001', 'ORD', 'LAX', '00999999', 10, "
                "'Acme', 1)"));
        } else if (problem == QLatin1String("ledger")) {
            // A check with an amount, which must pass, next to check 777123 without one, which
            // must be the only finding.
            c->exec(
                QStringLiteral("INSERT INTO greenbook (datereceived, accountnumber, accountname, checkno, "
                               "checkamount) VALUES (?, '1001', 'Acme', '777122', 12.5)"),
                {kToday});
            c->exec(
                QStringLiteral("INSERT INTO greenbook (datereceived, accountnumber, accountname, checkno) "
                               "VALUES (?, '1001', 'Acme', '777123')"),
                {kToday});
        } else if (problem == QLatin1String("collector")) {
            // The lowest account gets a collector named QQQ, which is expected to appear in no
            // Collectors row.
            c->exec(QStringLiteral(
                "UPDATE account SET collector = 'QQQ' WHERE account = (SELECT min(account) FROM account)"));
            // Letter case is not a difference.
            c->exec(QStringLiteral("UPDATE account SET collector = lower(collector) WHERE account = "
                                   "(SELECT max(account) FROM account)"));
        } else if (problem == QLatin1String("index")) {
            // Dropping this one index must give a single Schema finding that names it.
            c->exec(QStringLiteral("DROP INDEX greenbook_checkno"));
        }
    }
    // The index's root page is overwritten only after the connection above has closed.
    if (problem == QLatin1String("damaged"))
        QVERIFY(damageIndex(db.connectionString(), QStringLiteral("notes_account_date")));

    auto c = db.open();
    const QVector<DatabaseCheck::Finding> findings = DatabaseCheck::run(*c);
    // Every finding must be of the expected kind. Each row gives exactly one finding, except the
    // damaged index, where the integrity check may report several lines.
    QVERIFY2(!findings.isEmpty(), "nothing found");
    for (const DatabaseCheck::Finding &f : findings)
        QVERIFY2(int(f.kind) == kind, qPrintable(kinds(findings)));
    if (problem != QLatin1String("damaged"))
        QCOMPARE(findings.size(), 1);
    QVERIFY2(findings.first().text.contains(named), qPrintable(kinds(findings)));
}

// A database without the schema (false is passed here, unlike the other tests), holding a table of
// another program. It must give one Schema finding naming that table, not a finding for each thing
// missing.
void TestDatabaseCheck::foreignDatabase()
{
    TORVALE_FRESH_DATABASE(db, false);
    auto c = db.open();
    c->exec(QStringLiteral("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)"));
    const QVector<DatabaseCheck::Finding> findings = DatabaseCheck::run(*c);
    QCOMPARE(findings.size(), 1);
    QCOMPARE(int(findings.first().kind), int(Kind::Schema));
    QVERIFY2(findings.first().text.contains(QStringLiteral("not a Torvale database")) &&
                 findings.first().text.contains(QStringLiteral("moz_places")),
             qPrintable(findings.first().text));
}

QTEST_GUILESS_MAIN(TestDatabaseCheck)
#include "tst_databasecheck.moc"
