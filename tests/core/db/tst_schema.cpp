// The schema: every table and column the program names exists, with the
// keys it relies on; an older database is brought up to date in place.
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/values/Money.h"
#include "core/db/Schema.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace torvale;

// Each private slot below is a test function; with the global data that initTestCase_data adds, Qt
// Test runs every one of them once per backend row, so each check is made against each database
// backend the helper lists.
class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test treats the rows added here as global data, so the whole suite repeats for each
    // backend.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void everyTableAndColumnExists_data();
    void everyTableAndColumnExists();
    void keysAndDefaults();
    void initIsIdempotent();
    void upgradeKeepsRows();
    void placementRegister();
    void foreignDatabaseIsRefused();
    void missingPartsAreRepaired_data();
    void missingPartsAreRepaired();
    void ledgerViewShowsTheLedger();
    void ledgerHistoryTableIsKept();
};

// Supplies one row per table, with the column names spelled as the program's statements spell
// them: mixed case, with spaces ("Air Waybill serial number"), leading digits ("0-30") or symbols
// ("120+", "91+Percent"). Such names only work if the dialect quotes them.
void TestSchema::everyTableAndColumnExists_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    // The names as the program's statements use them, in their order where the order matters.
    QTest::newRow("Account") << "Account"
                             << QStringList{"COM",         "Account",   "Company", "ADDRESS1", "ADDRESS2",
                                            "CITY",        "STATE",     "ZIP",     "Phone",    "Fax",
                                            "Status",      "Balance",   "Notes",   "start",    "WatchStatus",
                                            "WatchReason", "Collector", "HVNotes", "Email",    "Contact",
                                            "LastWorked"};
    QTest::newRow("Notes") << "Notes" << QStringList{"Account", "Note", "Code", "Date"};
    QTest::newRow("Recall") << "Recall" << QStringList{"RecallDate", "RecallTime", "Collector",
                                                       "Account",    "Status",     "Task"};
    QTest::newRow("Contacts") << "Contacts" << QStringList{"Account", "ContactName", "Email",     "Phone",
                                                           "Fax",     "MakeCall",    "SendEmail", "SendFax"};
    QTest::newRow("Collectors") << "Collectors" << QStringList{"COLID", "CollectorName"};
    QTest::newRow("Portfolio") << "Portfolio" << QStringList{"PortfolioName"};
    QTest::newRow("CONTACT1") << "CONTACT1" << QStringList{"outid", "comtype", "current", "balx",
                                                           "colid", "Start",   "Com",     "Status"};
    // The four risk tables share one column list; each row is named after its table, so a failure
    // message shows which table it came from.
    for (const char *risk : {"RiskHundredThous", "RiskFiftyThous", "RiskTenThous", "RiskOneThous"})
        QTest::newRow(risk) << risk << QStringList{"AccountNumber", "TotalBalance", "0-30", "31-60",
                                                   "61-90",         "91-120",       "120+", "91+Percent"};
    QTest::newRow("Invoice") << "Invoice"
                             << QStringList{"Account",
                                            "InvoiceNumber",
                                            "InvoiceDate",
                                            "ItemSerialNumber",
                                            "ItemNumber",
                                            "CustomerName",
                                            "origincity",
                                            "ShipmentDestination",
                                            "TotalCharge",
                                            "Pay",
                                            "AirbillDate",
                                            "AirWaybillReferenceNumber",
                                            "ChargeCodeType",
                                            "AdjustmentCode",
                                            "Invoice",
                                            "Name",
                                            "Address1",
                                            "Address2",
                                            "City",
                                            "State",
                                            "ZipCode",
                                            "Country",
                                            "Phone1",
                                            "Phone2",
                                            "Fax",
                                            "ReferenceNum",
                                            "ContactName",
                                            "Email",
                                            "Website"};
    // Paid mixes plain names with names that contain spaces ("account number", "Process Date"), so
    // both the lookup and the quoted SELECT below are tested on both kinds.
    QTest::newRow("Paid") << "Paid"
                          << QStringList{"Account",
                                         "AccountName",
                                         "ItemNumber",
                                         "ItemSerialNumber",
                                         "CustomerPaymentAmount",
                                         "CashDate",
                                         "AirWaybillReferenceNumber",
                                         "Air Waybill serial number",
                                         "account number",
                                         "Process Date"};
    // Only the columns the program reads or writes are listed, so a table may hold more columns
    // than this row names.
    QTest::newRow("ContainerInvoice")
        << "ContainerInvoice"
        << QStringList{"Account",    "InvoiceDate", "ItemSerialNumber", "AirWaybillReferenceNumber",
                       "ActionCode", "TotalCharge"};
    QTest::newRow("AdjustmentTable") << "AdjustmentTable"
                                     << QStringList{"ItemSerialNumber", "TotalCharge",
                                                    "AccountNumber",    "AirWaybillReferenceNumber",
                                                    "AirbillDate",      "InvoiceNumber",
                                                    "InvoiceDate",      "CustomerName",
                                                    "InitiatedBy",      "DtInitiated",
                                                    "AdjustmentCode",   "Remarks"};
    QTest::newRow("APAYTARVIN") << "APAYTARVIN"
                                << QStringList{"Account",     "Invoice",    "Airline", "Origin",
                                               "Destination", "AirBill",    "Payment", "Company",
                                               "Page",        "Adjustment", "Y",       "Item"};
    QTest::newRow("GreenBook") << "GreenBook"
                               << QStringList{"DateReceived", "AccountNumber", "AccountName", "CheckNo",
                                              "CheckAmount",  "LInitial",      "ProcessDate", "PInitial",
                                              "BatchNumber",  "SplitCheck"};
    QTest::newRow("GreenBookSH") << "GreenBookSH"
                                 << QStringList{"DateReceived", "AccountNumber", "AccountName", "CheckNo",
                                                "CheckAmount",  "LInitial",      "ProcessDate", "PInitial",
                                                "BatchNumber",  "SplitCheck"};
    // Client is checked like a table here, although the repair test below treats it as a view;
    // columnsOf and the SELECT work the same on both.
    QTest::newRow("Client") << "Client" << QStringList{"Account", "InvoiceNumber", "ItemSerialNumber"};
}

