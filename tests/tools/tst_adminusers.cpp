// torvale-admin user add, list, role and disable, end to end on the
// PostgreSQL test server: the login role with its password (never printed),
// its job's group role and its Users row; then signing on as it, and being
// refused once it is disabled. On SQLite the commands refuse plainly.
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Roles.h"
#include "core/db/Users.h"
#include "support/PgRoles.h"
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

// The password written to the password file and used to sign on. Its last word is what the end of
// endToEnd searches every printed text and error for.
const QString kPassword = QStringLiteral("Pelican-Ridge-secret");

using Run = torvale::test::ProgramRun;

Run admin(const QStringList &arguments)
{
    // The same runner as the report tests: exit code plus the standard output and error text.
    return torvale::test::runProgram(QStringLiteral(TORVALE_ADMIN), arguments);
}

// The group roles of the program `login` is a member of.
QStringList groupsOf(Connection &c, const QString &login)
{
    // Only group roles whose names start with "torvale_" are listed. The backslash makes the
    // underscore literal, where LIKE would otherwise match any single character there. ORDER BY 1
    // fixes the order for list comparisons.
    const QueryResult r = c.query(QStringLiteral("SELECT g.rolname FROM pg_auth_members a "
                                                 "JOIN pg_roles m ON m.oid = a.member "
                                                 "JOIN pg_roles g ON g.oid = a.roleid "
                                                 "WHERE m.rolname = ? AND g.rolname LIKE 'torvale\\_%' "
                                                 "ORDER BY 1"),
                                  {login});
    QStringList names;
    for (const QVariantList &row : r.rows)
        names << row.at(0).toString();
    return names;
}

} // namespace

