// The reports' statements and what is worked out from their rows, on both
// engines: which rows each report lists and in which order, the exact totals
// (empty amounts count as nothing), the placement handed to a new account,
// the adjustments of one account, and where the settings point.
#include "support/TestDatabase.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/db/Schema.h"
#include "core/values/Money.h"
#include "reports/ReportSources.h"
#include "reports/ReportStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;
using ReportStore::CollectorReport;

Q_DECLARE_METATYPE(ReportStore::CollectorReport)

namespace {

// A null pointer stands for an empty database value; any other text goes through Money::parse, so
// amounts are stored the way Money::toVariant gives them.
QVariant amount(const char *text)
{
    if (!text)
        return QVariant();
    return Money::parse(QString::fromLatin1(text)).value().toVariant();
}

// CONTACT1: collector MBH with zero, empty and exact-cent amounts, one of its
// rows delivered as "mbh"; collector TRV with one row; collector ZZZ exists
// in nothing.
void fillContacts(Connection &c)
{
    // current and balx may be null, which amount() turns into empty column values.
    struct Row
    {
        int outid;
        const char *colid;
        const char *current;
        const char *balx;
    };
    // Traced through the reports: balance keeps 101, 106 and 107 (0.10 + 0.20 + 4.00 = 4.3);
    // debtor keeps all seven (66.3, the empty balance adding nothing); last worked keeps the
    // nonzero placed amounts 101, 103, 105, 106 and 107 (163.3).
    const Row rows[] = {
        {101, "MBH", "100.10", "0.10"}, {102, "MBH", "0", "55.00"},      {103, "MBH", "20.00", "0"},
        {104, "MBH", nullptr, "7.00"},  {105, "MBH", "3.00", nullptr},   {106, "MBH", "0.20", "0.20"},
        {107, "mbh", "40.00", "4.00"},  {201, "TRV", "999.99", "12.34"},
    };
    // current is quoted through the dialect, since CURRENT is an SQL keyword; every row shares the
    // start date, Com and Status, so only the collector and the amounts differ.
    for (const Row &r : rows)
        c.exec(QStringLiteral("INSERT INTO CONTACT1 (outid, comtype, %1, balx, colid, Start, Com, Status) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                   .arg(c.dialect().ident(QStringLiteral("current"))),
               {r.outid, QStringLiteral("Customer %1").arg(r.outid), amount(r.current), amount(r.balx),
                QString::fromLatin1(r.colid), QDate(2026, 1, 2), QStringLiteral("Cargo"),
                QStringLiteral("AD")});
}

// Empty values come back as 0 through toLongLong.
QList<qlonglong> column(const RecordSet &rs, const QString &name)
{
    QList<qlonglong> values;
    const int f = rs.fieldIndex(name);
    for (int r = 0; r < rs.recordCount(); ++r)
        values << rs.valueAt(r, f).toLongLong();
    return values;
}

QStringList titles(const RecordSet &rs)
{
    QStringList names;
    for (int f = 0; f < rs.fieldCount(); ++f)
        names << rs.fieldName(f);
    return names;
}

// The reports' own row order is not compared by these tests, only which accounts appear.
QList<qlonglong> sorted(QList<qlonglong> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace

class TestReportStore : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs once per backend row; the ones bound to one engine skip the others
    // themselves.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    void collectorReports_data();
    void collectorReports();
    void lastWorked_data();
    void lastWorked();
    void collectorComparisonUsesItsIndex_data();
    void collectorComparisonUsesItsIndex();
    void initAddsTheCollectorIndex();
    void paymentsNewestFirst();
    void totalsAreExact_data();
    void totalsAreExact();
    void placedAccountsEarliestFirst();
    void adjustmentsOfOneAccount();
    void sources_data();
    void sources();
    void sourceThatCannotOpenNamesItsLocation();
};

void TestReportStore::collectorReports_data()
{
    QTest::addColumn<CollectorReport>("kind");
    QTest::addColumn<QString>("collector");
    QTest::addColumn<QList<qlonglong>>("accounts");
    QTest::addColumn<QString>("total");

    // Zero placed amounts and zero balances stay out of the balance report,
    // and so do empty ones (they are not "not 0"). The collector is compared
    // without regard to case, as the filters compare it.
    QTest::newRow("balance, zeros left out")
        << CollectorReport::Balance << "MBH" << QList<qlonglong>{101, 106, 107} << "4.3";
    QTest::newRow("debtor, every row")
        << CollectorReport::Debtor << "MBH" << QList<qlonglong>{101, 102, 103, 104, 105, 106, 107} << "66.3";
    QTest::newRow("balance, asked in small letters")
        << CollectorReport::Balance << "mbh" << QList<qlonglong>{101, 106, 107} << "4.3";
    QTest::newRow("debtor, asked in mixed letters")
        << CollectorReport::Debtor << "Mbh" << QList<qlonglong>{101, 102, 103, 104, 105, 106, 107} << "66.3";
    QTest::newRow("balance, another collector")
        << CollectorReport::Balance << "TRV" << QList<qlonglong>{201} << "12.34";
    // With no rows, totalText gives only the label "Total:"; a total over rows whose amounts are
    // all empty gives "0" instead.
    QTest::newRow("balance, no accounts")
        << CollectorReport::Balance << "ZZZ" << QList<qlonglong>{} << "Total:";
    QTest::newRow("debtor, no accounts")
        << CollectorReport::Debtor << "ZZZ" << QList<qlonglong>{} << "Total:";
}

void TestReportStore::collectorReports()
{
    QFETCH(CollectorReport, kind);
    QFETCH(QString, collector);
    QFETCH(QList<qlonglong>, accounts);
    QFETCH(QString, total);
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    fillContacts(*c);

    RecordSet rs;
    // collectorKey turns the asked-for text into the statement's single parameter; MBH, mbh and
    // Mbh all reach the same MBH rows, row 107 stored as "mbh" among them.
    rs.open(c, ReportStore::collectorReportSql(c->dialect(), kind), {ReportStore::collectorKey(collector)},
            LockType::Optimistic, QStringLiteral("CONTACT1"));
    QCOMPARE(titles(rs), (QStringList{"Start", "CustName", "Account#", "Com", "PlacedAmnt", "Balance",
                                      "Status", "CollectorID"}));
    QCOMPARE(sorted(column(rs, QStringLiteral("Account#"))), accounts);
    // The balance is added by columnTotal and written by totalText, which drops trailing zeros:
    // 4.30 is "4.3".
    QCOMPARE(ReportStore::totalText(ReportStore::columnTotal(rs, QStringLiteral("Balance"))), total);
}

void TestReportStore::lastWorked_data()
{
    QTest::addColumn<QString>("collector");
    QTest::addColumn<QList<qlonglong>>("accounts");
    QTest::addColumn<QString>("total");
    // Rows with a zero placed amount are left out; an empty one is too. The
    // collector is compared without regard to case.
    QTest::newRow("MBH") << "MBH" << QList<qlonglong>{101, 103, 105, 106, 107} << "163.3";
    QTest::newRow("mbh") << "mbh" << QList<qlonglong>{101, 103, 105, 106, 107} << "163.3";
    QTest::newRow("TRV") << "TRV" << QList<qlonglong>{201} << "999.99";
    QTest::newRow("no accounts") << "ZZZ" << QList<qlonglong>{} << "Total:";
}

void TestReportStore::lastWorked()
{
    QFETCH(QString, collector);
    QFETCH(QList<qlonglong>, accounts);
    QFETCH(QString, total);
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    fillContacts(*c);

    RecordSet rs;
    // The same single collector parameter as the reports; only the statement differs.
    rs.open(c, ReportStore::lastWorkedSql(c->dialect()), {ReportStore::collectorKey(collector)});
    // Five columns with spaced titles; the accounts are read through the "Acc #" title.
    QCOMPARE(titles(rs), (QStringList{"Collector", "Start", "Placed Amnt", "Cust Name", "Acc #"}));
    QCOMPARE(sorted(column(rs, QStringLiteral("Acc #"))), accounts);
    QCOMPARE(ReportStore::totalText(ReportStore::columnTotal(rs, QStringLiteral("Placed Amnt"))), total);
}

void TestReportStore::collectorComparisonUsesItsIndex_data()
{
    QTest::addColumn<int>("statement"); // 0 balance, 1 debtor, 2 last worked
    QTest::newRow("balance report") << 0;
    QTest::newRow("debtor report") << 1;
    QTest::newRow("last worked") << 2;
}

// The reports find a collector's rows through the index on upper(colid), not
// by reading all of CONTACT1.
void TestReportStore::collectorComparisonUsesItsIndex()
{
    QFETCH(int, statement);
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    // The statement is built before any row exists; the plan then depends on it and on the rows
    // added below.
    const QString sql =
        statement == 2
            ? ReportStore::lastWorkedSql(c->dialect())
            : ReportStore::collectorReportSql(c->dialect(), statement == 0 ? CollectorReport::Balance
                                                                           : CollectorReport::Debtor);
    // 300 rows over 30 collectors, C0 to C29, ten each; C7 matches ten of them, a small share for
    // which an index lookup pays.
    for (int i = 1; i <= 300; ++i)
        c->exec(QStringLiteral("INSERT INTO CONTACT1 (outid, colid, %1, balx) VALUES (?, ?, ?, ?)")
                    .arg(c->dialect().ident(QStringLiteral("current"))),
                {i, QStringLiteral("C%1").arg(i % 30), amount("1.00"), amount("2.00")});
    QStringList lines;
    // SQLite's EXPLAIN QUERY PLAN gives id, parent, notused and detail; the detail (index 3) names
    // any index used.
    if (c->dialect().isSqlite()) {
        for (const QVariantList &row :
             c->query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, {QStringLiteral("C7")}).rows)
            lines << row.value(3).toString();
    } else {
        // A few hundred rows would be read whole by any plan: show what the
        // planner does when that costs.
        c->exec(QStringLiteral("SET enable_seqscan = off"));
        // PostgreSQL's EXPLAIN returns the plan as one text column, one row per line.
        for (const QVariantList &row :
             c->query(QStringLiteral("EXPLAIN ") + sql, {QStringLiteral("C7")}).rows)
            lines << row.value(0).toString();
    }
    const QString plan = lines.join(QLatin1Char('\n'));
    qInfo().noquote() << plan;
    // Either engine's plan must name contact1_colid_upper; the plan is logged first so a failure
    // shows it.
    QVERIFY2(plan.contains(QLatin1String("contact1_colid_upper")), qPrintable(plan));
}

void TestReportStore::initAddsTheCollectorIndex()
{
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    // As a database made before the index was.
    c->exec(QStringLiteral("DROP INDEX contact1_colid_upper"));

    QStringList added;
    // init reports Repaired and lists what it added, here only the index.
    QCOMPARE(int(Schema::init(*c, &added)), int(Schema::InitOutcome::Repaired));

    QCOMPARE(added, QStringList{QStringLiteral("index contact1_colid_upper")});
    // A second init finds the schema complete and adds nothing.
    QCOMPARE(int(Schema::init(*c)), int(Schema::InitOutcome::AlreadyCurrent));
}

void TestReportStore::paymentsNewestFirst()
{
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    // Account 10 gets three payments, one with an empty amount; account 20 is there to be left
    // out.
    const QString insert = QStringLiteral("INSERT INTO Paid (Account, AccountName, ItemNumber, "
                                          "CustomerPaymentAmount, CashDate) VALUES (?, ?, ?, ?, ?)");
    c->exec(insert, {10, QStringLiteral("Alpha"), QStringLiteral("1"), amount("100.01"), QDate(2026, 3, 1)});
    c->exec(insert, {10, QStringLiteral("Alpha"), QStringLiteral("2"), amount("0.99"), QDate(2026, 5, 1)});
    c->exec(insert, {10, QStringLiteral("Alpha"), QStringLiteral("3"), amount(nullptr), QDate(2026, 4, 1)});
    c->exec(insert, {20, QStringLiteral("Bravo"), QStringLiteral("4"), amount("5.00"), QDate(2026, 6, 1)});

    RecordSet rs;
    rs.open(c, ReportStore::paymentsSql(), {10}, LockType::Optimistic, QStringLiteral("Paid"));
    QCOMPARE(titles(rs),
             (QStringList{"Account", "AccountName", "ItemNumber", "CustomerPaymentAmount", "CashDate"}));
    QStringList items;
    for (int r = 0; r < rs.recordCount(); ++r)
        items << rs.valueAt(r, 2).toString();
    // Newest cash date first: May (2), April (3), March (1).
    QCOMPARE(items, (QStringList{"2", "3", "1"}));
    // 100.01 + 0.99 + empty = 101.00, written "101".
    QCOMPARE(ReportStore::totalText(ReportStore::columnTotal(rs, QStringLiteral("CustomerPaymentAmount"))),
             QStringLiteral("101"));

    RecordSet none;
    none.open(c, ReportStore::paymentsSql(), {30});
    // An account with no payments gives no rows, and its total is the bare label.
    QCOMPARE(none.recordCount(), 0);
    QCOMPARE(ReportStore::totalText(ReportStore::columnTotal(none, QStringLiteral("CustomerPaymentAmount"))),
             QStringLiteral("Total:"));
    QCOMPARE(ReportStore::firstAccountWithPayments(*c), std::optional<qlonglong>(10));
}

void TestReportStore::totalsAreExact_data()
{
    QTest::addColumn<QStringList>("amounts"); // "" is an empty value
    QTest::addColumn<QString>("total");
    // Sums a binary floating-point total would get wrong.
    QTest::newRow("tenths") << QStringList{"0.10", "0.20"} << "0.3";
    QTest::newRow("many cents") << QStringList(10, QStringLiteral("0.10")) << "1";
    QTest::newRow("large and small") << QStringList{"9007199254740.99", "0.01"} << "9007199254741";
    QTest::newRow("negative") << QStringList{"-600.86", "600.85"} << "-0.01";
    // Empty amounts add nothing, and 12.50 is written without its trailing zero.
    QTest::newRow("empty counts as nothing") << QStringList{"", "12.50", ""} << "12.5";
    // Rows that are all empty still total "0", unlike the bare "Total:" of a record set with no
    // rows.
    QTest::newRow("only empty values") << QStringList{"", ""} << "0";
}

void TestReportStore::totalsAreExact()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, total);
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    // One Paid row per amount on account 7, each with its own item number and its own day.
    for (int i = 0; i < amounts.size(); ++i)
        c->exec(QStringLiteral("INSERT INTO Paid (Account, ItemNumber, CustomerPaymentAmount, CashDate) "
                               "VALUES (?, ?, ?, ?)"),
                {7, QString::number(i),
                 amounts.at(i).isEmpty() ? QVariant() : amount(amounts.at(i).toLatin1().constData()),
                 QDate(2026, 1, 1).addDays(i)});
    RecordSet rs;
    rs.open(c, ReportStore::paymentsSql(), {7});
    // Empty amounts still make rows: the count matches the list, empties included.
    QCOMPARE(rs.recordCount(), amounts.size());
    QCOMPARE(ReportStore::totalText(ReportStore::columnTotal(rs, QStringLiteral("CustomerPaymentAmount"))),
             total);
}