// Makes two checks on each table. First, every listed name must appear among the reported columns.
// Second, a SELECT that names all of them through the dialect's quoting must run. The second check
// catches names that exist but cannot be written as the program writes them.
void TestSchema::everyTableAndColumnExists()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    // With true the database starts with the current schema installed, as initIsIdempotent
    // confirms. The tests that pass false build their own tables from nothing.
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    const QStringList present = c->columnsOf(table);
    // An empty column list means the table is absent; the message then names only the table, not
    // every column that failed.
    QVERIFY2(!present.isEmpty(), qPrintable(table));
    // columnsOf reports names in lower case, so each expected name is lowered before the lookup:
    // "ADDRESS1" must be found as "address1".
    for (const QString &col : columns)
        QVERIFY2(present.contains(col.toLower()), qPrintable(table + QLatin1Char('.') + col));
    // Each column can be named in a statement the way the program names it.
    QStringList selected;
    // ident() applies the dialect's identifier quoting, so a name such as "0-30" or "Process Date"
    // becomes a valid identifier in the statement.
    for (const QString &col : columns)
        selected << c->dialect().ident(col);
    // WHERE 1 = 0 makes the statement read no rows. It still has to be parsed against the table,
    // so any unknown or badly quoted name makes the query fail.
    c->query(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                 .arg(selected.join(QStringLiteral(", ")), c->dialect().ident(table)));
}

