// Connection strings, the dialect's statements and connections, on every backend.
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/values/DateEntry.h"
#include "core/db/DbError.h"
#include "core/values/Money.h"
#include "core/db/Schema.h"
#include "core/db/SqlValue.h"
#include "core/values/ValueText.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTest>

using namespace torvale;

// Exercises the database layer through Qt Test. The connection-string parser and formatters are
// checked against tables of inputs, and Connection, Dialect, Transaction and Money are checked
// against real databases. initTestCase_data adds global backend rows, so each test function runs
// once per row. Tests tied to one database read the backend with QFETCH_GLOBAL and skip the
// others, and PostgreSQL tests also skip when TestDatabase reports the server unavailable.
// Database tests start from TORVALE_FRESH_DATABASE and open one or more Connections on it, so what
// one connection sees can be compared with another. Failures are checked by catching DbError and
// comparing its number and description.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void connectionStringParse_data();
    void connectionStringParse();
    void connectionStringErrors_data();
    void connectionStringErrors();
    void hostAndPortLists_data();
    void hostAndPortLists();
    void applicationName();
    void sslModeIsKeptInLowerCase();
    void conninfoQuoting_data();
    void conninfoQuoting();
    void dataFolderString_data();
    void dataFolderString();
    void leadingNumber_data();
    void leadingNumber();
    void foreignFileIsNotChanged_data();
    void foreignFileIsNotChanged();

    // Global rows make Qt Test repeat every test function once per backend, including the parsing
    // tests above, which never read the backend column.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void missingDatabaseIsNotFound();
    void sslModeReachesTheServer();
    void valuesRoundTrip();
    void amountsRoundTripExactly_data();
    void amountsRoundTripExactly();
    void largestAmountRoundTrips();
    void digitsPastTheCentAreRoundedWhenRead();
    void valuesAreBoundNotSpliced();
    void dialectStatements();
    void transactionsRollBackUnlessCommitted();
    void tablesCreatedInARolledBackTransactionAreGone();
    void writeTransactions();
    void constraintFailureCarriesItsCode();
    void twoConnectionsWriteTheSameDatabase();
    void queriesAskedForAheadOfTime();
    void rowTextsAreTheGridTexts();
    void statementAfterOthersInOneGo();
};

// Each row gives a string, the provider it must yield, and one key whose value is checked; the key
// is often spelled or cased differently from the text, so lookup ignores case and maps other
// spellings to one key.
void TestConnection::connectionStringParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("sqlite") << "PROVIDER=SQLite;Data Source=/srv/agency/TORVALE.db;" << int(Provider::Sqlite)
                            << "Data Source"
                            << "/srv/agency/TORVALE.db";
    QTest::newRow("keys ignore case")
        << "provider=sqlite;DATA SOURCE=/x.db" << int(Provider::Sqlite) << "data source"
        << "/x.db";
    QTest::newRow("quoted value with separator")
        << "PROVIDER=SQLite;Data Source=\"/srv/a;b/TORVALE.db\";" << int(Provider::Sqlite) << "Data Source"
        << "/srv/a;b/TORVALE.db";
    // Inside a quoted value two quote characters in a row stand for one, so the value reads back
    // with single quotes around x.
    QTest::newRow("doubled quote") << "PROVIDER=SQLite;Data Source=\"/srv/\"\"x\"\"/T.db\""
                                   << int(Provider::Sqlite) << "Data Source"
                                   << "/srv/\"x\"/T.db";
    QTest::newRow("postgresql")
        << "PROVIDER=PostgreSQL;Host=127.0.0.1;Port=5433;Database=torvale;User ID=agency;"
        << int(Provider::Postgres) << "user id"
        << "agency";
    QTest::newRow("blanks around") << " PROVIDER = PostgreSQL ; Database = torvale "
                                   << int(Provider::Postgres) << "Database"
                                   << "torvale";
    // The value of this key is lowered: Read-Write comes back as read-write.
    QTest::newRow("target session attrs")
        << "PROVIDER=PostgreSQL;Host=db1,db2;Target Session Attrs=Read-Write" << int(Provider::Postgres)
        << "Target Session Attrs"
        << "read-write";
    // The underscore spelling is stored under the spaced key, so looking up Target Session Attrs
    // finds it.
    QTest::newRow("target session attrs, libpq's spelling")
        << "PROVIDER=PostgreSQL;target_session_attrs=prefer-standby" << int(Provider::Postgres)
        << "Target Session Attrs"
        << "prefer-standby";
    QTest::newRow("application name") << "PROVIDER=PostgreSQL;Application Name=Front desk 2"
                                      << int(Provider::Postgres) << "application name"
                                      << "Front desk 2";
    // Host keeps the comma list as written; hostAndPortLists checks how it splits.
    QTest::newRow("several hosts") << "PROVIDER=PostgreSQL;Host=db1.example,db2.example;Port=5432"
                                   << int(Provider::Postgres) << "Host"
                                   << "db1.example,db2.example";
}

void TestConnection::connectionStringParse()
{
    QFETCH(QString, text);
    QFETCH(int, provider);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // value() is looked up with the row's key, whose case or spelling can differ from the one in
    // the text.
    const ConnectionString cs = ConnectionString::parse(text);
    QCOMPARE(int(cs.provider()), provider);
    QCOMPARE(cs.value(key), value);
}