class TestAdminUsers : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // init runs before each test function. PGPASSFILE points at a file that is never created
        // and PGPASSWORD is cleared, so no saved or environment password reaches libpq. Any
        // sign-on must then use the credential the test passes.
        qputenv("PGPASSFILE", m_dir.filePath(QStringLiteral("none")).toLocal8Bit());
        qunsetenv("PGPASSWORD");
    }

    void endToEnd()
    {
        // Without a PostgreSQL server the whole scenario is skipped, not failed.
        if (qEnvironmentVariable("TORVALE_TEST_PG").isEmpty())
            QSKIP("no PostgreSQL test server: set TORVALE_TEST_PG to its connection string");
        PgTestRoles::ensureGroupRoles();
        TestDatabase db(QStringLiteral("postgresql"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QString schema = searchPathOf(db.connectionString());
        PgTestRoles roles;
        const QString login = roles.uniqueName(QStringLiteral("pat"));
        const QStringList connection{QStringLiteral("--connection"), db.connectionString()};
        const QString passwordFile = m_dir.filePath(QStringLiteral("password"));
        {
            // The file is closed when this block ends, so the password line is on disk before the
            // admin program reads it.
            QFile file(passwordFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write((kPassword + QStringLiteral("\n")).toUtf8());
        }
        QStringList printed;

        // Without a terminal and without --password-file nothing is added.
        Run run = admin(QStringList{QStringLiteral("user"), QStringLiteral("add"), login,
                                    QStringLiteral("--role"), QStringLiteral("collector")} +
                        connection);
        // Without a terminal and a password file, add exits 1 and names the missing option. The
        // lookup below confirms that no Users row was created.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("--password-file")), qPrintable(run.err));
        // This owner connection stays open for all later checks of rows and roles.
        auto owner = db.open();
        QVERIFY(!Users::find(*owner, login));

        run = admin(QStringList{QStringLiteral("user"), QStringLiteral("add"), login,
                                QStringLiteral("--role"), QStringLiteral("collector"),
                                QStringLiteral("--collector"), QStringLiteral("PT"), QStringLiteral("--name"),
                                QStringLiteral("Pat Tran"), QStringLiteral("--password-file"), passwordFile} +
                    connection);
        // All output is collected here and searched for the password at the end.
        printed << run.out << run.err;
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("Added the user %1").arg(login)), qPrintable(run.out));
        // A collector gets exactly one group role, the collector job's one.
        QCOMPARE(groupsOf(*owner, login), QStringList{Roles::groupRole(Roles::collector())});
        // The server holds the password hashed.
        QVERIFY(owner->scalar(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = ?"), {login})
                    .toString()
                    .startsWith(QLatin1String("SCRAM-SHA-256$")));

        run = admin(QStringList{QStringLiteral("user"), QStringLiteral("list")} + connection);
        printed << run.out << run.err;
        QCOMPARE(run.exitCode, 0);
        // Takes the first output line that mentions the login; if there is none, value(0) gives an
        // empty line and every check below fails. The "no" here is the disabled column, which ends
        // in "yes" after disable.
        const QString line = run.out.split(QLatin1Char('\n')).filter(login).value(0);
        for (const QString &word : {QStringLiteral("PT"), QStringLiteral("Pat Tran"),
                                    QStringLiteral("collector"), QStringLiteral("no")})
            QVERIFY2(line.contains(word), qPrintable(run.out));

        // Signing on as the new user: its Users row names the program's user.
        roles.allowReading(login, schema);
        const QString userString = PgTestRoles::connectionStringFor(login, schema);
        {
            // The inner block closes this user's connection before the role is changed.
            const auto c = Connection::open(userString, Credential{QString(), kPassword});
            // Looking up the name the server signed the session on proves that the Users row is
            // keyed by the login.
            const std::optional<Users::User> user = Users::find(*c, Users::sessionLogin(*c));
            QVERIFY(user.has_value());
            QCOMPARE(user->workingName(), QStringLiteral("Pat Tran"));
            QCOMPARE(user->collectorId, QStringLiteral("PT"));
        }

        run = admin(
            QStringList{QStringLiteral("user"), QStringLiteral("role"), login, QStringLiteral("bookkeeper")} +
            connection);
        printed << run.out << run.err;
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // Changing the role replaces the group membership: bookkeeper only, with collector gone.
        QCOMPARE(groupsOf(*owner, login), QStringList{Roles::groupRole(Roles::bookkeeper())});

        run = admin(QStringList{QStringLiteral("user"), QStringLiteral("disable"), login} + connection);
        printed << run.out << run.err;
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY(Users::find(*owner, login)->disabled);
        // Signing on must throw DbError; getting to QFAIL means the disabled login still got in.
        try {
            Connection::open(userString, Credential{QString(), kPassword});
            QFAIL("a disabled user signed on");
        } catch (const DbError &e) {
            QVERIFY2(e.description().contains(QStringLiteral("not permitted to log in")),
                     qPrintable(e.description()));
            // The refusal must not echo the password.
            QVERIFY(!e.description().contains(QLatin1String("secret")));
        }
        run = admin(QStringList{QStringLiteral("user"), QStringLiteral("list")} + connection);
        QVERIFY2(
            run.out.split(QLatin1Char('\n')).filter(login).value(0).contains(QStringLiteral("bookkeeper")),
            qPrintable(run.out));
        // The disabled column is last on the line, so the row for the login must end in "yes".
        QVERIFY2(run.out.split(QLatin1Char('\n')).filter(login).value(0).endsWith(QStringLiteral("yes")),
                 qPrintable(run.out));

        // Nothing the program printed across add, list, role and disable may contain the password.
        for (const QString &text : std::as_const(printed))
            QVERIFY2(!text.contains(QLatin1String("secret")), qPrintable(text));
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Each row gives arguments the program must refuse with exit code 2, plus a part of the
        // message it must print.
        QTest::newRow("no subcommand") << QStringList{QStringLiteral("user")} << "add|list|role|disable";
        QTest::newRow("add without a name")
            << QStringList{QStringLiteral("user"), QStringLiteral("add")} << "Usage: torvale-admin user add";
        QTest::newRow("add without a role")
            << QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("pat")} << "--role";
        QTest::newRow("unknown role")
            << QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("pat"),
                           QStringLiteral("--role"), QStringLiteral("janitor")}
            << "is not one of collector, supervisor, bookkeeper, administrator";
        // A user name containing a quote is refused before it gets anywhere near SQL.
        QTest::newRow("user name with a quote")
            << QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("pat\"; DROP"),
                           QStringLiteral("--role"), QStringLiteral("collector")}
            << "will not do as a user name";
        QTest::newRow("collector ID too long")
            << QStringList{QStringLiteral("user"),      QStringLiteral("add"),
                           QStringLiteral("pat"),       QStringLiteral("--role"),
                           QStringLiteral("collector"), QStringLiteral("--collector"),
                           QStringLiteral("ABCD")}
            << "at most 3 characters";
        QTest::newRow("role to an unknown job") << QStringList{QStringLiteral("user"), QStringLiteral("role"),
                                                               QStringLiteral("pat"), QStringLiteral("boss")}
                                                << "is not one of";
    }

    // Mistakes on the command line are named before anything is opened.
    void usage()
    {
        // --data points at an empty temporary folder. Exit code 2 and the absence of TORVALE.db
        // show that the mistake was caught before any database was opened or created.
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir data;
        const Run run = admin(arguments + QStringList{QStringLiteral("--data"), data.path()});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFile::exists(data.filePath(QStringLiteral("TORVALE.db"))));
    }

    // One PC with SQLite has no sign-on: the user commands say so.
    void sqliteRefuses()
    {
        // With only --data and no server settings, list exits 1 and names Settings.ini. It creates
        // no database file in the folder.
        QTemporaryDir data;
        const Run run =
            admin({QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("--data"), data.path()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Settings.ini")), qPrintable(run.err));
        QVERIFY(!QFile::exists(data.filePath(QStringLiteral("TORVALE.db"))));
    }

private:
    // Lives as long as the test object. It holds the password file and the never-created target of
    // PGPASSFILE.
    QTemporaryDir m_dir;
};

// The test runs without a GUI application, and the moc include compiles the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(TestAdminUsers)
#include "tst_adminusers.moc"
