// Loading the client's CSV files: what lands in each table, every kind of
// bad file refused with its line and reason and nothing changed, encodings,
// the new-account rules and the load log, on every database engine.
#include "accounts/AccountMaintenanceRules.h"
#include "core/db/Connection.h"
#include "core/db/Schema.h"
#include "core/files/TextFile.h"
#include "core/platform/Clock.h"
#include "core/values/Money.h"
#include "load/CsvLoad.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

// Fixed instant that every FakeClock starts from, so defaults and log times are predictable: new
// accounts take its date as Start, and the load log records it as loadedAt.
const QDateTime kNow(QDate(2026, 12, 15), QTime(8, 30));

QString sampleDir()
{
    // TORVALE_SOURCE_DIR must expand to a string literal, since it is joined to the path text at
    // compile time; the directory holds one <table>.csv sample per loadable table.
    return QStringLiteral(TORVALE_SOURCE_DIR "/docs/samples");
}

// Writes the bytes exactly as given, with no text-mode line-end translation, so CR-only ends,
// byte-order marks and stray bytes reach the loader unchanged; the file lives inside dir, which
// must outlive the load.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A failed open or a short write stops the whole run with qFatal rather than letting a load
    // read a partial file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Renders one stored value the way the golden file and the expected strings spell it: amounts
// through Money as decimal text (a stored 1250.5 shows as 1250.50), dates as ISO, date-times to
// the second, integers as plain numbers, and anything else quoted.
QString shown(const QVariant &value, ColumnType type)
{
    switch (type) {
    case ColumnType::Amount:
        return Money::fromValue(value).value().toDecimalString();
    case ColumnType::Date:
        return value.toDate().toString(Qt::ISODate);
    case ColumnType::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case ColumnType::Integer:
        return QString::number(value.toLongLong());
    default: {
        QString text = value.toString();
        // Carriage returns and line feeds are escaped so a field that held a line break stays on
        // one dump line, which the line-by-line comparison with the golden file needs.
        text.replace(QLatin1String("\r"), QLatin1String("\\r"))
            .replace(QLatin1String("\n"), QLatin1String("\\n"));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    }
}

// Every row of a table as "Table: column=value; ...", the columns that hold
// a value only, sorted (the engines order nulls differently).
QStringList dump(Connection &conn, const QString &table)
{
    // The column list comes from the schema, not from the database, so every engine dumps the same
    // columns in the same order.
    const TableDef *def = Schema::table(table);
    QVector<ColumnDef> columns;
    QStringList names;
    for (const ColumnDef &c : def->columns) {
        // Auto keys and generated columns are left out because the database fills them itself; the
        // dump shows only what the file or the load rules supplied.
        if (c.type == ColumnType::AutoKey || !c.generatedFrom.isEmpty())
            continue;
        columns.append(c);
        // Names go through the dialect's quoting because some, such as "account number", hold a
        // space and engines treat letter case differently.
        names << conn.dialect().ident(c.name);
    }
    QStringList lines;
    const QueryResult r = conn.query(QStringLiteral("SELECT %1 FROM %2")
                                         .arg(names.join(QStringLiteral(", ")), conn.dialect().ident(table)));
    // row.at(i) lines up with columns.at(i) because the SELECT lists the columns in the order they
    // were collected.
    for (const QVariantList &row : r.rows) {
        QStringList parts;
        for (int i = 0; i < columns.size(); ++i) {
            if (!row.at(i).isNull())
                parts << columns.at(i).name + QLatin1Char('=') + shown(row.at(i), columns.at(i).type);
        }
        lines << table + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
    }
    lines.sort();
    return lines;
}

// Row count through the dialect's quoting, returned as qlonglong so it compares directly with
// result.rows and with the expected counts.
qlonglong count(Connection &conn, const QString &table)
{
    return conn.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(conn.dialect().ident(table)))
        .toLongLong();
}

// Every load in these tests runs under the same user name, which the refusal text and the load log
// are expected to repeat; allProblems makes the loader list every fault instead of stopping at the
// first.
CsvLoad::Options optionsFor(const QString &table, bool allProblems = false)
{
    CsvLoad::Options options;
    options.table = table;
    options.user = QStringLiteral("Dana Whitfield");
    options.allProblems = allProblems;
    return options;
}

} // namespace