// Each row is a string parse must reject, with a fragment the description must contain, ignoring
// case; the test also checks that the word secret never appears, so every row hides it in the part
// that is wrong.
void TestConnection::connectionStringErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");
    QTest::newRow("no provider") << "Data Source=/x.db"
                                 << "no PROVIDER";
    QTest::newRow("unknown provider") << "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=x"
                                      << "is not known";
    // The fault is named by its position and kind: the text there may be a
    // pasted password, so no message shows it (see the check below).
    QTest::newRow("no key=value") << "PROVIDER=SQLite;secret;Data Source=/x.db"
                                  << "position 17 is not of the form key=value";
    // Here the position is that of the opening quote, the 29th character, since Data Source= is
    // twelve more.
    QTest::newRow("open quote") << "PROVIDER=SQLite;Data Source=\"/x.secret"
                                << "position 29 is not closed";
    QTest::newRow("text after a quoted value") << "PROVIDER=SQLite;Data Source=\"/x.db\" secret"
                                               << "text follows the quoted value at position 37";
    // A password key is refused whatever its value.
    QTest::newRow("password") << "PROVIDER=PostgreSQL;Database=t;Password=secret"
                              << "password";
    QTest::newRow("bad port") << "PROVIDER=PostgreSQL;Port=99999"
                              << "port";
    // Positions point at where the value starts: PROVIDER=PostgreSQL; is twenty characters and
    // Port= five more, so the value begins at 26.
    QTest::newRow("port holding text") << "PROVIDER=PostgreSQL;Port=secret"
                                       << "Port at position 26";
    QTest::newRow("provider holding text") << "PROVIDER=secret;Data Source=x"
                                           << "PROVIDER at position 10";
    // SSLMode is checked against a fixed list, so a quoted value carrying a second key=value pair
    // is refused with only its position named: 31 characters up to SSLMode=, 39 with it, so the
    // value starts at 40.
    QTest::newRow("SSLMode carrying a password")
        << "PROVIDER=PostgreSQL;Database=t;SSLMode=\"disable password=secret\""
        << "SSLMode at position 40";
    QTest::newRow("SSLMode carrying a database") << "PROVIDER=PostgreSQL;SSLMode=disable dbname=secret"
                                                 << "SSLMode at position 29";
    // The message lists the accepted modes, starting with disable.
    QTest::newRow("SSLMode not a mode") << "PROVIDER=PostgreSQL;SSLMode=secret"
                                        << "not one of disable";
    // The unknown key is named in lower case, with the position where the key starts, right after
    // PROVIDER=PostgreSQL;.
    QTest::newRow("unknown key") << "PROVIDER=PostgreSQL;Databse=t"
                                 << "key \"databse\" at position 21";
    // options is a libpq keyword but not an accepted key, so it is refused like any unknown key.
    QTest::newRow("libpq option as a key") << "PROVIDER=PostgreSQL;options=-c x=secret"
                                           << "key \"options\"";
    // The position is where the value begins, one after Database= ends at 29, not where the
    // control byte sits.
    QTest::newRow("control character") << "PROVIDER=PostgreSQL;Database=t\x01secret"
                                       << "value at position 30 holds a control character";
    // fromUtf8 is given the length 36 so the embedded NUL and the text after it stay in the string
    // instead of ending it at the NUL.
    QTest::newRow("NUL in a value") << QString::fromUtf8("PROVIDER=PostgreSQL;User ID=a\0secret", 36)
                                    << "value at position 29 holds a control character";
    QTest::newRow("sqlite without file") << "PROVIDER=SQLite"
                                         << "Data Source";
    // Keys compare without case, so Data Source and data source are the same key given twice.
    QTest::newRow("key twice") << "PROVIDER=SQLite;Data Source=a;data source=b"
                               << "twice";
    // PWD is refused as a password key too.
    QTest::newRow("pwd") << "PROVIDER=PostgreSQL;Host=db1,db2;PWD=secret"
                         << "password";
    QTest::newRow("target session attrs not a value")
        << "PROVIDER=PostgreSQL;Target Session Attrs=secret"
        << "Target Session Attrs at position 42 is not one of any";
    QTest::newRow("target session attrs carrying a password")
        << "PROVIDER=PostgreSQL;Target Session Attrs=\"any password=secret\""
        << "Target Session Attrs at position 42";
    // A port list must be one port or one per host; three for two hosts is refused, and two for
    // three below as well.
    QTest::newRow("more ports than hosts") << "PROVIDER=PostgreSQL;Host=db1,db2;Port=5432,5433,5434"
                                           << "3 ports for 2 hosts";
    QTest::newRow("fewer ports than hosts") << "PROVIDER=PostgreSQL;Host=db1,db2,db3;Port=5432,5433"
                                            << "2 ports for 3 hosts";
    // The list value begins at 39: PROVIDER=PostgreSQL; and Host=db1,db2; take 33 characters and
    // Port= five more.
    QTest::newRow("a port of the list holding text") << "PROVIDER=PostgreSQL;Host=db1,db2;Port=5432,secret"
                                                     << "Port at position 39";
    QTest::newRow("a port of the list out of range") << "PROVIDER=PostgreSQL;Host=db1,db2;Port=5432,70000"
                                                     << "not a port number";
    // An empty entry between commas is refused rather than skipped.
    QTest::newRow("an empty host in the list") << "PROVIDER=PostgreSQL;Host=db1,,db2"
                                               << "empty host";
    // passfile is refused as an unknown key.
    QTest::newRow("libpq's password keyword") << "PROVIDER=PostgreSQL;passfile=/tmp/secret"
                                              << "key \"passfile\"";
}

// Several hosts with their ports go to libpq as its lists; one port serves
// every host; the session's name is the one given or the computer's.
void TestConnection::hostAndPortLists_data()
{
    // Each row gives the hosts() list, ports() as text and port() as the first port number.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QString>("ports");
    QTest::addColumn<int>("firstPort");
    QTest::newRow("none") << "PROVIDER=PostgreSQL" << QStringList{QStringLiteral("127.0.0.1")} << "5432"
                          << 5432;
    // Server is read as another name for Host.
    QTest::newRow("one") << "PROVIDER=PostgreSQL;Server=db1;Port=5433" << QStringList{QStringLiteral("db1")}
                         << "5433" << 5433;
    QTest::newRow("two, one port") << "PROVIDER=PostgreSQL;Host=db1, db2;Port=5433"
                                   << QStringList{QStringLiteral("db1"), QStringLiteral("db2")} << "5433"
                                   << 5433;
    // Blanks after commas are trimmed: Port=5432, 5433 gives ports() 5432,5433, and port() is the
    // first, 5432.
    QTest::newRow("two, a port each")
        << "PROVIDER=PostgreSQL;Host=db1,db2;Port=5432, 5433"
        << QStringList{QStringLiteral("db1"), QStringLiteral("db2")} << "5432,5433" << 5432;
    // With no Port, the one default port serves both hosts, so ports() holds 5432 once.
    QTest::newRow("two, no port") << "PROVIDER=PostgreSQL;Host=db1,db2"
                                  << QStringList{QStringLiteral("db1"), QStringLiteral("db2")} << "5432"
                                  << 5432;
}

void TestConnection::hostAndPortLists()
{
    QFETCH(QString, text);
    QFETCH(QStringList, hosts);
    QFETCH(QString, ports);
    QFETCH(int, firstPort);
    const ConnectionString cs = ConnectionString::parse(text);
    QCOMPARE(cs.hosts(), hosts);
    // host() is the hosts joined with commas, the same text in every row.
    QCOMPARE(cs.host(), hosts.join(QLatin1Char(',')));
    QCOMPARE(cs.ports(), ports);
    QCOMPARE(cs.port(), firstPort);
}

void TestConnection::applicationName()
{
    // Without an application name the session is named Torvale on followed by the machine's host
    // name; the spelling application_name is read as the same key.
    QCOMPARE(ConnectionString::parse(QStringLiteral("PROVIDER=PostgreSQL")).applicationName(),
             QStringLiteral("Torvale on ") + QSysInfo::machineHostName());
    QCOMPARE(ConnectionString::parse(QStringLiteral("PROVIDER=PostgreSQL;application_name=Desk 7"))
                 .applicationName(),
             QStringLiteral("Desk 7"));
}