void TestReportStore::placedAccountsEarliestFirst()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend != QLatin1String("sqlite"))
        QSKIP("The placement register is an embedded database file");
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Register.db"));
    // An absolute path given as the setting is used as it stands, with an empty main connection
    // string.
    const DataSource source = ReportSources::placementRegister(path, QString(), dir.path());
    // Create mode makes the file; initPlacementRegister then adds the PlacedAccounts table.
    const auto c = Connection::open(source.connectionString, Connection::OpenMode::Create);
    Schema::initPlacementRegister(*c);
    const QString insert = QStringLiteral("INSERT INTO PlacedAccounts (PlacedDate, ClientName, ClientEmail, "
                                          "Address1, Address2, City, State, ZipCode, AmountDue) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    c->exec(insert, {QDate(2026, 5, 2), QStringLiteral("Later Co"), QStringLiteral("later@example.com"),
                     QStringLiteral("1 Late St"), QVariant(), QStringLiteral("Miami"), QStringLiteral("FL"),
                     QStringLiteral("33101"), amount("10.00")});
    c->exec(insert, {QDate(2026, 1, 3), QStringLiteral("Earliest Co"), QStringLiteral("first@example.com"),
                     QStringLiteral("9 First Ave"), QStringLiteral("Suite 4"), QStringLiteral("Dallas"),
                     QStringLiteral("TX"), QStringLiteral("75201"), amount("1234.50")});
    // Middle Co has only a date and a name, every other field empty.
    c->exec(insert, {QDate(2026, 3, 4), QStringLiteral("Middle Co"), QVariant(), QVariant(), QVariant(),
                     QVariant(), QVariant(), QVariant(), QVariant()});

    RecordSet rs;
    rs.open(c, ReportStore::placedAccountsSql(), {}, LockType::Optimistic, QStringLiteral("PlacedAccounts"));
    // All 49 columns come back, named as placedAccountColumns() lists them.
    QCOMPARE(rs.fieldCount(), 49);
    QCOMPARE(titles(rs), ReportStore::placedAccountColumns());
    // Rows come by placed date, earliest first: January Earliest Co, March Middle Co, May Later
    // Co.
    QCOMPARE(rs.valueAt(0, 1).toString(), QStringLiteral("Earliest Co"));
    QCOMPARE(rs.valueAt(2, 1).toString(), QStringLiteral("Later Co"));

    const ReportStore::Placement p = ReportStore::placementAt(rs, 0);
    QCOMPARE(p.company, QStringLiteral("Earliest Co"));
    // The contact is taken from ClientName too, the same as the company.
    QCOMPARE(p.contact, QStringLiteral("Earliest Co"));
    QCOMPARE(p.email, QStringLiteral("first@example.com"));
    QCOMPARE(p.address1, QStringLiteral("9 First Ave"));
    QCOMPARE(p.address2, QStringLiteral("Suite 4"));
    QCOMPARE(p.city, QStringLiteral("Dallas"));
    QCOMPARE(p.state, QStringLiteral("TX"));
    QCOMPARE(p.zip, QStringLiteral("75201"));
    // 1234.50 is handed over as "1234.5", its trailing zero dropped.
    QCOMPARE(p.amount, QStringLiteral("1234.5"));
    // Empty values become empty texts.
    const ReportStore::Placement middle = ReportStore::placementAt(rs, 1);
    QCOMPARE(middle.amount, QString());
    QCOMPARE(middle.city, QString());
}

