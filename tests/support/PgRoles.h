#pragma once

#include <QString>
#include <QStringList>

namespace torvale {

class Connection;

// Login roles for the sign-on tests on the PostgreSQL test server (which asks
// every role but its owner for a password). Role names are cluster-wide and
// the server is shared by tests running side by side, so each name carries
// the test's process id and a serial number; the roles are dropped at the end.
class PgTestRoles
{
public:
    PgTestRoles();
    ~PgTestRoles();
    PgTestRoles(const PgTestRoles &) = delete;
    PgTestRoles &operator=(const PgTestRoles &) = delete;

    // A name no other test uses, for a role that this object drops at the end.
    QString uniqueName(const QString &stem);
    // Creates a login role with `password`, allowed to read the schema
    // `schema` (and its table Users); returns its name.
    QString createLogin(const QString &stem, const QString &password, const QString &schema = QString());
    // Lets `role` read the schema and its table Users.
    void allowReading(const QString &role, const QString &schema);
    // The program's four group roles, made if missing (they are cluster-wide
    // and may exist already).
    static void ensureGroupRoles();
    // The test server's owner connection string with `user` as User ID and
    // `schema` as its Search Path (when given).
    static QString connectionStringFor(const QString &user, const QString &schema = QString());

private:
    QStringList m_roles;
};

// The schema named by a connection string's Search Path.
QString searchPathOf(const QString &connectionString);

// Everything logged through Qt's message handler while it lives (qDebug,
// qInfo, qWarning and the failure log), one entry per line.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    QStringList lines() const;
};

} // namespace torvale