void TestConnection::connectionStringErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, fault);
    try {
        // parse must throw DbError with BadConnectionString; the description is printed when the
        // fragment is missing, and must never hold the word secret.
        ConnectionString::parse(text);
        QFAIL("a malformed string was accepted");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::BadConnectionString));
        QVERIFY2(e.description().contains(fault, Qt::CaseInsensitive), qPrintable(e.description()));
        QVERIFY(!e.description().contains(QLatin1String("secret")));
    }
}

void TestConnection::foreignFileIsNotChanged_data()
{
    // kind empty is a zero-byte file and foreign a SQLite database with another table; create
    // chooses between opening as Existing and running Schema::init under Create.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("create");
    QTest::newRow("empty file, opened") << "empty" << false;
    QTest::newRow("another program's database, opened") << "foreign" << false;
    QTest::newRow("another program's database, init") << "foreign" << true;
}

// Opening a file that is not this program's database, or running init on
// one, leaves its bytes as they were: no switch to WAL, no page written.
void TestConnection::foreignFileIsNotChanged()
{
    // Only the SQLite backend works on a file, so the other rows skip.
    QFETCH_GLOBAL(QString, backend);
    if (backend != QLatin1String("sqlite"))
        QSKIP("a database file is SQLite's");
    QFETCH(QString, kind);
    QFETCH(bool, create);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TORVALE.db"));
    // forDataFolder points at TORVALE.db inside the folder, the same path the test fills.
    const QString cs = ConnectionString::forDataFolder(dir.path());
    if (kind == QLatin1String("empty")) {
        // Opening write-only creates the file empty; it is closed when file leaves the block.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        // Another program's database in the rollback-journal mode SQLite starts in.
        const QString other = dir.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        {
            // The other database is built in its own folder, so its file has the TORVALE.db name
            // forDataFolder gives, and is then copied into place.
            auto c = Connection::open(ConnectionString::forDataFolder(other), Connection::OpenMode::Create);
            // Rollback-journal mode leaves no -wal file beside the database, so the check at the
            // end can tell whether opening switched the copy to WAL.
            c->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            c->exec(QStringLiteral("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)"));
            c->exec(QStringLiteral("INSERT INTO moz_places (url) VALUES ('https://example.org/')"));
        }
        // The connection c was destroyed at the end of the block above, before the file is copied.
        QVERIFY(QFile::copy(other + QStringLiteral("/TORVALE.db"), path));
    }
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    // The bytes before opening are kept to compare with the file afterwards.
    const QByteArray bytes = before.readAll();
    before.close();

    try {
        // Opening the file as Existing and counting sqlite_master must succeed; with create,
        // Schema::init must throw, so reaching the check after it with create set fails the test.
        auto c = Connection::open(cs, create ? Connection::OpenMode::Create : Connection::OpenMode::Existing);
        if (create)
            Schema::init(*c);
        else
            c->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        QVERIFY(!create);
    } catch (const DbError &e) {
        // Only the init case may throw, and its description must name the foreign table
        // moz_places.
        QVERIFY2(create, qPrintable(e.description()));
        QVERIFY2(e.description().contains(QStringLiteral("moz_places")), qPrintable(e.description()));
    }

    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // Whether the open succeeded or threw, the bytes must be unchanged and no -wal file may exist
    // beside the database.
    QCOMPARE(after.readAll(), bytes);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
}

void TestConnection::sslModeIsKeptInLowerCase()
{
    // The key is written with a space and a mixed-case value; looked up as sslmode, the value
    // comes back lowered.
    const ConnectionString cs =
        ConnectionString::parse(QStringLiteral("PROVIDER=PostgreSQL;SSL Mode=Verify-Full"));
    QCOMPARE(cs.value(QStringLiteral("sslmode")), QStringLiteral("verify-full"));
}

void TestConnection::conninfoQuoting_data()
{
    // Values for a libpq conninfo string are wrapped in single quotes, with a backslash put before
    // each single quote and each backslash; an empty value still gets its two quotes.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "disable"
                           << "'disable'";
    QTest::newRow("blank and equals sign") << "a b=c"
                                           << "'a b=c'";
    QTest::newRow("single quote") << "it's"
                                  << "'it\\'s'";
    QTest::newRow("backslash") << "a\\b"
                               << "'a\\\\b'";
    QTest::newRow("empty") << ""
                           << "''";
}

void TestConnection::conninfoQuoting()
{
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    QCOMPARE(ConnectionString::conninfoValue(value), quoted);
}

void TestConnection::dataFolderString_data()
{
    // forDataFolder appends TORVALE.db, dropping a trailing separator so no double slash appears,
    // and quotes the Data Source when the path holds a semicolon.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/apps/agency"
                           << "PROVIDER=SQLite;Data Source=/apps/agency/TORVALE.db;";
    QTest::newRow("trailing separator") << "/apps/agency/"
                                        << "PROVIDER=SQLite;Data Source=/apps/agency/TORVALE.db;";
    QTest::newRow("root") << "/"
                          << "PROVIDER=SQLite;Data Source=/TORVALE.db;";
    QTest::newRow("separator inside") << "/apps/a;b"
                                      << "PROVIDER=SQLite;Data Source=\"/apps/a;b/TORVALE.db\";";
}

void TestConnection::dataFolderString()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    const QString cs = ConnectionString::forDataFolder(folder);
    QCOMPARE(cs, expected);
    // Both strings are parsed back, so a quoted path must still yield the same data source as the
    // expected text.
    QCOMPARE(ConnectionString::parse(cs).dataSource(), ConnectionString::parse(expected).dataSource());
}

void TestConnection::leadingNumber_data()
{
    // leadingNumber reads the number at the start: leading zeros drop, reading stops at the first
    // letter, blanks are skipped so " 1 207" gives 1207, a sign and fraction are kept, and text
    // starting with a letter or empty gives 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("digits") << "1207" << 1207.0;
    QTest::newRow("leading zeros") << "001207" << 1207.0;
    QTest::newRow("letters after") << "12A" << 12.0;
    QTest::newRow("letters first") << "A12" << 0.0;
    QTest::newRow("blanks inside") << " 1 207" << 1207.0;
    QTest::newRow("fraction") << "-12.50xyz" << -12.5;
    QTest::newRow("empty") << "" << 0.0;
}

void TestConnection::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // leadingNumber takes bytes, so the text is passed as UTF-8.
    QCOMPARE(torvale::leadingNumber(text.toUtf8()), value);
}