// Checks the constraints and defaults that the program's statements take for granted: key
// uniqueness, column order for inserts by position, the numeric reading of a text amount, and a
// self-numbering surrogate key.
void TestSchema::keysAndDefaults()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // Collectors: exactly two columns, new rows inserted by position.
    QCOMPARE(c->columnsOf(QStringLiteral("Collectors")), (QStringList{"colid", "collectorname"}));
    c->exec(QStringLiteral("INSERT INTO Collectors VALUES (?, ?)"),
            {QStringLiteral("ABC"), QStringLiteral("Ann")});
    // The same COLID "ABC" a second time must be refused with a DbError, which shows that COLID is
    // a key.
    QVERIFY_THROWS_EXCEPTION(DbError, c->exec(QStringLiteral("INSERT INTO Collectors VALUES (?, ?)"),
                                              {QStringLiteral("ABC"), QStringLiteral("Bo")}));
    // The work table: its first seven columns in order, AirBill unique, Adjustment 0 by default.
    QCOMPARE(c->columnsOf(QStringLiteral("APAYTARVIN")).mid(0, 7),
             (QStringList{"account", "invoice", "airline", "origin", "destination", "airbill", "payment"}));
    // Payment is given as the text "10.00"; the check two lines below reads it back as
    // Money::fromCents(1000), so the column stores a numeric amount, not the text.
    c->exec(QStringLiteral("INSERT INTO APAYTARVIN (Account, AirBill, Payment) VALUES (?, ?, ?)"),
            {QStringLiteral("1207"), QStringLiteral("12345678"), QStringLiteral("10.00")});
    // Adjustment was not supplied, so this value comes from the column's default.
    QCOMPARE(c->scalar(QStringLiteral("SELECT Adjustment FROM APAYTARVIN")), Money().toVariant());
    QCOMPARE(c->scalar(QStringLiteral("SELECT Payment FROM APAYTARVIN")), Money::fromCents(1000).toVariant());
    // This insert repeats the AirBill "12345678" of the row above and must be refused with a
    // DbError.
    QVERIFY_THROWS_EXCEPTION(
        DbError, c->exec(QStringLiteral("INSERT INTO APAYTARVIN (Account, AirBill) VALUES (?, ?)"),
                         {QStringLiteral("1"), QStringLiteral("12345678")}));
    // Account numbers are unique.
    c->exec(QStringLiteral("INSERT INTO Account (Account) VALUES (?)"), {1001});
    // The second insert of account 1001 must fail the same way.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             c->exec(QStringLiteral("INSERT INTO Account (Account) VALUES (?)"), {1001}));
    // The surrogate key is the last column and numbers rows by itself.
    QCOMPARE(c->columnsOf(QStringLiteral("Notes")).last(), QStringLiteral("recid"));
    // Neither row gives recid. Two distinct values afterwards mean the database filled in a
    // separate key for each row.
    c->exec(QStringLiteral("INSERT INTO Notes (Account, Note) VALUES (1001, 'a'), (1001, 'b')"));
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(DISTINCT recid) FROM Notes")).toInt(), 2);
}

// On a database that is already installed, init must recognise the current version and do nothing
// else. The outcomes are compared as ints.
void TestSchema::initIsIdempotent()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    QCOMPARE(Schema::installedVersion(*c), Schema::currentVersion);
    QCOMPARE(int(Schema::init(*c)), int(Schema::InitOutcome::AlreadyCurrent));
}

// Builds a database with no version record and a smaller account table, then checks three things.
// init reports Upgraded. The existing row survives. The missing column and the missing tables are
// added next to it.
void TestSchema::upgradeKeepsRows()
{
    TORVALE_FRESH_DATABASE(db, false);
    auto c = db.open();
    // An older database: an account table with fewer columns, no version, no other tables.
    c->exec(QStringLiteral(
        "CREATE TABLE account (account INTEGER NOT NULL PRIMARY KEY, company TEXT, balance NUMERIC)"));
    // This is the only row in the old table; the check after init reads its company back
    // unchanged.
    c->exec(QStringLiteral("INSERT INTO account VALUES (1207, 'Kept Cargo', 12.5)"));
    // -1 is what installedVersion reports when no version is recorded.
    QCOMPARE(Schema::installedVersion(*c), -1);
    QCOMPARE(int(Schema::init(*c)), int(Schema::InitOutcome::Upgraded));
    QCOMPARE(Schema::installedVersion(*c), Schema::currentVersion);
    QCOMPARE(c->scalar(QStringLiteral("SELECT company FROM account WHERE account = 1207")).toString(),
             QStringLiteral("Kept Cargo"));
    // hvnotes is not one of the three columns the old table was created with, so finding it shows
    // that the upgrade adds columns to an existing table.
    QVERIFY(c->columnsOf(QStringLiteral("account")).contains(QStringLiteral("hvnotes")));
    QVERIFY(c->tableExists(QStringLiteral("greenbook")));
    // The update proves the added column can be written, not just listed.
    c->exec(QStringLiteral("UPDATE account SET hvnotes = ? WHERE account = 1207"),
            {QStringLiteral("for the agency")});
}

