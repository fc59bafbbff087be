// What the About window shows: the database in use without a user name,
// password or connection string, the schema version the database records,
// and the libraries with the versions they run with.
#include "core/db/Connection.h"
#include "core/db/Schema.h"
#include "core/platform/ProgramInfo.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

using namespace torvale;

namespace {

// Gathers every string the About window could show, so one search over them all can prove that
// text stays hidden.
QStringList texts(const ProgramInfo &info)
{
    QStringList all{info.name, info.version, info.databaseKind, info.databaseLocation, info.schemaVersion};
    for (const LibraryNotice &library : info.libraries)
        all << library.name << library.version << library.licence;
    return all;
}

} // namespace

class TestProgramInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    // hidden lists pieces of the connection string that must not appear in any shown text, besides
    // the whole string itself. The quoted SQLite path shows that a quoted value may contain ';'
    // and is shown without its quotes. For PostgreSQL only host, port and database are shown, and
    // a string without host and port shows the defaults given in the row.
    void database_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("SQLite file") << "PROVIDER=SQLite;Data Source=/srv/agency/TORVALE.db;"
                                     << "SQLite"
                                     << "/srv/agency/TORVALE.db" << QStringList{"PROVIDER"};
        QTest::newRow("SQLite file with ; in its path")
            << "Provider=sqlite;Data Source=\"/srv/a;b/TORVALE.db\""
            << "SQLite"
            << "/srv/a;b/TORVALE.db" << QStringList{"Provider", "\""};
        QTest::newRow("PostgreSQL")
            << "PROVIDER=PostgreSQL;Host=db.agency.test;Port=5433;Database=receivables;User ID=dana;"
               "SSLMode=require;Search Path=books"
            << "PostgreSQL"
            << "host db.agency.test, port 5433, database receivables"
            << QStringList{"dana", "require", "books", "PROVIDER", "User"};
        QTest::newRow("PostgreSQL, the defaults")
            << "PROVIDER=PostgreSQL;Database=torvale"
            << "PostgreSQL"
            << "host 127.0.0.1, port 5432, database torvale" << QStringList{};
        // A password never belongs in the string: the string is refused, and
        // nothing of it is shown.
        QTest::newRow("with a password")
            << "PROVIDER=PostgreSQL;Host=db;Database=x;Password=s3cr3t"
            << "Unknown"
            << "The connection string cannot be read." << QStringList{"s3cr3t", "Password", "db"};
        QTest::newRow("not a connection string")
            << "Server=x;Pwd=hunter2"
            << "Unknown"
            << "The connection string cannot be read." << QStringList{"hunter2", "Server"};
    }
    // Without a connection the schema version cannot be read and says so; name and version come
    // from the program, the version from the TORVALE_VERSION macro fixed at build time.
    void database()
    {
        QFETCH(QString, connection);
        QFETCH(QString, kind);
        QFETCH(QString, location);
        QFETCH(QStringList, hidden);
        const ProgramInfo info = programInfo(connection, nullptr);
        QCOMPARE(info.databaseKind, kind);
        QCOMPARE(info.databaseLocation, location);
        const QString shown = texts(info).join(QLatin1Char('\n'));
        QVERIFY(!shown.contains(connection));
        for (const QString &text : hidden)
            QVERIFY2(!shown.contains(text), qPrintable(text));
        QCOMPARE(info.name, QStringLiteral("Torvale"));
        QCOMPARE(info.version, QStringLiteral(TORVALE_VERSION));
        QCOMPARE(info.schemaVersion, QStringLiteral("Not known (no open connection)"));
    }

    // The version is read from the database, not taken from the program.
    void schemaVersion()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        // A fresh database with the program's tables records the current version, so the text is
        // just that number.
        QCOMPARE(programInfo(db.connectionString(), c.get()).schemaVersion,
                 QString::number(Schema::currentVersion));
        // An older recorded version shows both numbers: if currentVersion were 5, the text would
        // be "4 (this program's is 5)".
        c->exec(QStringLiteral("UPDATE torvale_schema SET version = ?"), {Schema::currentVersion - 1});
        QCOMPARE(programInfo(db.connectionString(), c.get()).schemaVersion,
                 QStringLiteral("%1 (this program's is %2)")
                     .arg(Schema::currentVersion - 1)
                     .arg(Schema::currentVersion));
        // Removing the version row while the tables remain gives "Not recorded", which is kept
        // apart from a database with none of the program's tables.
        c->exec(QStringLiteral("DELETE FROM torvale_schema"));
        QCOMPARE(programInfo(db.connectionString(), c.get()).schemaVersion,
                 QStringLiteral("Not recorded: the database has tables of the program but no version"));

        TestDatabase empty(backend, false);
        QVERIFY2(empty.isValid(), qPrintable(empty.error()));
        // A database created without the program's tables must read as "None" rather than "Not
        // recorded".
        QCOMPARE(programInfo(empty.connectionString(), empty.open().get()).schemaVersion,
                 QStringLiteral("None: the database has no tables of the program"));
        // The location of the test's own database.
        const ProgramInfo info = programInfo(db.connectionString(), c.get());
        // For SQLite the location is the file path inside the test folder; other backends show the
        // host form.
        if (c->provider() == Provider::Sqlite)
            QVERIFY2(info.databaseLocation.startsWith(db.folder()), qPrintable(info.databaseLocation));
        else
            QVERIFY(info.databaseLocation.startsWith(QStringLiteral("host ")));
    }

    // The core's libraries with the versions they run with: SQLite's is the
    // one an SQLite database reports.
    void libraries()
    {
        QFETCH_GLOBAL(QString, backend);
        // The core list does not depend on the backend, so it is checked on the SQLite row only.
        if (backend != QLatin1String("sqlite"))
            QSKIP("once is enough");
        const QVector<LibraryNotice> core = coreLibraries();
        QCOMPARE(core.size(), 3);
        QCOMPARE(core.at(0).name, QStringLiteral("Qt 6"));
        QCOMPARE(core.at(0).version, QString::fromLatin1(qVersion()));
        QCOMPARE(core.at(0).licence, QStringLiteral("LGPL-3.0"));
        QCOMPARE(core.at(1).name, QStringLiteral("SQLite"));
        TestDatabase db(QStringLiteral("sqlite"), false);
        // The SQLite version must equal what the library in use reports at run time through
        // sqlite_version(), not a number fixed in the program.
        QCOMPARE(core.at(1).version, db.open()->scalar(QStringLiteral("SELECT sqlite_version()")).toString());
        QCOMPARE(core.at(1).licence, QStringLiteral("Public domain"));
        QCOMPARE(core.at(2).name, QStringLiteral("libpq"));
        // libpq's version is checked for form only: two or three dot-separated numbers.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+(\\.\\d+)?$"))
                     .match(core.at(2).version)
                     .hasMatch(),
                 qPrintable(core.at(2).version));
        QCOMPARE(core.at(2).licence, QStringLiteral("PostgreSQL Licence"));

        // An area's library follows them; a second notice of it replaces the first.
        addLibraryNotice({QStringLiteral("libexample"), QStringLiteral("1.0"), QStringLiteral("MIT")});
        addLibraryNotice({QStringLiteral("libexample"), QStringLiteral("1.1"), QStringLiteral("MIT")});
        const ProgramInfo info = programInfo(db.connectionString(), nullptr);
        // The area notice comes after the three core ones, and the second notice of the same name
        // replaces the first in place, so there are 4 entries and the last reads 1.1.
        QCOMPARE(info.libraries.size(), 4);
        QCOMPARE(info.libraries.mid(0, 3).size(), 3);
        QCOMPARE(info.libraries.at(0).name, core.at(0).name);
        QCOMPARE(info.libraries.at(3).name, QStringLiteral("libexample"));
        QCOMPARE(info.libraries.at(3).version, QStringLiteral("1.1"));
    }

    // The number follows PostgreSQL's numeric version form: from 10 on it is major times 10000
    // plus minor, so 150005 gives 15.5; below 10 it is major times 10000 plus minor times 100 plus
    // patch, so 90624 gives 9.6.24. Zero means no version was reported and gives an empty text.
    void postgresVersion_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("15.5") << 150005 << "15.5";
        QTest::newRow("10.0") << 100000 << "10.0";
        QTest::newRow("9.6.24") << 90624 << "9.6.24";
        QTest::newRow("not told") << 0 << "";
    }
    void postgresVersion()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(postgresVersionText(number), text);
    }
};

QTEST_GUILESS_MAIN(TestProgramInfo)
#include "tst_programinfo.moc"
