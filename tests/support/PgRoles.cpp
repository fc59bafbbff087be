/*
 * Creates PostgreSQL login roles for sign-on tests and captures what Qt logs while a test runs.
 * Every server call opens its own owner connection from TORVALE_TEST_PG. uniqueName records each
 * role name in m_roles, and the destructor later ends that role's sessions, drops what it owns and
 * drops the role. LogCapture installs captureMessage as Qt's message handler and removes it again.
 * Between those two calls, each message is appended to a list the two share under logMutex and is
 * passed on to the handler that was there before.
 */
#include "support/PgRoles.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Roles.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QMutex>

namespace torvale {

namespace {

QString ownerString()
{
    // An unset variable yields an empty string, which Connection::open is then given as it is.
    return qEnvironmentVariable("TORVALE_TEST_PG");
}

// The mutex guards logLines, since Qt may call the handler from any thread while lines() reads.
QMutex logMutex;
// Null whenever no LogCapture is alive; captureMessage then only forwards.
QStringList *logLines = nullptr;
QtMessageHandler previousHandler = nullptr;

// Appends under the lock, then calls the earlier handler after the lock is released. A handler
// that logs again re-enters here without meeting a lock this thread already holds.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&logMutex);
        if (logLines)
            logLines->append(message);
    }
    // Forwarding keeps messages visible in the test's own output while they are captured.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

PgTestRoles::PgTestRoles() = default;

PgTestRoles::~PgTestRoles()
{
    // With no role made, the destructor needs no server and opens no connection.
    if (m_roles.isEmpty())
        return;
    try {
        // Statement errors stop the loop at the first role that fails. Roles after it stay on the
        // server.
        auto admin = Connection::open(ownerString());
        for (const QString &role : std::as_const(m_roles)) {
            // Ends any session still logged in as the role before it is dropped.
            admin->exec(
                QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = ?"),
                {role});
            // DROP OWNED removes the role's objects and the privileges granted to it, which would
            // otherwise make DROP ROLE fail.
            admin->exec(QStringLiteral("DROP OWNED BY %1").arg(quoteName(role)));
            admin->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoteName(role)));
        }
    } catch (const DbError &e) {
        // The error is only logged, so a destructor never throws during test cleanup.
        qWarning("dropping the test roles: %s", qPrintable(e.description()));
    }
}

QString PgTestRoles::uniqueName(const QString &stem)
{
    // The counter is shared by every PgTestRoles in the process, and the pid separates parallel
    // test processes. For example, pid 4312 with serial 2 and stem "clerk" gives "t4312_2_clerk".
    static QAtomicInt serial;
    const QString name = QStringLiteral("t%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(serial.fetchAndAddRelaxed(1))
                             .arg(stem);
    // The name is recorded before any CREATE runs, so cleanup also covers a role whose creation
    // failed; DROP ROLE IF EXISTS tolerates that.
    m_roles << name;
    return name;
}

QString PgTestRoles::createLogin(const QString &stem, const QString &password, const QString &schema)
{
    const QString role = uniqueName(stem);
    QString quoted = password;
    // Doubles single quotes for the SQL literal, so "it's" becomes 'it''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    auto admin = Connection::open(ownerString());
    admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(quoteName(role), quoted));
    // An empty schema grants nothing; the role can log in but reads no table.
    if (!schema.isEmpty())
        allowReading(role, schema);
    return role;
}

void PgTestRoles::allowReading(const QString &role, const QString &schema)
{
    auto admin = Connection::open(ownerString());
    // USAGE lets the role find objects in the schema; SELECT is then granted only on its users
    // table.
    admin->exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(quoteName(schema), quoteName(role)));
    admin->exec(QStringLiteral("GRANT SELECT ON %1.users TO %2").arg(quoteName(schema), quoteName(role)));
}

void PgTestRoles::ensureGroupRoles()
{
    auto admin = Connection::open(ownerString());
    // The existence check and the exception handler both matter. Two sessions can pass the NOT
    // EXISTS check together, and the second CREATE then fails with the duplicate error that is
    // swallowed here.
    for (const QString &job : Roles::jobs()) {
        // Another test may make the same role at the same moment.
        admin->exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') "
                                   "THEN CREATE ROLE %1 NOLOGIN; END IF; "
                                   "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                        .arg(Roles::groupRole(job)));
    }
}

QString PgTestRoles::connectionStringFor(const QString &user, const QString &schema)
{
    // Only host, port and database are taken from the owner's string. The result names no
    // password.
    const ConnectionString owner = ConnectionString::parse(ownerString());
    QString text = QStringLiteral("PROVIDER=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4;")
                       .arg(owner.host())
                       .arg(owner.port())
                       .arg(owner.database(), user);
    // Without a schema, the string leaves the search path to the server's default.
    if (!schema.isEmpty())
        text += QStringLiteral("Search Path=%1;").arg(schema);
    return text;
}

QString searchPathOf(const QString &connectionString)
{
    return ConnectionString::parse(connectionString).value(QStringLiteral("search path"));
}

LogCapture::LogCapture()
{
    // The list exists before the handler is installed, so the first message already has somewhere
    // to go.
    QMutexLocker lock(&logMutex);
    logLines = new QStringList;
    // The returned handler is kept both for forwarding and for restoring in the destructor.
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    // The handler is put back before the list is freed, so later messages no longer reach
    // captureMessage.
    qInstallMessageHandler(previousHandler);
    QMutexLocker lock(&logMutex);
    delete logLines;
    logLines = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&logMutex);
    // Returns a copy taken under the lock; it is empty when no capture is active.
    return logLines ? *logLines : QStringList();
}

} // namespace torvale