void TestConnection::missingDatabaseIsNotFound()
{
    // A missing database must raise NotFound on both backends, and opening must not create it.
    QFETCH_GLOBAL(QString, backend);
    QString cs;
    QTemporaryDir dir;
    if (backend == QLatin1String("sqlite")) {
        // The folder nowhere does not exist, so the SQLite file cannot be found.
        cs = ConnectionString::forDataFolder(dir.path() + QStringLiteral("/nowhere"));
    } else {
        QString why;
        if (!TestDatabase::available(backend, &why))
            QSKIP(qPrintable(why));
        // A missing database name is appended, then every Database=...; entry that ends in a
        // semicolon is removed, leaving the appended one: Host=h;Database=x;User ID=u becomes
        // Host=h;User ID=u;Database=torvale_no_such_db.
        cs = qEnvironmentVariable("TORVALE_TEST_PG") + QStringLiteral(";Database=torvale_no_such_db");
        cs.replace(QRegularExpression(QStringLiteral("Database=[^;]*;")), QString());
    }
    try {
        Connection::open(cs);
        QFAIL("a missing database was opened");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::NotFound));
    }
    // Nothing was created on the way.
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/nowhere")));
}

void TestConnection::sslModeReachesTheServer()
{
    QFETCH_GLOBAL(QString, backend);
    if (backend != QLatin1String("postgresql"))
        QSKIP("SSLMode is a PostgreSQL setting");
    QString why;
    if (!TestDatabase::available(backend, &why))
        QSKIP(qPrintable(why));
    // The throwaway server offers no SSL: "disable" connects, "require" must fail.
    const QString base = qEnvironmentVariable("TORVALE_TEST_PG");
    // The leading semicolon separates the added SSLMode key from the base string.
    const auto conn = Connection::open(base + QStringLiteral(";SSLMode=disable;"));
    QCOMPARE(conn->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    try {
        Connection::open(base + QStringLiteral(";SSLMode=require;"));
        QFAIL("SSLMode=require connected to a server without SSL");
    } catch (const DbError &e) {
        // A refused SSL connection carries the same NotFound number as a missing database.
        QCOMPARE(e.number(), int(DbError::NotFound));
    }
}

void TestConnection::valuesRoundTrip()
{
    // TORVALE_FRESH_DATABASE gives a fresh database named db; each db.open() gives a new
    // connection to it.
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    const QDateTime noted(QDate(2026, 12, 15), QTime(21, 30));
    // Date goes through dialect().ident so the column name is quoted the way each backend needs.
    c->exec(QStringLiteral("INSERT INTO notes (account, note, code, %1) VALUES (?, ?, ?, ?)")
                .arg(c->dialect().ident("Date")),
            {1207, QStringLiteral("Guest - called back"), QStringLiteral("CB"), noted});
    c->exec(
        QStringLiteral(
            "INSERT INTO recall (recalldate, recalltime, collector, account, status) VALUES (?, ?, ?, ?, ?)"),
        {QDate(2026, 12, 15), QTime(21, 30), QStringLiteral("Guest"), 1207, QStringLiteral("open")});
    c->exec(QStringLiteral(
                "INSERT INTO contacts (account, contactname, makecall, sendemail) VALUES (?, ?, ?, ?)"),
            {1207, QStringLiteral("Ann"), true, false});
    c->exec(QStringLiteral("INSERT INTO account (account, company, balance, start) VALUES (?, ?, ?, ?)"),
            {1207, QStringLiteral("Été Cargo €"), Money::fromCents(123456).toVariant(), QDate(2021, 2, 28)});

    const QueryResult notes =
        c->query(QStringLiteral("SELECT %1, account, note FROM notes").arg(c->dialect().ident("Date")));
    QCOMPARE(notes.columns.at(0).type, ColumnType::DateTime);
    QCOMPARE(notes.rows.at(0).at(0).toDateTime(), noted);
    // The 1207 bound as an int reads back as a 64-bit LongLong.
    QCOMPARE(notes.rows.at(0).at(1).typeId(), int(QMetaType::LongLong));

    const QueryResult recall = c->query(QStringLiteral("SELECT recalldate, recalltime FROM recall"));
    QCOMPARE(recall.rows.at(0).at(0).toDate(), QDate(2026, 12, 15));
    QCOMPARE(recall.rows.at(0).at(1).toTime(), QTime(21, 30));

    const QueryResult contacts =
        c->query(QStringLiteral("SELECT makecall, sendemail, sendfax FROM contacts"));
    QCOMPARE(contacts.rows.at(0).at(0), QVariant(true));
    QCOMPARE(contacts.rows.at(0).at(1), QVariant(false));
    // sendfax was not in the INSERT, so it reads back as a null variant.
    QVERIFY(contacts.rows.at(0).at(2).isNull());

    const QueryResult account = c->query(QStringLiteral("SELECT company, balance, start FROM account"));
    QCOMPARE(account.rows.at(0).at(0).toString(), QStringLiteral("Été Cargo €"));
    // A money column reports ColumnType::Amount.
    QCOMPARE(account.columns.at(1).type, ColumnType::Amount);
    QCOMPARE(account.rows.at(0).at(1), Money::fromCents(123456).toVariant());
    QCOMPARE(account.rows.at(0).at(2).toDate(), QDate(2021, 2, 28));

    // A date compares as a date in a condition.
    QCOMPARE(
        c->scalar(QStringLiteral("SELECT count(*) FROM recall WHERE recalldate = ?"), {QDate(2026, 12, 15)})
            .toInt(),
        1);
    // start is 2021-02-28, before the bound 2021-03-01, so one row counts.
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM account WHERE start < ?"), {QDate(2021, 3, 1)})
                 .toInt(),
             1);
}

void TestConnection::amountsRoundTripExactly_data()
{
    // Each row lists amounts stored one per account and the sum in cents the database must return:
    // 12.345 and 0.005 each round half away from zero to 1235 and 1 cents, so the total is 1236,
    // not the 1235 of the exact sum.
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<qint64>("totalCents");
    QTest::newRow("0.1 and 0.2") << QStringList{"0.1", "0.2"} << qint64(30);
    QTest::newRow("12.34") << QStringList{"12.34"} << qint64(1234);
    // 1234567.89 and -1234567.88 must cancel to exactly one cent.
    QTest::newRow("millions to the cent") << QStringList{"1234567.89", "-1234567.88"} << qint64(1);
    QTest::newRow("negative amounts") << QStringList{"-7", "-0.05"} << qint64(-705);
    QTest::newRow("three decimals") << QStringList{"12.345", "0.005"} << qint64(1236);
    // Fifty dimes give 500 cents; adding 0.1 repeatedly in binary floating point would drift.
    QTest::newRow("many dimes") << QStringList(50, QStringLiteral("0.10")) << qint64(500);
}