// Each slot builds its own fresh database and opens its own connection, so slots share no state;
// the whole set runs once per database backend.
class tst_CsvLoad : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs every slot once for each global data row, and TestDatabase adds one row per backend;
    // this is why some slots skip or branch on isSqlite and canCopy.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    // The sample files of the documentation, loaded in the order of the
    // daily routine, give exactly the rows of the golden file.
    void samplesMatchTheGoldenFile()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        FakeClock clock(kNow);
        // The golden file is compared line by line, so both the order of loadableTables and the
        // sort inside each dump decide whether it matches.
        const QStringList tables = CsvLoad::loadableTables();
        QStringList actual;
        for (const QString &table : tables) {
            const QString path = sampleDir() + QLatin1Char('/') + table + QStringLiteral(".csv");
            const CsvLoad::Result result = CsvLoad::loadFile(*conn, clock, path, optionsFor(table));
            QVERIFY2(result.loaded, qPrintable(table + QStringLiteral(": ") + result.refusal()));
            // The database is new, so the table holds only this file's rows and the loader's row
            // count must equal the table's count.
            QCOMPARE(result.rows, count(*conn, table));
            actual << dump(*conn, table);
        }
        // If TORVALE_TEST_DATA is unset the path becomes "/load/samples.txt"; readLines then fails
        // and the QVERIFY2 below shows its error.
        const TextFile::LinesResult golden = TextFile::readLines(qEnvironmentVariable("TORVALE_TEST_DATA") +
                                                                     QStringLiteral("/load/samples.txt"),
                                                                 TextFile::Encoding::Utf8);
        QVERIFY2(golden.ok(), qPrintable(golden.error));
        QCOMPARE(actual, golden.lines);
    }

    void badFile_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");

        QTest::newRow("amount not a number, after a good row")
            << "Invoice" << QByteArray("Account,TotalCharge\r\n1,12.50\r\n2,12x\r\n")
            << "line 3, column TotalCharge: \"12x\" is not an amount";
        // The semicolon in the header makes it the separator, so the comma inside 438,10 is read
        // as a decimal comma, which amounts do not accept.
        QTest::newRow("amount with a decimal comma")
            << "Paid" << QByteArray("Account;CustomerPaymentAmount\r\n1;438,10\r\n")
            << "line 2, column CustomerPaymentAmount: \"438,10\" is not an amount";
        // Thousands groups must hold three digits; accountRules shows "1,250.5" accepted and
        // stored as 1250.50.
        QTest::newRow("amount with a broken thousands group")
            << "Invoice" << QByteArray("Account,TotalCharge\r\n1,\"1,23.00\"\r\n")
            << "line 2, column TotalCharge: \"1,23.00\" is not an amount";
        QTest::newRow("whole number with a letter")
            << "Invoice" << QByteArray("Account,ItemSerialNumber\r\n1,4000010A\r\n")
            << "line 2, column ItemSerialNumber: \"4000010A\" is not a whole number";
        // The Account column of ContainerInvoice is a whole number, so 90.5 is refused, not
        // rounded.
        QTest::newRow("whole number with decimals")
            << "ContainerInvoice" << QByteArray("Account,TotalCharge\r\n90.5,1\r\n")
            << "line 2, column Account: \"90.5\" is not a whole number";
        // A month/day/year date is checked against the calendar: the month has no 30th day.
        QTest::newRow("month/day/year that does not exist")
            << "Invoice" << QByteArray("Account,InvoiceDate\r\n1,2/30/2026\r\n")
            << "line 2, column InvoiceDate: the date 2/30/2026 does not exist";
        QTest::newRow("ISO date that does not exist")
            << "Paid" << QByteArray("Account,CashDate\r\n1,2026-02-29\r\n")
            << "line 2, column CashDate: the date 2026-02-29 does not exist";
        // The message names the two accepted forms, ISO and month/day/year; slashes in year-first
        // order are neither.
        QTest::newRow("date in another form")
            << "GreenBook" << QByteArray("DateReceived,CheckNo\r\n2026/01/05,1\r\n")
            << "line 2, column DateReceived: \"2026/01/05\" is not a date (write 2026-01-31 or 1/31/2026)";
        // Only the time part is quoted in the message, because the date part parsed.
        QTest::newRow("time of day that does not exist")
            << "AdjustmentTable" << QByteArray("ItemSerialNumber,DtInitiated\r\n1,2026-01-05 25:10\r\n")
            << "line 2, column DtInitiated: \"25:10\" is not a time of day";
        // The length limit comes from the column's schema size, two characters for STATE.
        QTest::newRow("text longer than its column")
            << "Account" << QByteArray("Account,COM,STATE\r\n7001,P,ILL\r\n")
            << "line 2, column STATE: \"ILL\" is longer than 2 characters";
        QTest::newRow("one-character flag")
            << "GreenBook" << QByteArray("CheckNo,SplitCheck\r\n1,YN\r\n")
            << "line 2, column SplitCheck: \"YN\" is longer than 1 characters";
        QTest::newRow("existing account number")
            << "Account" << QByteArray("Account,COM\r\n7001,P\r\n5000,P\r\n")
            << "line 3, column Account: the account number 5000 already exists";
        // "07001" is read as the number 7001, so the duplicate check works on the value and names
        // the line where it first appeared.
        QTest::newRow("same account twice in the file")
            << "Account" << QByteArray("Account,COM\r\n7001,P\r\n7002,P\r\n07001,P\r\n")
            << "line 4, column Account: the account number 7001 is on line 2 already";
        // The account-number and portfolio messages use a different wording, capitalised and
        // ending in "!", from the loader's own messages.
        QTest::newRow("account number not numeric")
            << "Account" << QByteArray("Account,COM\r\n12A,P\r\n")
            << "line 2, column Account: The field Account: is numeric only!";
        QTest::newRow("account number empty")
            << "Account" << QByteArray("Account,COM,Company\r\n,P,X\r\n")
            << "line 2, column Account: The field Account: can not be empty!";
        QTest::newRow("portfolio empty") << "Account" << QByteArray("Account,COM\r\n7001,\r\n")
                                         << "line 2, column COM: The field Portfolio can not be empty!";
        QTest::newRow("portfolio left out") << "Account" << QByteArray("Account,Company\r\n7001,X\r\n")
                                            << "line 2, column COM: The field Portfolio can not be empty!";
        QTest::newRow("account file without the account column")
            << "Account" << QByteArray("Company,COM\r\nX,P\r\n")
            << "line 1, column Account: the header does not name the column Account";
        QTest::newRow("column the table does not have")
            << "Invoice" << QByteArray("Account,Colour\r\n1,red\r\n")
            << "line 1, column Colour: the table Invoice has no column Colour";
        QTest::newRow("column the table fills itself")
            << "Paid" << QByteArray("Account,account number\r\n1,1\r\n")
            << "line 1, column account number: the table Paid fills the column account number itself";
        QTest::newRow("header after blank lines")
            << "Invoice" << QByteArray("\r\n\r\nAccount,Colour\r\n1,red\r\n")
            << "line 3, column Colour: the table Invoice has no column Colour";
        // Header names match regardless of letter case, so "account" repeats "Account"; the
        // columns are counted from 1.
        QTest::newRow("column named twice")
            << "Invoice" << QByteArray("Account,account\r\n1,1\r\n")
            << "line 1, column Account: the header names the column Account twice (columns 1 and 2)";
        QTest::newRow("too few fields") << "Invoice" << QByteArray("Account,InvoiceNumber\r\n1,7\r\n2\r\n")
                                        << "line 3: the row has 1 fields where the header names 2 columns";
        QTest::newRow("too many fields") << "Invoice" << QByteArray("Account,InvoiceNumber\r\n1,7,8\r\n")
                                         << "line 2: the row has 3 fields where the header names 2 columns";
        QTest::newRow("quote never closed")
            << "Invoice" << QByteArray("Account,CustomerName\r\n1,x\r\n2,\"open\r\n3,y\r\n")
            << "line 3: the quoted field that starts on line 3 is never closed";
        QTest::newRow("bad row after a line break in quotes")
            << "Invoice" << QByteArray("Account,CustomerName\r\n1,\"a\r\nb\"\r\n2x,c\r\n")
            << "line 4, column Account: \"2x\" is not a whole number";
        QTest::newRow("CR-only line ends") << "Invoice" << QByteArray("Account,TotalCharge\r1,12.50\r2,12x\r")
                                           << "line 3, column TotalCharge: \"12x\" is not an amount";
        QTest::newRow("UTF-8 file with a stray byte")
            << "Invoice" << QByteArray("Account,CustomerName\r\n1,Z\xC3\xBCrich\r\n2,Gen\xE8ve\r\n")
            << "line 3: the file is UTF-8, but this line holds a byte that is not UTF-8 (0xE8); save the "
               "file again as UTF-8";
        // An empty file has no line to name, so the message carries no line number.
        QTest::newRow("empty file") << "Invoice" << QByteArray()
                                    << "the file is empty; it needs a header row naming its columns";
    }

    // A bad file is refused at its first fault, with its line, column and
    // reason, and leaves the table and the load log as they were.
    void badFile()
    {
        QFETCH(QString, table);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        // Account 5000 is added outside any load so the "existing account number" row has
        // something to collide with; it does not write to the load log.
        AccountMaintenanceRules::NewAccount existing;
        existing.account = 5000;
        existing.company = QStringLiteral("Existing Freight");
        existing.portfolio = QStringLiteral("P");
        existing.start = kNow.date();
        AccountMaintenanceRules::insertAccount(*conn, existing);
        // The snapshot is taken after that insert, so it already holds account 5000 when the table
        // is Account.
        const QStringList before = dump(*conn, table);

        FakeClock clock(kNow);
        QTemporaryDir dir;
        const CsvLoad::Result result = CsvLoad::loadFile(
            *conn, clock, writeFile(dir, QStringLiteral("bad.csv"), bytes), optionsFor(table));
        QVERIFY(!result.loaded);
        QCOMPARE(result.rows, 0);
        // Exactly one problem, because optionsFor leaves allProblems off and the loader stops at
        // the first fault.
        QCOMPARE(result.problems.size(), 1);
        QCOMPARE(result.problems.first().text(), expected);
        QCOMPARE(dump(*conn, table), before);
        QCOMPARE(count(*conn, QStringLiteral("LoadLog")), 0);
    }

    // With every problem asked for, each bad row is listed in file order and
    // still nothing is loaded.
    void everyProblemListed()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        FakeClock clock(kNow);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("invoices.csv"),
                                       "Account,InvoiceDate,TotalCharge,ItemNumber\r\n"
                                       "1,1/5/2026,10.00,176\r\n"
                                       "x,1/6/2026,11.00,176\r\n"
                                       "3,1/7/2026,12.00,176\r\n"
                                       "4,13/1/2026,abc,176\r\n"
                                       "5,1/9/2026,14.00\r\n"
                                       "6,1/10/2026,15.00,176\r\n");
        // The table is named in lower case and still accepted; only names that match no loadable
        // table are refused.
        const CsvLoad::Result result =
            CsvLoad::loadFile(*conn, clock, path, optionsFor(QStringLiteral("invoice"), true));
        QVERIFY(!result.loaded);
        QCOMPARE(
            CsvLoad::reportLines(path, result),
            QStringList({QStringLiteral("invoices.csv: 4 problem(s); nothing was loaded."),
                         QStringLiteral("line 3, column Account: \"x\" is not a whole number"),
                         QStringLiteral("line 5, column InvoiceDate: the date 13/1/2026 does not exist"),
                         QStringLiteral("line 5, column TotalCharge: \"abc\" is not an amount"),
                         QStringLiteral("line 6: the row has 3 fields where the header names 4 columns")}));
        // The refusal gives the first problem and counts the others: four in all, so "3 more".
        QCOMPARE(result.refusal(),
                 QStringLiteral("line 3, column Account: \"x\" is not a whole number (and 3 more problems)"));
        QCOMPARE(count(*conn, QStringLiteral("Invoice")), 0);
        QCOMPARE(count(*conn, QStringLiteral("LoadLog")), 0);
    }

    void encodingsGiveTheSameRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        // The quoted field shows that a separator inside quotes stays part of the text; the two
        // date forms both end up as ISO dates.
        const QString text = QStringLiteral("Account;AccountName;CustomerPaymentAmount;CashDate\r\n"
                                            "1;Zürich Frachtgesellschaft;10.00;2026-01-05\r\n"
                                            "2;\"Société Générale; Fret\";20.50;1/6/2026\r\n"
                                            "3;Ørsted – Cargo €;30.25;2026-01-07\r\n");
        QTest::newRow("UTF-8") << text.toUtf8() << "UTF-8";
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << "UTF-8";
        // Every character of the text exists in Windows-1252, so all three byte forms carry the
        // same text and must give identical rows.
        QTest::newRow("Windows-1252") << TextFile::encodeCp1252(text) << "Windows-1252";
    }

    void encodingsGiveTheSameRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        FakeClock clock(kNow);
        QTemporaryDir dir;
        const CsvLoad::Result result =
            CsvLoad::loadFile(*conn, clock, writeFile(dir, QStringLiteral("paid.csv"), bytes),
                              optionsFor(QStringLiteral("Paid")));
        QVERIFY2(result.loaded, qPrintable(result.refusal()));
        // result.encoding reports what the loader detected from the bytes alone, since the options
        // name no encoding.
        QCOMPARE(result.encoding, encoding);
        // The separator is detected from the header, as the options name none.
        QCOMPARE(result.separator, ';');
        QCOMPARE(dump(*conn, QStringLiteral("Paid")),
                 QStringList({QStringLiteral("Paid: Account=1; AccountName=\"Zürich Frachtgesellschaft\"; "
                                             "CustomerPaymentAmount=10.00; CashDate=2026-01-05"),
                              QStringLiteral("Paid: Account=2; AccountName=\"Société Générale; Fret\"; "
                                             "CustomerPaymentAmount=20.50; CashDate=2026-01-06"),
                              QStringLiteral("Paid: Account=3; AccountName=\"Ørsted – Cargo €\"; "
                                             "CustomerPaymentAmount=30.25; CashDate=2026-01-07")}));
    }

    void accountRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The address fields are expected to be "0" whenever the file does not give them.
        const QString zeros =
            QStringLiteral("ADDRESS1=\"0\"; ADDRESS2=\"0\"; CITY=\"0\"; STATE=\"0\"; ZIP=\"0\"; ");
        // Only the number and the portfolio are given: Company, Collector, Email and Contact
        // become "0", Status becomes AD, Balance 0.00 and Start the clock's date; Phone stays null
        // and so is absent from the dump.
        QTest::newRow("only the number and the portfolio")
            << QByteArray("Account,COM\r\n7001,AIR\r\n")
            << QStringLiteral("Account: Account=7001; Company=\"0\"; ") + zeros +
                   QStringLiteral(
                       "Status=\"AD\"; Balance=0.00; Start=2026-12-15; Collector=\"0\"; Email=\"0\"; "
                       "Contact=\"0\"; COM=\"AIR\"");
        // Lower-case headers match; the spaces round 7002 are trimmed; apostrophes are stored as
        // backticks; "1,250.5" becomes 1250.50; the month/day/year Start becomes ISO; a blank
        // collector gets "0" as if absent; the phone is kept as written.
        QTest::newRow("apostrophe, blanks, start and status given")
            << QByteArray("account,company,com,start,status,balance,collector,phone\r\n"
                          " 7002 ,O'Neil's Freight,AIR,3/4/2025,PIF,\"1,250.5\",  ,(312) 555-0101\r\n")
            << QStringLiteral("Account: Account=7002; Company=\"O`Neil`s Freight\"; ") + zeros +
                   QStringLiteral(
                       "Phone=\"(312) 555-0101\"; Status=\"PIF\"; Balance=1250.50; Start=2025-03-04; "
                       "Collector=\"0\"; Email=\"0\"; Contact=\"0\"; COM=\"AIR\"");
        // Empty Status and Start fields get the same defaults as columns left out of the header.
        QTest::newRow("blank status and start take the defaults")
            << QByteArray("Account,COM,Status,Start\r\n7003,AIR,,\r\n")
            << QStringLiteral("Account: Account=7003; Company=\"0\"; ") + zeros +
                   QStringLiteral(
                       "Status=\"AD\"; Balance=0.00; Start=2026-12-15; Collector=\"0\"; Email=\"0\"; "
                       "Contact=\"0\"; COM=\"AIR\"");
    }

    // New accounts get what the add-account window would give them.
    void accountRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        FakeClock clock(kNow);
        QTemporaryDir dir;
        const CsvLoad::Result result =
            CsvLoad::loadFile(*conn, clock, writeFile(dir, QStringLiteral("accounts.csv"), bytes),
                              optionsFor(QStringLiteral("Account")));
        QVERIFY2(result.loaded, qPrintable(result.refusal()));
        // A single expected row also shows that the load added no other account.
        QCOMPARE(dump(*conn, QStringLiteral("Account")), QStringList{expected});
    }

    // Each file loaded writes one audit entry naming it, its table and rows;
    // its rows write none of their own, into audited tables or not.
    void loadWritesOneAuditEntryPerFile()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        FakeClock clock(kNow);
        QTemporaryDir dir;
        // The files load in this order and hold 2, 3 and 1 rows. The Invoice row uses account
        // 7001, loaded just before.
        const QList<std::pair<QString, QByteArray>> files{
            {QStringLiteral("Account"),
             QByteArray("Account,Company,COM\r\n7001,Acme,AIR\r\n7002,Beta,AIR\r\n")},
            {QStringLiteral("GreenBook"),
             QByteArray("CheckNo,CheckAmount\r\n1,10.00\r\n2,20.00\r\n3,30.00\r\n")},
            {QStringLiteral("Invoice"), QByteArray("Account,TotalCharge\r\n7001,12.50\r\n")}};
        for (const auto &[table, bytes] : files) {
            const CsvLoad::Result result = CsvLoad::loadFile(
                *conn, clock, writeFile(dir, table + QStringLiteral(".csv"), bytes), optionsFor(table));
            QVERIFY2(result.loaded, qPrintable(result.refusal()));
        }
        // ORDER BY RecId returns the entries in the order they were written, which matches the
        // order of files.
        const QueryResult trail = conn->query(
            QStringLiteral("SELECT TableName, RowKey, Action, Changes FROM AuditLog ORDER BY RecId"));
        // Three entries for three files: the six rows loaded left no entries of their own.
        QCOMPARE(int(trail.rows.size()), 3);
        const QStringList rowCounts{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")};
        for (int i = 0; i < 3; ++i) {
            const QVariantList &row = trail.rows.at(size_t(i));
            QCOMPARE(row.at(0).toString(), files.at(i).first);
            // RowKey holds the file's name alone, without the temporary directory.
            QCOMPARE(row.at(1).toString(), files.at(i).first + QStringLiteral(".csv"));
            QCOMPARE(row.at(2).toString(), QStringLiteral("load"));
            // The Changes text must contain the triple "Rows", null and the file's row count, for
            // example ["Rows",null,3] for GreenBook.
            QVERIFY2(row.at(3).toString().contains(QStringLiteral("[\"Rows\",null,%1]").arg(rowCounts.at(i))),
                     qPrintable(row.at(3).toString()));
        }
        // Changes after the load are written row by row again.
        conn->exec(QStringLiteral("UPDATE account SET company = 'Acme Two' WHERE account = 7001"));
        // A plain UPDATE issued after the loads writes exactly one update entry.
        QCOMPARE(
            conn->scalar(QStringLiteral("SELECT count(*) FROM AuditLog WHERE Action = 'update'")).toInt(), 1);
    }

    // The load log refuses the same bytes a second time, whatever the file
    // is called, and --again loads them once more.
    void secondLoadRefusedUnlessAgain()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        FakeClock clock(kNow);
        QFile sample(sampleDir() + QStringLiteral("/Invoice.csv"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        // The same bytes are written under two names, so only the content can tell the loader that
        // the second file was loaded before.
        const QByteArray bytes = sample.readAll();
        QTemporaryDir dir;
        const QString first = writeFile(dir, QStringLiteral("monday.csv"), bytes);
        const QString second = writeFile(dir, QStringLiteral("monday-copy.csv"), bytes);

        const CsvLoad::Result loaded =
            CsvLoad::loadFile(*conn, clock, first, optionsFor(QStringLiteral("Invoice")));
        QVERIFY2(loaded.loaded, qPrintable(loaded.refusal()));
        // The sample Invoice.csv holds four rows.
        QCOMPARE(loaded.rows, 4);
        const QStringList rows = dump(*conn, QStringLiteral("Invoice"));

        // The clock moves an hour so the second log entry's time differs from the first's.
        clock.advanceSeconds(3600);
        const CsvLoad::Result refused =
            CsvLoad::loadFile(*conn, clock, second, optionsFor(QStringLiteral("Invoice")));
        QVERIFY(!refused.loaded);
        QVERIFY(refused.alreadyLoaded);
        // The refusal names the first load's file name, table, row count, time to the minute and
        // user.
        QCOMPARE(refused.refusal(),
                 QStringLiteral("the same file was loaded before: monday.csv into Invoice (4 rows) "
                                "on 2026-12-15 08:30 by Dana Whitfield"));
        QCOMPARE(dump(*conn, QStringLiteral("Invoice")), rows);

        CsvLoad::Options again = optionsFor(QStringLiteral("Invoice"));
        // again lets the same bytes load once more; a different user shows which entry each load
        // wrote.
        again.again = true;
        again.user = QStringLiteral("Lee Park");
        const CsvLoad::Result reloaded = CsvLoad::loadFile(*conn, clock, second, again);
        QVERIFY2(reloaded.loaded, qPrintable(reloaded.refusal()));
        // 4 + 4: the reload adds the same rows a second time rather than replacing them.
        QCOMPARE(count(*conn, QStringLiteral("Invoice")), 8);

        // The log stores the SHA-256 of the file's bytes as hex, which is how identical content is
        // recognised under another name.
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        const QVector<CsvLoad::LogEntry> log = CsvLoad::loadLog(*conn);
        // Two entries: the refused attempt left nothing in the log.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0).fileName, QStringLiteral("monday.csv"));
        QCOMPARE(log.at(0).fileSize, qint64(bytes.size()));
        QCOMPARE(log.at(0).sha256, sha);
        QCOMPARE(log.at(0).table, QStringLiteral("Invoice"));
        QCOMPARE(log.at(0).rows, 4);
        QCOMPARE(log.at(0).loadedAt, kNow);
        QCOMPARE(log.at(0).loadedBy, QStringLiteral("Dana Whitfield"));
        QCOMPARE(log.at(1).fileName, QStringLiteral("monday-copy.csv"));
        QCOMPARE(log.at(1).loadedAt, kNow.addSecs(3600));
        QCOMPARE(log.at(1).loadedBy, QStringLiteral("Lee Park"));
    }

    // A file larger than one bulk batch: all rows arrive with exact amounts,
    // and one bad row at the very end takes every batch back out.
    void largeFileIsOneTransaction()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        FakeClock clock(kNow);
        const int rows = 45000;
        QByteArray good("Account,InvoiceNumber,ItemSerialNumber,TotalCharge\r\n");
        qint64 cents = 0;
        for (int i = 1; i <= rows; ++i) {
            // The amounts cycle through 0 to 999.99. For i = 1, c = 7919 gives "79.19"; for i =
            // 13, 102947 % 100000 = 2947 gives "29.47"; and a c of 5 would be padded to "0.05".
            const int c = (i * 7919) % 100000;
            // The sum can pass 4 billion cents (45000 × 99999 at most), so it needs qint64.
            cents += c;
            // Accounts cycle through 1000 to 1049, while invoice and serial numbers are unique per
            // row.
            good += QByteArray::number(1000 + i % 50) + ',' + QByteArray::number(800000 + i) + ',' +
                    QByteArray::number(40000000 + i) + ',' + QByteArray::number(c / 100) + '.' +
                    QByteArray::number(c % 100).rightJustified(2, '0') + "\r\n";
        }
        QTemporaryDir dir;
        const QByteArray bad = good + "1001,9,9,9.9.9\r\n";
        const CsvLoad::Result refused =
            CsvLoad::loadFile(*conn, clock, writeFile(dir, QStringLiteral("bad.csv"), bad),
                              optionsFor(QStringLiteral("Invoice")));
        QCOMPARE(refused.refusal(),
                 QStringLiteral("line %1, column TotalCharge: \"9.9.9\" is not an amount").arg(rows + 2));
        // Every batch already sent is gone as well, so the whole file was one transaction.
        QCOMPARE(count(*conn, QStringLiteral("Invoice")), 0);

        const CsvLoad::Result loaded =
            CsvLoad::loadFile(*conn, clock, writeFile(dir, QStringLiteral("good.csv"), good),
                              optionsFor(QStringLiteral("Invoice")));
        QVERIFY2(loaded.loaded, qPrintable(loaded.refusal()));
        QCOMPARE(loaded.rows, rows);
        QCOMPARE(count(*conn, QStringLiteral("Invoice")), rows);
        const QVariant total = conn->scalar(QStringLiteral("SELECT sum(TotalCharge) FROM Invoice"));
        // The total is compared in exact cents through Money, with no floating-point sum.
        QCOMPARE(Money::fromValue(total).value(), Money::fromCents(cents));
        // The largest serial, 40045000, shows that the last row arrived.
        QCOMPARE(conn->scalar(QStringLiteral("SELECT max(ItemSerialNumber) FROM Invoice")).toLongLong(),
                 40000000 + rows);
    }

    // The load log holds the size of a file over 2 GiB; a database whose
    // load log was made with a narrower column is widened by the schema's
    // upgrade and keeps its rows.
    void loadLogHoldsSizesOver2GiB()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        const QString insert = QStringLiteral(
            "INSERT INTO LoadLog (FileName, FileSize, Sha256, TableName, RowCount, LoadedAt, LoadedBy) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        // On SQLite an INTEGER column already holds 64-bit values, so the narrowing and upgrade
        // are exercised only on the other engine.
        if (!conn->dialect().isSqlite()) {
            // INTEGER is a 32-bit type there, which reproduces a log made with the narrower
            // column.
            conn->exec(QStringLiteral("ALTER TABLE loadlog ALTER COLUMN filesize TYPE INTEGER"));
            // An old entry is written before the upgrade so the test can show it survives the type
            // change.
            conn->exec(insert, {QStringLiteral("old.csv"), 1234, QString(64, QLatin1Char('a')),
                                QStringLiteral("Invoice"), 3, kNow, QStringLiteral("Lee Park")});
            QStringList added;
            // init must report a repair and name exactly one change, the FileSize column type.
            QCOMPARE(Schema::init(*conn, &added), Schema::InitOutcome::Repaired);
            QCOMPARE(added, QStringList{QStringLiteral("column type LoadLog.FileSize")});
        }
        // 5,000,000,123 is beyond both 2^31 − 1 and 2^32, so any 32-bit path would corrupt it.
        const qint64 size = 5'000'000'123LL;
        conn->exec(insert, {QStringLiteral("huge.csv"), size, QString(64, QLatin1Char('b')),
                            QStringLiteral("Invoice"), 20000, kNow.addSecs(60), QStringLiteral("Lee Park")});
        const QVector<CsvLoad::LogEntry> log = CsvLoad::loadLog(*conn);
        // The entry written last is expected last, a minute after the old one.
        QCOMPARE(log.last().fileName, QStringLiteral("huge.csv"));
        QCOMPARE(log.last().fileSize, size);
        if (!conn->dialect().isSqlite()) {
            // Two entries on the server engine (the old one and the new one), but only the new one
            // on SQLite.
            QCOMPARE(log.size(), 2);
            QCOMPARE(log.first().fileSize, 1234);
        }
    }

    // The rows go to the database's bulk load in batches bounded by rows and
    // by bytes (a row bigger than the byte bound goes alone), and every row
    // arrives whole, a text of several megabytes included.
    void bulkLoadBatchesByRowsAndBytes_data()
    {
        QTest::addColumn<int>("batchRows");
        QTest::addColumn<qint64>("batchBytes");
        QTest::addColumn<int>("statements");
        // Five rows of 1 KiB remarks (the file's lines are about 1,040 bytes).
        QTest::newRow("one batch") << 20000 << qint64(64) * 1024 * 1024 << 1;
        // Two rows a batch splits the five rows 2 + 2 + 1, giving three statements.
        QTest::newRow("two rows a batch") << 2 << qint64(64) * 1024 * 1024 << 3;
        // A 2000-byte bound with lines of about 1,035 bytes is expected to give the same three
        // statements as two rows a batch.
        QTest::newRow("two rows' bytes a batch") << 20000 << qint64(2000) << 3;
        // A one-byte bound is smaller than every row, so each row goes alone: five statements.
        QTest::newRow("a row bigger than the bound") << 20000 << qint64(1) << 5;
    }

    void bulkLoadBatchesByRowsAndBytes()
    {
        QFETCH(int, batchRows);
        QFETCH(qint64, batchBytes);
        QFETCH(int, statements);
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        // Without canCopy there are no batches to count, so the slot is skipped.
        if (!conn->canCopy())
            QSKIP("rows are written one by one on this engine");
        conn->exec(QStringLiteral("CREATE TABLE copies (n INTEGER)"));
        // A statement-level trigger fires once per statement that inserts rows, so the rows in
        // copies count the statements the load used.
        conn->exec(QStringLiteral("CREATE FUNCTION count_copy() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN INSERT INTO copies VALUES (1); RETURN NULL; END $$"));
        conn->exec(QStringLiteral("CREATE TRIGGER count_copy AFTER INSERT ON adjustmenttable "
                                  "FOR EACH STATEMENT EXECUTE FUNCTION count_copy()"));
        QByteArray bytes("ItemSerialNumber,Remarks\r\n");
        for (int i = 1; i <= 5; ++i)
            bytes += QByteArray::number(40000000 + i) + ',' + QByteArray(1024, char('a' + i)) + "\r\n";
        FakeClock clock(kNow);
        QTemporaryDir dir;
        CsvLoad::Options options = optionsFor(QStringLiteral("AdjustmentTable"));
        options.batchRows = batchRows;
        options.batchBytes = batchBytes;
        const CsvLoad::Result result =
            CsvLoad::loadFile(*conn, clock, writeFile(dir, QStringLiteral("adjust.csv"), bytes), options);
        QVERIFY2(result.loaded, qPrintable(result.refusal()));
        QCOMPARE(result.rows, 5);
        QCOMPARE(count(*conn, QStringLiteral("copies")), statements);
        // 5 × 1024 characters in total shows that no remark was cut.
        QCOMPARE(
            conn->scalar(QStringLiteral("SELECT sum(length(Remarks)) FROM AdjustmentTable")).toLongLong(),
            5 * 1024);

        // One text of 3 MB, more than the bulk load sends to the server at once.
        const QByteArray big(3 * 1024 * 1024 + 17, 'z');
        const CsvLoad::Result large =
            CsvLoad::loadFile(*conn, clock,
                              writeFile(dir, QStringLiteral("large.csv"),
                                        "ItemSerialNumber,Remarks\r\n40000099," + big + "\r\n"),
                              options);
        QVERIFY2(large.loaded, qPrintable(large.refusal()));
        // The whole remark must come back, character for character, after crossing the bulk load
        // in pieces.
        QCOMPARE(conn->scalar(QStringLiteral("SELECT Remarks FROM AdjustmentTable WHERE ItemSerialNumber = "
                                             "40000099"))
                     .toString(),
                 QString::fromLatin1(big));
    }

    // The rows the database says it stored are checked against the rows sent
    // before the load log is written: a row the database leaves out (here a
    // trigger that skips it) refuses the file, and nothing is loaded or logged.
    void rowsStoredCheckedAgainstRowsSent()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        if (conn->dialect().isSqlite()) {
            // RAISE(IGNORE) makes SQLite drop the row silently, with no error, so only a
            // stored-row count can notice it.
            conn->exec(QStringLiteral("CREATE TRIGGER skip_row BEFORE INSERT ON AdjustmentTable "
                                      "WHEN new.Remarks = 'skip' BEGIN SELECT RAISE(IGNORE); END"));
        } else {
            // A BEFORE ROW trigger that returns NULL likewise drops the row without an error.
            conn->exec(QStringLiteral("CREATE FUNCTION skip_row() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$ BEGIN IF new.remarks = 'skip' THEN RETURN NULL; END IF; "
                                      "RETURN new; END $$"));
            conn->exec(QStringLiteral("CREATE TRIGGER skip_row BEFORE INSERT ON adjustmenttable "
                                      "FOR EACH ROW EXECUTE FUNCTION skip_row()"));
        }
        FakeClock clock(kNow);
        QTemporaryDir dir;
        CsvLoad::Options options = optionsFor(QStringLiteral("AdjustmentTable"));
        options.batchRows = 2;
        const CsvLoad::Result result = CsvLoad::loadFile(
            *conn, clock,
            writeFile(dir, QStringLiteral("adjust.csv"),
                      "ItemSerialNumber,Remarks\r\n1,keep\r\n2,keep\r\n3,keep\r\n4,skip\r\n5,keep\r\n"),
            options);
        QVERIFY(!result.loaded);
        QCOMPARE(result.rows, 0);
        QCOMPARE(result.refusal(),
                 conn->canCopy()
                     ? QStringLiteral("line 4: the database stored 1 of the 2 rows of lines 4 to 5")
                     : QStringLiteral("line 5: the database did not store the row"));
        QCOMPARE(count(*conn, QStringLiteral("AdjustmentTable")), 0);
        QCOMPARE(count(*conn, QStringLiteral("LoadLog")), 0);
    }

    // A file cut short while it loads (another program still writing or
    // truncating it) is refused in plain words, and nothing is loaded.
    void fileCutShortWhileLoading()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        FakeClock clock(kNow);
        QByteArray bytes("Account,InvoiceNumber\r\n");
        for (int i = 1; i <= 60000; ++i)
            bytes += QByteArray::number(1000 + i % 50) + ',' + QByteArray::number(800000 + i) + "\r\n";
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("growing.csv"), bytes);
        CsvLoad::Options options = optionsFor(QStringLiteral("Invoice"));
        bool cut = false;
        // The callback is given the rows sent so far and truncates the file once, the first time
        // it reaches 50000; the lambda captures path and cut by reference, and both outlive the
        // call.
        options.progress = [&](qint64 rows, qint64) {
            if (rows >= 50000 && !cut)
                cut = QFile::resize(path, 4096);
        };
        const CsvLoad::Result result = CsvLoad::loadFile(*conn, clock, path, options);
        // Without a successful truncation the refusal below would prove nothing.
        QVERIFY(cut);
        QVERIFY(!result.loaded);
        // The message gives the size when the file was read and the size found afterwards, 4096.
        QCOMPARE(
            result.refusal(),
            QStringLiteral("the file changed while it was loaded (%1 bytes when read, 4096 now); load it "
                           "again once it is complete")
                .arg(bytes.size()));
        QCOMPARE(count(*conn, QStringLiteral("Invoice")), 0);
        QCOMPARE(count(*conn, QStringLiteral("LoadLog")), 0);
    }

    // A server that stops answering during a load is reported as such, not
    // as a refusal of the rows, and nothing is loaded.
    void serverGoneDuringALoad()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        if (!conn->canCopy())
            QSKIP("an SQLite database has no server");
        // A second connection kills the first and does the counting afterwards, since the first is
        // dead by then.
        auto admin = db.open();
        const QVariant pid = conn->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        FakeClock clock(kNow);
        QByteArray bytes("Account,InvoiceNumber\r\n");
        for (int i = 1; i <= 60000; ++i)
            bytes += QByteArray::number(1000 + i % 50) + ',' + QByteArray::number(800000 + i) + "\r\n";
        QTemporaryDir dir;
        CsvLoad::Options options = optionsFor(QStringLiteral("Invoice"));
        options.progress = [&](qint64 rows, qint64) {
            // The kill fires only if progress reports exactly 50000 rows.
            if (rows == 50000)
                admin->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        };
        const CsvLoad::Result result =
            CsvLoad::loadFile(*conn, clock, writeFile(dir, QStringLiteral("lost.csv"), bytes), options);
        QVERIFY(!result.loaded);
        QVERIFY2(result.refusal().startsWith(QStringLiteral(
                     "line 40002: the database server stopped answering while the rows of lines 40002 to "
                     "60001 were sent: ")),
                 qPrintable(result.refusal()));
        QCOMPARE(count(*admin, QStringLiteral("Invoice")), 0);
        QCOMPARE(count(*admin, QStringLiteral("LoadLog")), 0);
    }

    void unknownTableRefused()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto conn = db.open();
        FakeClock clock(kNow);
        // The file is a valid sample, so only the table name is at fault.
        const CsvLoad::Result result = CsvLoad::loadFile(
            *conn, clock, sampleDir() + QStringLiteral("/Invoice.csv"), optionsFor(QStringLiteral("Recall")));
        QVERIFY(!result.loaded);
        // The refusal lists the loadable tables in the order loadableTables gives them.
        QCOMPARE(result.refusal(),
                 QStringLiteral("the table \"Recall\" cannot be loaded; the tables are Invoice, Paid, "
                                "ContainerInvoice, AdjustmentTable, Account, GreenBook"));
    }
};

// No GUI is needed, so Qt builds the test around a QCoreApplication; the .moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_CsvLoad)
#include "tst_csvload.moc"