void TestReportStore::adjustmentsOfOneAccount()
{
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    const QString insert = QStringLiteral("INSERT INTO AdjustmentTable (ItemSerialNumber, AccountNumber, "
                                          "InvoiceNumber, TotalCharge) VALUES (?, ?, ?, ?)");
    // Account 10 has invoices 300 and 200; serial 4 has no account at all.
    c->exec(insert, {1, 10, QStringLiteral("300"), amount("1.00")});
    c->exec(insert, {2, 20, QStringLiteral("100"), amount("2.00")});
    c->exec(insert, {3, 10, QStringLiteral("200"), amount("3.00")});
    c->exec(insert, {4, QVariant(), QStringLiteral("150"), amount("4.00")});

    RecordSet all;
    all.open(c, ReportStore::adjustmentsSql());
    QCOMPARE(all.fieldCount(), 12);
    // The full list follows the invoice numbers 100, 150, 200, 300, which puts the serials as 2,
    // 4, 3, 1.
    QCOMPARE(column(all, QStringLiteral("ItemSerialNumber")), (QList<qlonglong>{2, 4, 3, 1}));

    RecordSet ten;
    ten.open(c, ReportStore::adjustmentsOfAccountSql(false), {10});
    // Account 10 alone, by invoice: 200 (serial 3) then 300 (serial 1).
    QCOMPARE(column(ten, QStringLiteral("ItemSerialNumber")), (QList<qlonglong>{3, 1}));
    RecordSet none;
    // With true and no parameter the statement picks the rows that have no account number: serial
    // 4 only.
    none.open(c, ReportStore::adjustmentsOfAccountSql(true));
    QCOMPARE(column(none, QStringLiteral("ItemSerialNumber")), (QList<qlonglong>{4}));
}