void TestConnection::amountsRoundTripExactly()
{
    QFETCH(QStringList, amounts);
    QFETCH(qint64, totalCents);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // Accounts are numbered from 1 so the ORDER BY account read lines up with the list.
    for (int i = 0; i < amounts.size(); ++i)
        c->exec(QStringLiteral("INSERT INTO account (account, balance) VALUES (?, ?)"),
                {i + 1, Money::parse(amounts.at(i))->toVariant()});
    const QueryResult read =
        c->query(QStringLiteral("SELECT account, balance FROM account ORDER BY account"));
    QCOMPARE(int(read.rows.size()), amounts.size());
    for (int i = 0; i < amounts.size(); ++i) {
        const QVariant stored = read.rows.at(size_t(i)).at(1);
        // isMoney checks the read value is a Money variant, not a double or text, before it is
        // compared.
        QVERIFY2(Money::isMoney(stored), qPrintable(stored.toString()));
        QCOMPARE(stored.value<Money>(), *Money::parse(amounts.at(i)));
        // A bound amount finds the row it was stored in.
        QVERIFY(c->scalar(QStringLiteral("SELECT count(*) FROM account WHERE account = ? AND balance = ?"),
                          {i + 1, stored})
                    .toInt() == 1);
    }
    // A total the database computes reads back to the cent.
    QCOMPARE(Money::fromValue(c->scalar(QStringLiteral("SELECT sum(balance) FROM account"))),
             std::optional<Money>(Money::fromCents(totalCents)));
}

void TestConnection::largestAmountRoundTrips()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // PostgreSQL's NUMERIC(19,4) holds fifteen whole digits; SQLite keeps a
    // money column as REAL, exact to the cent up to fifteen digits in all.
    const Money largest = backend == QLatin1String("sqlite") ? *Money::parse(u"9999999999999.99")
                                                             : Money::fromCents(Money::maxCents);
    // For SQLite the amount 9999999999999.99 has fifteen digits in all; it and its negation go in
    // as two row groups of one INSERT.
    c->exec(QStringLiteral("INSERT INTO account (account, balance) VALUES (?, ?), (?, ?)"),
            {1, largest.toVariant(), 2, (-largest).toVariant()});
    const QueryResult read = c->query(QStringLiteral("SELECT balance FROM account ORDER BY account"));
    QCOMPARE(read.rows.at(0).at(0), largest.toVariant());
    QCOMPARE(read.rows.at(1).at(0), (-largest).toVariant());
}

void TestConnection::digitsPastTheCentAreRoundedWhenRead()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // Written by another tool, as literals.
    c->exec(QStringLiteral(
        "INSERT INTO account (account, balance) VALUES (1, 12.345), (2, -0.125), (3, 0.1249)"));
    // These literals bypass Money, so reading rounds them half away from zero: 12.345 gives 1235
    // cents, -0.125 gives -13, and 0.1249 gives 12.
    const QueryResult read = c->query(QStringLiteral("SELECT balance FROM account ORDER BY account"));
    QCOMPARE(read.rows.at(0).at(0), Money::fromCents(1235).toVariant());
    QCOMPARE(read.rows.at(1).at(0), Money::fromCents(-13).toVariant());
    QCOMPARE(read.rows.at(2).at(0), Money::fromCents(12).toVariant());
}

void TestConnection::valuesAreBoundNotSpliced()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // Quotes, a percent sign, a statement with a trailing comment, and a lone question mark would
    // break a statement built by pasting; bound, each is stored and then found exactly once.
    const QStringList texts{QStringLiteral("O'Neil Freight"), QStringLiteral("50% \"off\""),
                            QStringLiteral("x'); DROP TABLE account; --"), QStringLiteral("?")};
    int account = 1;
    for (const QString &t : texts)
        c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (?, ?)"), {account++, t});
    for (const QString &t : texts)
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM account WHERE company = ?"), {t}).toInt(), 1);
    // A total equal to the number of texts shows nothing else was inserted or run.
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM account")).toInt(), texts.size());
    // The wrong number of values is refused, not filled in.
    QVERIFY_THROWS_EXCEPTION(
        DbError, c->exec(QStringLiteral("UPDATE account SET company = ? WHERE account = ?"), {1}));
}

