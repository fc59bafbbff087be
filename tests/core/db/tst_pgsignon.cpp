// Signing on to a PostgreSQL server that asks for passwords: the password
// goes to the server under its own keyword, is used again when the
// connection is made again, and appears in no message, log line or
// connection string; a server that wants one, or refuses the one given,
// says so by its own error code. Several hosts: the first one that answers.
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "support/PgRoles.h"
#include "support/TestDatabase.h"

#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace torvale;

namespace {

const QString kPassword = QStringLiteral("Tr0ub4dor&3-secret");

// A loopback port nothing listens on.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool pgAvailable()
{
    return !qEnvironmentVariable("TORVALE_TEST_PG").isEmpty();
}

} // namespace

class TestPgSignOn : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!pgAvailable())
            QSKIP("no PostgreSQL test server: set TORVALE_TEST_PG to its connection string");
        // libpq would find a password in the user's own files otherwise.
        m_noPassFile.reset(new QTemporaryDir);
        qputenv("PGPASSFILE", m_noPassFile->filePath(QStringLiteral("none")).toLocal8Bit());
        qunsetenv("PGPASSWORD");
    }

    void cleanup() { m_noPassFile.reset(); }

    void passwordNeededRefusedAndTaken_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        QTest::newRow("none given") << QString() << int(DbError::PasswordNeeded);
        QTest::newRow("wrong") << QStringLiteral("wrong-secret") << int(DbError::PasswordRefused);
        QTest::newRow("right") << kPassword << 0;
    }

    void passwordNeededRefusedAndTaken()
    {
        QFETCH(QString, password);
        QFETCH(int, code);
        PgTestRoles roles;
        const QString role = roles.createLogin(QStringLiteral("clerk"), kPassword);
        const QString text = PgTestRoles::connectionStringFor(role);
        LogCapture log;
        try {
            const auto c = Connection::open(text, Credential{QString(), password});
            QCOMPARE(code, 0);
            QCOMPARE(c->scalar(QStringLiteral("SELECT session_user")).toString(), role);
            QVERIFY(!c->connectionString().contains(kPassword));
        } catch (const DbError &e) {
            QVERIFY2(code != 0, qPrintable(e.description()));
            QCOMPARE(e.number(), code);
            QVERIFY2(e.description().contains(role), qPrintable(e.description()));
            QVERIFY(!e.description().contains(QLatin1String("secret")));
        }
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QLatin1String("secret")), qPrintable(line));
    }

    // The user name typed at sign-on stands before the string's User ID.
    void typedUserNameWins()
    {
        PgTestRoles roles;
        const QString role = roles.createLogin(QStringLiteral("typed"), kPassword);
        const auto c = Connection::open(PgTestRoles::connectionStringFor(QStringLiteral("nobody_at_all")),
                                        Credential{role, kPassword});
        QCOMPARE(c->scalar(QStringLiteral("SELECT session_user")).toString(), role);
    }

    // A connection lost and made again signs on with the same password,
    // kept in memory; nothing logged on the way holds it.
    void connectingAgainUsesThePassword()
    {
        PgTestRoles roles;
        const QString role = roles.createLogin(QStringLiteral("again"), kPassword);
        LogCapture log;
        const auto c =
            Connection::open(PgTestRoles::connectionStringFor(role), Credential{QString(), kPassword});
        const qlonglong pid = c->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        Connection::open(qEnvironmentVariable("TORVALE_TEST_PG"))
            ->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        try {
            c->scalar(QStringLiteral("SELECT 1"));
            QFAIL("the lost connection was not noticed");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), int(DbError::ConnectionLost));
            QVERIFY(!e.description().contains(QLatin1String("secret")));
        }
        QCOMPARE(c->scalar(QStringLiteral("SELECT session_user")).toString(), role);
        QVERIFY(c->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong() != pid);
        const QStringList lines = log.lines();
        QVERIFY(!lines.isEmpty()); // the loss and the new connection were logged
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QLatin1String("secret")), qPrintable(line));
    }

    // ~/.pgpass (here the file PGPASSFILE names) serves without any password given.
    void passwordFileServes()
    {
        PgTestRoles roles;
        const QString role = roles.createLogin(QStringLiteral("pgpass"), kPassword);
        const QString file = m_noPassFile->filePath(QStringLiteral("pgpass"));
        QFile pass(file);
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write(QStringLiteral("*:*:*:%1:%2\n").arg(role, kPassword).toUtf8());
        pass.close();
        QVERIFY(pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        qputenv("PGPASSFILE", file.toLocal8Bit());
        const auto c = Connection::open(PgTestRoles::connectionStringFor(role));
        QCOMPARE(c->scalar(QStringLiteral("SELECT session_user")).toString(), role);
    }

    // Two hosts, the first one down: the connection lands on the second,
    // and on it only when it takes writes, as Target Session Attrs asks.
    void firstHostDown_data()
    {
        QTest::addColumn<QString>("attrs");
        QTest::newRow("any") << QString();
        QTest::newRow("read-write") << QStringLiteral("read-write");
        QTest::newRow("primary") << QStringLiteral("primary");
    }

    void firstHostDown()
    {
        QFETCH(QString, attrs);
        const ConnectionString owner = ConnectionString::parse(qEnvironmentVariable("TORVALE_TEST_PG"));
        const int down = closedPort();
        QVERIFY(down > 0);
        QString text = QStringLiteral("PROVIDER=PostgreSQL;Host=127.0.0.1,127.0.0.1;Port=%1,%2;Database=%3;"
                                      "User ID=%4;")
                           .arg(down)
                           .arg(owner.port())
                           .arg(owner.database(), owner.user());
        if (!attrs.isEmpty())
            text += QStringLiteral("Target Session Attrs=%1;").arg(attrs);
        const auto c = Connection::open(text);
        QCOMPARE(c->scalar(QStringLiteral("SELECT inet_server_port()")).toInt(), owner.port());
    }

    // Every host down: the message names them and the database is not found.
    void everyHostDown()
    {
        const QString text =
            QStringLiteral("PROVIDER=PostgreSQL;Host=127.0.0.1,127.0.0.1;Port=%1,%2;Database=x;User ID=y;")
                .arg(closedPort())
                .arg(closedPort());
        try {
            Connection::open(text);
            QFAIL("no host answers, yet a connection was made");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), int(DbError::NotFound));
            QVERIFY2(e.description().contains(QLatin1String("127.0.0.1,127.0.0.1")),
                     qPrintable(e.description()));
        }
    }

    void applicationNameReachesTheServer_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << QString() << QStringLiteral("Torvale on ") + QSysInfo::machineHostName();
        QTest::newRow("given") << QStringLiteral("Application Name=Front desk 2;")
                               << QStringLiteral("Front desk 2");
    }

    void applicationNameReachesTheServer()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QString text = qEnvironmentVariable("TORVALE_TEST_PG");
        if (!text.endsWith(QLatin1Char(';')))
            text += QLatin1Char(';');
        const auto c = Connection::open(text + key);
        QCOMPARE(c->scalar(QStringLiteral("SELECT current_setting('application_name')")).toString(),
                 expected);
    }

private:
    std::unique_ptr<QTemporaryDir> m_noPassFile;
};

QTEST_GUILESS_MAIN(TestPgSignOn)
#include "tst_pgsignon.moc"