// The placement register is set up by its own call on a bare database, apart from init.
void TestSchema::placementRegister()
{
    TORVALE_FRESH_DATABASE(db, false);
    auto c = db.open();
    Schema::initPlacementRegister(*c);
    const QStringList cols = c->columnsOf(QStringLiteral("PlacedAccounts"));
    // The count covers the named columns and the key column together.
    QCOMPARE(cols.size(), 50); // 49 named columns and the surrogate key
    QCOMPARE(cols.first(), QStringLiteral("placeddate"));
    // Index 48 is the 49th and last named column, which leaves the surrogate key at index 49.
    QCOMPARE(cols.at(48), QStringLiteral("zipcode"));
}

// Builds a database that holds another program's tables, including one called account with a
// different shape. init must refuse it with a DbError that names the foreign table, and it must
// leave every table and row exactly as it found them.
void TestSchema::foreignDatabaseIsRefused()
{
    TORVALE_FRESH_DATABASE(db, false);
    auto c = db.open();
    // Another program's tables, one of them named like one of ours.
    c->exec(QStringLiteral("CREATE TABLE moz_places (id INTEGER, url TEXT)"));
    // This account table shares a name with one of the program's tables but has a single unrelated
    // column, so name matching alone must not be enough to claim the database.
    c->exec(QStringLiteral("CREATE TABLE account (owner TEXT)"));
    c->exec(QStringLiteral("INSERT INTO account VALUES ('someone')"));
    try {
        // If init returns at all, the database was claimed, and the next line fails the test.
        Schema::init(*c);
        QFAIL("a foreign database was taken over");
    } catch (const DbError &e) {
        // The message must name the foreign table as well as give the refusal, so that the user
        // can see why the database was rejected.
        QVERIFY2(e.description().contains(QStringLiteral("moz_places")), qPrintable(e.description()));
        QVERIFY2(e.description().contains(QStringLiteral("not a Torvale database")),
                 qPrintable(e.description()));
    }
    // A new connection reads only what the database itself now holds.
    auto again = db.open();
    // The account table still has only its owner column, so no columns were added to it.
    QCOMPARE(again->columnsOf(QStringLiteral("account")), QStringList{QStringLiteral("owner")});
    QVERIFY(!again->tableExists(QStringLiteral("notes")));
    // No version table was created either, so a later init will still treat this database as
    // foreign.
    QVERIFY(!again->tableExists(QStringLiteral("torvale_schema")));
    QCOMPARE(again->scalar(QStringLiteral("SELECT owner FROM account")).toString(),
             QStringLiteral("someone"));
}

// Each row pairs a damaging statement with the one name, in the form "kind name", that init must
// report as restored. Tables and columns use the program's spelling; indexes and views appear in
// the spelling shown.
void TestSchema::missingPartsAreRepaired_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("missing");
    QTest::newRow("table") << "DROP TABLE portfolio"
                           << "table Portfolio";
    // A table the audit trail does not watch: SQLite refuses to drop a
    // column that a trigger names.
    QTest::newRow("column") << "ALTER TABLE contact1 DROP COLUMN status"
                            << "column CONTACT1.Status";
    // This index is defined by the schema, so the damage must be reported even though no table or
    // column is missing.
    QTest::newRow("index") << "DROP INDEX notes_account_date"
                           << "index notes_account_date";
    QTest::newRow("view") << "DROP VIEW client"
                          << "view client";
    QTest::newRow("ledger view") << "DROP VIEW greenbooksh"
                                 << "view GreenBookSH";
}