void TestConnection::dialectStatements()
{
    // Checks the Dialect's expressions and statements against data written here, on each backend.
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    const Dialect &d = c->dialect();
    // The three invoice numbers 004512, 4512B and X77 have leading numbers 4512, 4512 and 0, so
    // the first count below is 2.
    c->exec(QStringLiteral(
                "INSERT INTO invoice (account, invoicenumber, invoicedate, itemserialnumber, totalcharge) "
                "VALUES (?, ?, ?, ?, ?)"),
            {1207, QStringLiteral("004512"), QDate(2026, 1, 10), 12345678, 250.0});
    c->exec(QStringLiteral(
                "INSERT INTO invoice (account, invoicenumber, invoicedate, itemserialnumber, totalcharge) "
                "VALUES (?, ?, ?, ?, ?)"),
            {1207, QStringLiteral("4512B"), QDate(2026, 3, 1), 12345679, 100.0});
    c->exec(QStringLiteral(
                "INSERT INTO invoice (account, invoicenumber, invoicedate, itemserialnumber, totalcharge) "
                "VALUES (?, ?, ?, ?, ?)"),
            {1300, QStringLiteral("X77"), QDate(2026, 3, 1), 22345679, 100.0});

    // The numeric value of a leading number.
    QCOMPARE(
        c->scalar(QStringLiteral("SELECT count(*) FROM invoice WHERE %1 = ?").arg(d.val("invoicenumber")),
                  {4512})
            .toInt(),
        2);
    // Only X77 has no leading digits, so one row has the value 0; the day count that follows runs
    // from 2026-01-10 to the bound 2026-12-15, 334 days to 2026-12-10 plus 5, which is 339.
    QCOMPARE(
        c->scalar(QStringLiteral("SELECT count(*) FROM invoice WHERE %1 = ?").arg(d.val("invoicenumber")),
                  {0})
            .toInt(),
        1);

    // Whole days between two dates, across a month and a year's end.
    QCOMPARE(c->scalar(QStringLiteral("SELECT %1 FROM invoice WHERE itemserialnumber = 12345678")
                           .arg(d.dayDiff(QStringLiteral("invoicedate"), QStringLiteral("?"))),
                       {QDate(2026, 12, 15)})
                 .toInt(),
             339);

    // Names with signs; the spaced names of the payments table.
    c->exec(QStringLiteral("INSERT INTO riskonethous (accountnumber, %1, %2) VALUES (?, ?, ?)")
                .arg(d.ident("0-30"), d.ident("91+Percent")),
            {1207, 10.5, 42.5});
    // ident quotes names holding signs, such as 0-30 and 91+Percent, so they are read back by the
    // same quoted name.
    QCOMPARE(
        c->scalar(
             QStringLiteral("SELECT %1 FROM riskonethous WHERE accountnumber = ?").arg(d.ident("91+Percent")),
             {1207})
            .toDouble(),
        42.5);
    // Process Date holds a space and goes through ident as well.
    c->exec(QStringLiteral("INSERT INTO paid (account, itemserialnumber, %1) VALUES (?, ?, ?)")
                .arg(d.ident("Process Date")),
            {1207, 12345678, QDate(2026, 2, 1)});
    // Air Waybill serial number is matched with the text 12345678, and account number goes through
    // d.val before it is compared with 1207.
    QCOMPARE(c->scalar(QStringLiteral("SELECT %1 FROM paid WHERE %2 = ? AND %3 = ?")
                           .arg(d.ident("Process Date"), d.ident("Air Waybill serial number"),
                                d.val(d.ident("account number"))),
                       {QStringLiteral("12345678"), 1207})
                 .toDate(),
             QDate(2026, 2, 1));

    // Make-table, a saved query, drop-if-exists, an update through a join.
    c->exec(d.dropTableIfExists(d.ident("121526-09:30TRV")));
    // makeTable creates the table from the SELECT: account 1207 has charges 250 and 100, so the
    // sum is 350.
    c->exec(d.makeTable(d.ident("121526-09:30TRV"),
                        QStringLiteral("SELECT account, totalcharge FROM invoice WHERE account = 1207")));
    QCOMPARE(Money::fromValue(c->scalar(
                 QStringLiteral("SELECT sum(totalcharge) FROM %1").arg(d.ident("121526-09:30TRV")))),
             Money::fromDollars(350));
    // Dropping a table already gone must not throw, so the second drop passes and the table stays
    // absent.
    c->exec(d.dropTableIfExists(d.ident("121526-09:30TRV")));
    c->exec(d.dropTableIfExists(d.ident("121526-09:30TRV")));
    QVERIFY(!c->tableExists(QStringLiteral("121526-09:30TRV")));

    // Dropping first lets createView run whether or not the view exists; recreating it with a new
    // body moves the count from 1 to 3.
    c->exec(d.dropViewIfExists(QStringLiteral("deleteapay")));
    c->exec(d.createView(QStringLiteral("deleteapay"),
                         QStringLiteral("SELECT account FROM invoice WHERE account = 1300")));
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM deleteapay")).toInt(), 1);
    c->exec(d.dropViewIfExists(QStringLiteral("deleteapay")));
    c->exec(d.createView(QStringLiteral("deleteapay"), QStringLiteral("SELECT account FROM invoice")));
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM deleteapay")).toInt(), 3);

    c->exec(QStringLiteral(
        "INSERT INTO account (account, company) VALUES (1207, 'North Cargo'), (1300, 'South Cargo')"));
    // updateFrom sets invoice.customername from account.company where the accounts match, so
    // invoice 1300 gets South Cargo.
    c->exec(d.updateFrom(QStringLiteral("invoice"), QStringLiteral("customername = account.company"),
                         QStringLiteral("account"), QStringLiteral("invoice.account = account.account")));
    QCOMPARE(c->scalar(QStringLiteral("SELECT customername FROM invoice WHERE account = 1300")).toString(),
             QStringLiteral("South Cargo"));

    // A text longer than its column allows is refused on both databases.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             c->exec(QStringLiteral("INSERT INTO account (account, state) VALUES (?, ?)"),
                                     {5, QStringLiteral("TXX")}));
}

void TestConnection::tablesCreatedInARolledBackTransactionAreGone()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    {
        // Neither Transaction is committed, so each rolls back when its block ends.
        Transaction t(*c);
        c->exec(QStringLiteral("CREATE TABLE scratch (a INTEGER)"));
        QVERIFY(c->tableExists(QStringLiteral("scratch")));
        {
            Transaction inner(*c);
            c->exec(QStringLiteral("CREATE TABLE scratch2 (b INTEGER)"));
            QCOMPARE(c->columnsOf(QStringLiteral("scratch2")), QStringList{QStringLiteral("b")});
        }
        // The inner rollback removes scratch2 while the outer transaction is still open.
        QVERIFY(!c->tableExists(QStringLiteral("scratch2")));
    }
    QVERIFY(!c->tableExists(QStringLiteral("scratch")));
    // Querying the rolled-back table must throw, not return an empty result.
    QVERIFY_THROWS_EXCEPTION(DbError, c->query(QStringLiteral("SELECT * FROM scratch")));
}

void TestConnection::writeTransactions()
{
    TORVALE_FRESH_DATABASE(db, true);
    // A Transaction given table names is a write transaction; the test checks nesting, what a
    // second connection sees, and a write transaction inside a plain one, which differs by
    // backend.
    const bool sqlite = backend == QLatin1String("sqlite");
    auto c = db.open();
    // reader is a second connection, so its counts show only what has been committed.
    auto reader = db.open();
    const QString insert = QStringLiteral("INSERT INTO collectors VALUES (?, ?)");
    const QString count = QStringLiteral("SELECT count(*) FROM collectors");
    {
        // Written inside a write transaction, nested or not; readers go on meanwhile.
        Transaction outer(*c, {QStringLiteral("Collectors")});
        c->exec(insert, {QStringLiteral("AB"), QStringLiteral("Ann B")});
        {
            Transaction inner(*c, {QStringLiteral("Collectors")});
            c->exec(insert, {QStringLiteral("CD"), QStringLiteral("Carl D")});
            inner.commit();
        }
        // The inner commit published nothing while the outer is open, so reader counts 0.
        QCOMPARE(reader->scalar(count).toInt(), 0);
        outer.commit();
    }
    QCOMPARE(reader->scalar(count).toInt(), 2);
    // Every Transaction has ended, so the depth is back to 0.
    QCOMPARE(c->transactionDepth(), 0);

    // A write transaction that was rolled back leaves no write lock behind:
    // on SQLite a write transaction cannot then start inside a plain one.
    {
        // Left uncommitted, this write transaction rolls back when its block ends.
        Transaction rolledBack(*c, {QStringLiteral("Collectors")});
    }
    {
        Transaction plain(*c);
        bool refused = false;
        try {
            Transaction inner(*c, {QStringLiteral("Collectors")});
            c->exec(insert, {QStringLiteral("EF"), QStringLiteral("Eve F")});
            inner.commit();
        } catch (const DbError &e) {
            refused = true;
            QCOMPARE(e.number(), int(DbError::InvalidOperation));
        }
        // SQLite refuses the write transaction inside the plain one with InvalidOperation;
        // PostgreSQL accepts it; the depth is 1 either way once the inner one has ended.
        QCOMPARE(refused, sqlite);
        QCOMPARE(c->transactionDepth(), 1);
        plain.commit();
    }
    // On PostgreSQL the EF row was committed with plain, giving 3; on SQLite it was never written.
    QCOMPARE(reader->scalar(count).toInt(), sqlite ? 2 : 3);
}