void TestReportStore::sources_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("dataFolder");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("location");

    // With an empty setting and a SQLite main database, Register.db is placed beside that database
    // and the data folder is not used.
    QTest::newRow("default beside the database") << ""
                                                 << "PROVIDER=SQLite;Data Source=/srv/data/TORVALE.db;"
                                                 << "/home/u"
                                                 << "PROVIDER=SQLite;Data Source=/srv/data/Register.db;"
                                                 << "/srv/data/Register.db";
    // With the main database on a server there is no folder beside it, so Register.db goes into
    // the data folder.
    QTest::newRow("default with a database on a server")
        << ""
        << "PROVIDER=PostgreSQL;Host=db.example;Database=torvale;"
        << "/home/u/data"
        << "PROVIDER=SQLite;Data Source=/home/u/data/Register.db;"
        << "/home/u/data/Register.db";
    QTest::newRow("a relative path is taken from the data folder")
        << "placements/Reg.db"
        << "PROVIDER=SQLite;Data Source=/srv/data/TORVALE.db;"
        << "/home/u"
        << "PROVIDER=SQLite;Data Source=/home/u/placements/Reg.db;"
        << "/home/u/placements/Reg.db";
    // Quotes round the setting are stripped.
    QTest::newRow("an absolute path, quoted") << "\"/mnt/f/Placements/Register.db\""
                                              << ""
                                              << "/home/u"
                                              << "PROVIDER=SQLite;Data Source=/mnt/f/Placements/Register.db;"
                                              << "/mnt/f/Placements/Register.db";
    // A semicolon separates keys in a connection string, so a path holding one is written quoted.
    QTest::newRow("a path holding a separator") << "/mnt/a;b/Register.db"
                                                << ""
                                                << "/home/u"
                                                << "PROVIDER=SQLite;Data Source=\"/mnt/a;b/Register.db\";"
                                                << "/mnt/a;b/Register.db";
    // A connection string given as the setting is used unchanged; its location names the database
    // and the host.
    QTest::newRow("a connection string on a server")
        << "PROVIDER=PostgreSQL;Host=db.example;Database=placements;"
        << ""
        << "/home/u"
        << "PROVIDER=PostgreSQL;Host=db.example;Database=placements;"
        << "database placements on db.example";
    // A password never appears in a message, even when someone typed one.
    QTest::newRow("a connection string with a password")
        << "PROVIDER=PostgreSQL;Host=db.example;Database=p;Password=secret;"
        << ""
        << "/home/u"
        << "PROVIDER=PostgreSQL;Host=db.example;Database=p;Password=secret;"
        << "the connection string of Placements/Register in torvale.ini";
}