// A database whose version row says current but whose tables do not (a
// fill or an edit by hand gone wrong) is repaired, never taken as complete.
void TestSchema::missingPartsAreRepaired()
{
    QFETCH(QString, damage);
    QFETCH(QString, missing);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // This row is written before the damage, so the checks after the repair can show that
    // repairing loses no data.
    c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (1207, 'Kept Cargo')"));
    c->exec(damage);
    // The repair runs on a fresh connection, so init works from what the database reports after
    // the damage.
    auto fresh = db.open();
    QStringList added;
    // init fills added with the names of the parts it created again.
    QCOMPARE(int(Schema::init(*fresh, &added)), int(Schema::InitOutcome::Repaired));
    QCOMPARE(added, QStringList{missing});
    QStringList none;
    // The second pass must report AlreadyCurrent and add nothing, which shows the repair was
    // complete and was not applied twice.
    QCOMPARE(int(Schema::init(*fresh, &none)), int(Schema::InitOutcome::AlreadyCurrent));
    QVERIFY(none.isEmpty());
    // The repair must not add a second version row.
    QCOMPARE(fresh->scalar(QStringLiteral("SELECT count(*) FROM torvale_schema")).toInt(), 1);
    QCOMPARE(fresh->scalar(QStringLiteral("SELECT company FROM account WHERE account = 1207")).toString(),
             QStringLiteral("Kept Cargo"));
    // The column counts are compared against each table definition, so a repaired column that was
    // added twice, or one left missing, is caught.
    for (const TableDef &t : Schema::tables())
        QCOMPARE(fresh->columnsOf(t.name).size(), t.columns.size());
}

// The account-number check search reads GreenBookSH: a fresh database makes
// it a view of the ledger, so a check entered there is found at once.
void TestSchema::ledgerViewShowsTheLedger()
{
    // Writes one check to greenbook and finds it through greenbooksh straight away. This works
    // only because greenbooksh is a view over greenbook.
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // The amount of 10010 cents is passed as a Money value, the same way the program binds
    // amounts.
    c->exec(QStringLiteral("INSERT INTO greenbook (datereceived, accountnumber, checkno, checkamount) "
                           "VALUES (?, '1207', '5001', ?)"),
            {QDate(2026, 12, 1), Money::fromCents(10010).toVariant()});
    QCOMPARE(
        c->scalar(QStringLiteral("SELECT checkno FROM greenbooksh WHERE accountnumber = '1207'")).toString(),
        QStringLiteral("5001"));
    // The view exposes the same ten columns that the column test lists for GreenBookSH.
    QCOMPARE(c->columnsOf(QStringLiteral("greenbooksh")).size(), 10);
}

// A database that already holds GreenBookSH as a table of its own (filled
// elsewhere) keeps it and its rows; nothing is reported missing.
void TestSchema::ledgerHistoryTableIsKept()
{
    // Swaps the greenbooksh view for a table with the same ten columns and an existing row. init
    // must accept the table as it is: AlreadyCurrent, with nothing reported missing. Its rows must
    // stay, and it must remain writable.
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // The view has to be dropped first, because a table cannot be created under a name the view
    // still holds.
    c->exec(QStringLiteral("DROP VIEW greenbooksh"));
    c->exec(
        QStringLiteral("CREATE TABLE greenbooksh (datereceived DATE, accountnumber TEXT, accountname TEXT, "
                       "checkno TEXT, checkamount NUMERIC, linitial TEXT, processdate TEXT, pinitial TEXT, "
                       "batchnumber TEXT, splitcheck TEXT)"));
    // The row goes straight into the table and has no counterpart in greenbook, so reading it back
    // after init shows the table was not replaced by the view.
    c->exec(QStringLiteral("INSERT INTO greenbooksh (accountnumber, checkno) VALUES ('1207', 'old-1')"));
    auto fresh = db.open();
    QStringList added;
    // A table in the view's place counts as present, so init reports AlreadyCurrent, not Repaired.
    QCOMPARE(int(Schema::init(*fresh, &added)), int(Schema::InitOutcome::AlreadyCurrent));
    QVERIFY2(added.isEmpty(), qPrintable(added.join(QStringLiteral(", "))));
    QCOMPARE(fresh->scalar(QStringLiteral("SELECT checkno FROM greenbooksh")).toString(),
             QStringLiteral("old-1"));
    // The insert must succeed, and the count of 2 confirms that both the old row and the new one
    // live in the table itself.
    fresh->exec(QStringLiteral("INSERT INTO greenbooksh (accountnumber, checkno) VALUES ('1207', 'old-2')"));
    QCOMPARE(fresh->scalar(QStringLiteral("SELECT count(*) FROM greenbooksh")).toInt(), 2);
}

// Q_OBJECT is declared in this .cpp file, so the moc output has to be included at the end.
// QTEST_GUILESS_MAIN runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