void TestConnection::transactionsRollBackUnlessCommitted()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    {
        Transaction tx(*c);
        c->exec(QStringLiteral("INSERT INTO collectors VALUES (?, ?)"),
                {QStringLiteral("AB"), QStringLiteral("Ann B")});
        {
            Transaction inner(*c);
            c->exec(QStringLiteral("INSERT INTO collectors VALUES (?, ?)"),
                    {QStringLiteral("CD"), QStringLiteral("Carl D")});
            // not committed: only the inner part goes
        }
        // Only AB survives the outer commit, since CD was in the uncommitted inner transaction.
        tx.commit();
    }
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM collectors")).toInt(), 1);
    try {
        Transaction tx(*c);
        c->exec(QStringLiteral("INSERT INTO collectors VALUES (?, ?)"),
                {QStringLiteral("EF"), QStringLiteral("Eve F")});
        // AB is already stored, so this insert throws before commit and tx rolls back EF as the
        // stack unwinds.
        c->exec(QStringLiteral("INSERT INTO collectors VALUES (?, ?)"),
                {QStringLiteral("AB"), QStringLiteral("again")});
        tx.commit();
    } catch (const DbError &) {
    }
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM collectors")).toInt(), 1);
    // The throw left no transaction open.
    QCOMPARE(c->transactionDepth(), 0);
}

void TestConnection::constraintFailureCarriesItsCode()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // A duplicate key must surface as DbError::Constraint with a non-empty description.
    c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (?, ?)"), {7, QStringLiteral("A")});
    try {
        c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (?, ?)"),
                {7, QStringLiteral("B")});
        QFAIL("a duplicate account number was stored");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(DbError::Constraint));
        QVERIFY(!e.description().isEmpty());
    }
}

void TestConnection::twoConnectionsWriteTheSameDatabase()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto first = db.open();
    auto second = db.open();
    // One connection holds a write transaction while the other reads, then writes after it.
    first->begin();
    first->exec(QStringLiteral("INSERT INTO collectors VALUES (?, ?)"),
                {QStringLiteral("AB"), QStringLiteral("Ann B")});
    // The uncommitted row is not visible to the second connection.
    QCOMPARE(second->scalar(QStringLiteral("SELECT count(*) FROM collectors")).toInt(), 0);
    first->commit();
    // The second connection can write once the first has committed.
    second->exec(QStringLiteral("INSERT INTO collectors VALUES (?, ?)"),
                 {QStringLiteral("CD"), QStringLiteral("Carl D")});
    QCOMPARE(first->scalar(QStringLiteral("SELECT count(*) FROM collectors")).toInt(), 2);
}

void TestConnection::queriesAskedForAheadOfTime()
{
    TORVALE_FRESH_DATABASE(db, true);
    // prefetch queues a query with its values; a later scalar with the same query and values takes
    // the rows read ahead instead of running again. The notes start as two for account 1 and one
    // for account 2.
    auto c = db.open();
    auto other = db.open();
    const QString insert = QStringLiteral("INSERT INTO notes (account, note, code) VALUES (?, ?, ?)");
    for (int account : {1, 1, 2})
        c->exec(insert, {account, QStringLiteral("n%1").arg(account), QStringLiteral("CB")});
    const QString count = QStringLiteral("SELECT count(*) FROM notes WHERE account = ?");
    // counted runs the one count query for an account on the given connection.
    auto counted = [&count](Connection &on, int account) { return on.scalar(count, {account}).toInt(); };

    // Each query takes the rows of its own values, in any order.
    c->prefetch(count, {1});
    c->prefetch(count, {2});
    // Taken in the opposite order to the prefetch calls, both counts are still right.
    QCOMPARE(counted(*c, 2), 1);
    QCOMPARE(counted(*c, 1), 2);
    // Only account 1 is asked for, so the count for 2 runs on its own and 1 still takes its own
    // rows.
    c->prefetch(count, {1});
    QCOMPARE(counted(*c, 2), 1);
    QCOMPARE(counted(*c, 1), 2);

    // The queries asked for are read together with the first one: a change
    // made by another workstation afterwards is seen by the next read, not
    // by rows already read ahead. SQLite reads in-process and reads nothing
    // ahead.
    c->prefetch(count, {1});
    c->prefetch(count, {2});
    QCOMPARE(counted(*c, 1), 2);
    other->exec(insert, {2, QStringLiteral("from elsewhere"), QStringLiteral("CB")});
    // On PostgreSQL the count for 2 was read with the one for 1, before the insert, so it is 1;
    // SQLite runs it now and sees 2. The next read runs afresh and sees 2 on both.
    QCOMPARE(counted(*c, 2), c->provider() == Provider::Postgres ? 1 : 2);
    QCOMPARE(counted(*c, 2), 2);

    // Rows read ahead and not taken are dropped when the asker is done.
    c->prefetch(count, {1});
    c->prefetch(count, {2});
    QCOMPARE(counted(*c, 1), 2);
    // dropPrefetched discards the rows for 2, so the next count runs after the insert and sees 3.
    c->dropPrefetched();
    other->exec(insert, {2, QStringLiteral("once more"), QStringLiteral("CB")});
    QCOMPARE(counted(*c, 2), 3);
    // The extra note is deleted, so account 2 is back to two notes.
    other->exec(QStringLiteral("DELETE FROM notes WHERE note = ?"), {QStringLiteral("once more")});

    // A change through the connection drops what was read ahead.
    c->prefetch(count, {1});
    c->prefetch(count, {2});
    QCOMPARE(counted(*c, 1), 2);
    // The insert through c drops the rows read ahead, so the count for 2 sees the new row: 3.
    c->exec(insert, {2, QStringLiteral("n2"), QStringLiteral("CB")});
    QCOMPARE(counted(*c, 2), 3);

    // A query that fails among them fails alone, when it is run itself.
    c->prefetch(QStringLiteral("SELECT count(*) FROM no_such_table WHERE account = ?"), {1});
    // Asked for after the failing query, the count for 1 still returns 2; the failure appears only
    // when that query is run itself, and account 2 is still 3 afterwards.
    c->prefetch(count, {1});
    QCOMPARE(counted(*c, 1), 2);
    QVERIFY_THROWS_EXCEPTION(
        DbError, c->scalar(QStringLiteral("SELECT count(*) FROM no_such_table WHERE account = ?"), {1}));
    QCOMPARE(counted(*c, 2), 3);

    // Inside a transaction nothing is read ahead, and the transaction is
    // not disturbed by a failing query asked for.
    {
        // Inside t the new note for account 1 is counted at once, 3, and the failing query asked
        // for does not abort the transaction, so commit succeeds.
        Transaction t(*c);
        c->exec(insert, {1, QStringLiteral("in a transaction"), QStringLiteral("CB")});
        c->prefetch(QStringLiteral("SELECT count(*) FROM no_such_table WHERE account = ?"), {1});
        c->prefetch(count, {1});
        QCOMPARE(counted(*c, 1), 3);
        t.commit();
    }
    // The other connection sees the committed note.
    QCOMPARE(counted(*other, 1), 3);

    // A schema change drops them too.
    c->prefetch(count, {1});
    // After this table is made and another note is inserted, the count for account 1 must be 4.
    c->exec(QStringLiteral("CREATE TABLE scratch_ahead (a INTEGER)"));
    c->exec(insert, {1, QStringLiteral("after"), QStringLiteral("CB")});
    QCOMPARE(counted(*c, 1), 4);
}