void TestReportStore::sources()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend != QLatin1String("sqlite"))
        QSKIP("No database involved");
    QFETCH(QString, setting);
    QFETCH(QString, main);
    QFETCH(QString, dataFolder);
    QFETCH(QString, connection);
    QFETCH(QString, location);
    // Worked out from the texts alone; no file is opened.
    const DataSource source = ReportSources::placementRegister(setting, main, dataFolder);
    QCOMPARE(source.connectionString, connection);
    // Separators are normalised so the expected paths hold on Windows too.
    QCOMPARE(QDir::fromNativeSeparators(source.location), location);
    // Checked on every row, so the password of the last row is proven absent from the location.
    QVERIFY(!source.location.contains(QLatin1String("secret")));

    // The adjustments: the program's own database unless a connection string is set.
    QCOMPARE(ReportSources::adjustments(QString(), main).connectionString, main);
    QCOMPARE(ReportSources::adjustments(QStringLiteral("PROVIDER=PostgreSQL;Host=h;Database=adj;"), main)
                 .connectionString,
             QStringLiteral("PROVIDER=PostgreSQL;Host=h;Database=adj;"));
}

void TestReportStore::sourceThatCannotOpenNamesItsLocation()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend != QLatin1String("sqlite"))
        QSKIP("No database involved");
    QTemporaryDir dir;
    // A relative path under an empty temporary folder, so the file cannot exist.
    const DataSource missing =
        ReportSources::placementRegister(QStringLiteral("nowhere/Register.db"), QString(), dir.path());
    try {
        // open throws DbError; its description starts with the given name, capitalised, and holds
        // the location in parentheses.
        ReportSources::open(missing, QStringLiteral("placement register"));
        QFAIL("A missing register opened");
    } catch (const DbError &e) {
        QVERIFY2(e.description().contains(missing.location), qPrintable(e.description()));
        QVERIFY(e.description().startsWith(QLatin1String("The placement register (")));
    }
    // A password in the setting is refused and not repeated.
    const DataSource withPassword = ReportSources::adjustments(
        QStringLiteral("PROVIDER=PostgreSQL;Host=h;Database=d;Password=secret;"), {});
    // open refuses such a setting, with a message that speaks of a password but never repeats it.
    try {
        ReportSources::open(withPassword, QStringLiteral("adjustments source"));
        QFAIL("A connection string with a password opened");
    } catch (const DbError &e) {
        QVERIFY2(!e.description().contains(QLatin1String("secret")), qPrintable(e.description()));
        QVERIFY(e.description().contains(QLatin1String("password")));
    }
}

// No GUI is needed: only statements and texts are checked.
QTEST_GUILESS_MAIN(TestReportStore)
#include "tst_reportstore.moc"
