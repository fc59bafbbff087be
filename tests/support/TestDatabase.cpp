/*
 * Gives each backend test a fresh database and can make that database refuse changes.
 * addBackendRows adds the "backend" data rows, available skips a row whose server is not
 * configured, and the constructor builds the database; the TORVALE_FRESH_DATABASE macro runs these
 * three in that order. The constructor stores any DbError text instead of throwing, and isValid()
 * is true only once a connection string has been set. A PostgreSQL database is a schema of its own
 * that the destructor drops, while an SQLite file lives in a temporary folder that is removed with
 * the object. refuseChanges installs a trigger in the dialect of the connection it is given.
 */
#include "support/TestDatabase.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QTest>

namespace torvale {

namespace {

QString pgBase()
{
    // The same variable names the owner connection for PgTestRoles.
    return qEnvironmentVariable("TORVALE_TEST_PG");
}

} // namespace

void TestDatabase::addBackendRows()
{
    // Each test function with these global rows runs once per backend, and QFETCH_GLOBAL(QString,
    // backend) reads the row's value.
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

bool TestDatabase::available(const QString &backend, QString *why)
{
    // SQLite needs nothing outside the process, so only PostgreSQL can be unavailable. `why` is
    // written only on false and must point to a string.
    if (backend == QLatin1String("postgresql") && pgBase().isEmpty()) {
        *why = QStringLiteral("no PostgreSQL test server: set TORVALE_TEST_PG to its connection string");
        return false;
    }
    return true;
}

TestDatabase::TestDatabase(const QString &backend, bool withSchema)
{
    try {
        if (backend == QLatin1String("sqlite")) {
            // The database file goes into m_dir; Create mode makes it there.
            const QString cs = ConnectionString::forDataFolder(m_dir.path());
            auto c = Connection::open(cs, Connection::OpenMode::Create);
            // withSchema false leaves an empty database, for tests whose tool has to create the
            // tables itself.
            if (withSchema)
                Schema::init(*c);
            // Set only after every step succeeded, so a throw leaves isValid() false.
            m_connectionString = cs;
        } else {
            static QAtomicInt serial;
            // For example, pid 4312 with the first serial gives "t_4312_0". Only letters, digits
            // and underscores appear, so the name is used unquoted.
            m_pgSchema = QStringLiteral("t_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(serial.fetchAndAddRelaxed(1));
            auto admin = Connection::open(pgBase());
            // Clears a schema of the same name left by an earlier run with the same process id.
            admin->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
            admin->exec(QStringLiteral("CREATE SCHEMA %1").arg(m_pgSchema));
            QString cs = pgBase();
            // Adds a separator if the owner string lacks one, e.g. "...;Search Path=t_4312_0;".
            if (!cs.endsWith(QLatin1Char(';')))
                cs += QLatin1Char(';');
            cs += QStringLiteral("Search Path=%1;").arg(m_pgSchema);
            if (withSchema) {
                auto c = Connection::open(cs);
                Schema::init(*c);
            }
            m_connectionString = cs;
        }
    } catch (const DbError &e) {
        // The text becomes the failure message of the macro's QVERIFY2.
        m_error = e.description();
    }
}

TestDatabase::~TestDatabase()
{
    // Empty on SQLite, or when the constructor failed before naming a schema; there is then
    // nothing on the server to drop.
    if (m_pgSchema.isEmpty())
        return;
    try {
        auto admin = Connection::open(pgBase());
        admin->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_pgSchema));
    } catch (const DbError &) {
    }
}

std::shared_ptr<Connection> TestDatabase::open() const
{
    // Each call opens a new connection to the same database.
    return Connection::open(m_connectionString);
}

void refuseChanges(Connection &connection, const QString &name, const QString &table, const QString &event,
                   const QString &message, const QString &oldRowCondition)
{
    // Turns the message into an SQL literal, so "row's locked" becomes 'row''s locked'.
    QString quoted = message;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    quoted = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    // SQLite triggers take the condition without parentheses and abort through RAISE inside a
    // SELECT.
    if (connection.dialect().isSqlite()) {
        const QString when =
            oldRowCondition.isEmpty() ? QString() : QStringLiteral(" WHEN %1").arg(oldRowCondition);
        connection.exec(
            QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3%4 BEGIN SELECT RAISE(ABORT, %5); END")
                .arg(name, event, table, when, quoted));
        return;
    }
    // PostgreSQL triggers call a function, so one named after the trigger is made first; for
    // example, "lock_paid" gets lock_paid_refuse().
    connection.exec(QStringLiteral("CREATE FUNCTION %1_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$body$ BEGIN RAISE EXCEPTION %2; END $body$")
                        .arg(name, quoted));
    // PostgreSQL needs the WHEN condition in parentheses, where OLD names the row before the
    // change.
    const QString when =
        oldRowCondition.isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(oldRowCondition);
    connection.exec(
        QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION %1_refuse()")
            .arg(name, event, table, when));
}

} // namespace torvale