void TestConnection::rowTextsAreTheGridTexts()
{
    // Compares two ways of getting display text for the same rows: rawRowTexts over the raw rows
    // from queryLazy, given the column types, and gridText over each value from query.
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    const QString insert = QStringLiteral("INSERT INTO invoice (account, invoicenumber, itemserialnumber, "
                                          "customername, totalcharge, pay) VALUES (?, ?, ?, ?, ?, ?)");
    c->exec(insert, {1207, QStringLiteral("00047110"), 12345678, QStringLiteral("Été Cargo €"),
                     Money::fromCents(123456).toVariant(), QDate(2026, 12, 15)});
    // Empty strings and null variants check how absent values are shown on both paths.
    c->exec(insert, {-3, QString(), QVariant(), QString(), Money::fromCents(-10).toVariant(), QVariant()});
    // Text where a number or date is expected, 7 for totalcharge and 2026-02-28 for pay, and
    // doubled blanks and a tab in names must give the same text on both paths.
    c->exec(insert, {0, QStringLiteral("7"), 0, QStringLiteral(" two  blanks "), QStringLiteral("7"),
                     QStringLiteral("2026-02-28")});
    c->exec(insert, {1000000000, QStringLiteral("x"), 1, QStringLiteral("a\tb"), QStringLiteral("0.1"),
                     QDate(1999, 1, 1)});
    // Stored columns, expressions without a declared type, and a yes/no.
    const QString sql = QStringLiteral(
        "SELECT account, invoicenumber, itemserialnumber, customername, totalcharge, pay, "
        "account * 2 AS twice, 'text' AS word, totalcharge + 0 AS charged, account > 0 AS positive "
        "FROM invoice ORDER BY account");
    const QueryResult values = c->query(sql);
    // queryLazy keeps rows as raw bytes in rawRows; the column types are copied out because
    // rawRowTexts needs them to read each row.
    const QueryResult raw = c->queryLazy(sql);
    QVector<ColumnType> types;
    for (const ResultColumn &column : raw.columns)
        types.append(column.type);
    const std::vector<QByteArray> &rawRows = raw.rawRows;
    QCOMPARE(rawRows.size(), values.rows.size());
    // Four rows were inserted.
    QCOMPARE(rawRows.size(), size_t(4));
    for (size_t r = 0; r < rawRows.size(); ++r) {
        const QStringList texts = rawRowTexts(rawRows[r], types);
        QCOMPARE(texts.size(), values.rows[r].size());
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(texts.at(i), gridText(values.rows[r].at(i)));
    }
    // The shapes a grid shows.
    const QStringList first = rawRowTexts(rawRows[2], types);
    QCOMPARE(first.mid(0, 6),
             (QStringList{QStringLiteral("1207"), QStringLiteral("00047110"), QStringLiteral("12345678"),
                          QStringLiteral("Été Cargo €"), QStringLiteral("1234.56"),
                          DateEntry::formatDate(QDate(2026, 12, 15))}));
}

void TestConnection::statementAfterOthersInOneGo()
{
    TORVALE_FRESH_DATABASE(db, true);
    // execAfter sends the given statements and then a bound statement, returning the number of
    // rows that statement changed.
    auto c = db.open();
    const QString insert = QStringLiteral("INSERT INTO collectors VALUES (?, ?)");
    const QString rename = QStringLiteral("UPDATE collectors SET collectorname = ? WHERE colid = ?");
    // Releasing and re-creating the savepoint before each step leaves one savepoint, taken just
    // before that step's statement.
    const QStringList nextStep{QStringLiteral("RELEASE SAVEPOINT step"), QStringLiteral("SAVEPOINT step")};
    {
        Transaction t(*c);
        c->exec(insert, {QStringLiteral("AB"), QStringLiteral("Ann")});
        // The first step only opens the savepoint; renaming AB to Ann B changes one row.
        QCOMPARE(c->execAfter({QStringLiteral("SAVEPOINT step")}, rename,
                              {QStringLiteral("Ann B"), QStringLiteral("AB")}),
                 1);
        // The same statement again, with other values, and one that changes nothing.
        QCOMPARE(c->execAfter(nextStep, rename, {QStringLiteral("Ann C"), QStringLiteral("AB")}), 1);
        // No collector has id ZZ, so zero rows change.
        QCOMPARE(c->execAfter(nextStep, rename, {QStringLiteral("Nobody"), QStringLiteral("ZZ")}), 0);

        // A failing statement is reported in the database's words, without
        // its values; the savepoint sent before it lets the transaction go on.
        try {
            // After the savepoint is moved, the duplicate AB insert fails with a Constraint error
            // that names the table but not the value Zebediah.
            c->execAfter(nextStep, insert, {QStringLiteral("AB"), QStringLiteral("Zebediah")});
            QFAIL("the second AB was taken");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), DbError::Constraint);
            QVERIFY2(e.description().contains(QLatin1String("collectors")), qPrintable(e.description()));
            QVERIFY2(!e.description().contains(QLatin1String("Zebediah")), qPrintable(e.description()));
        }
        // Rolling back to step undoes only the failed insert, keeping the rename to Ann C, so the
        // transaction can go on and commit.
        c->exec(QStringLiteral("ROLLBACK TO SAVEPOINT step"));
        c->exec(insert, {QStringLiteral("CD"), QStringLiteral("Carl")});
        t.commit();
    }
    const QueryResult rows =
        c->query(QStringLiteral("SELECT colid, collectorname FROM collectors ORDER BY colid"));
    // Two rows remain: AB renamed to Ann C, and CD.
    QCOMPARE(rows.rows.size(), size_t(2));
    QCOMPARE(rows.rows.at(0).at(1).toString(), QStringLiteral("Ann C"));
    QCOMPARE(rows.rows.at(1).at(0).toString(), QStringLiteral("CD"));

    // A statement before that fails stops the rest.
    QVERIFY_THROWS_EXCEPTION(DbError, c->execAfter({QStringLiteral("SELECT * FROM no_such_table")}, rename,
                                                   {QStringLiteral("Never"), QStringLiteral("AB")}));
    // The failing SELECT sent first kept the rename from running, so AB is still Ann C.
    QCOMPARE(c->scalar(QStringLiteral("SELECT collectorname FROM collectors WHERE colid = 'AB'")).toString(),
             QStringLiteral("Ann C"));
}

// QTEST_GUILESS_MAIN runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
