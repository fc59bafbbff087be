/*
 * Reads and writes the Users table through Connection, turning each row into a User by the column
 * order of selectSql. On PostgreSQL, jobs come from the server's role catalogs: jobsOf asks once
 * per job, and list fetches every membership of the group roles in one query, then matches them to
 * each login. save replaces a row by trying an UPDATE and, when nothing matched, an INSERT inside
 * one Transaction.
 */
#include "core/db/Users.h"

#include "core/db/Connection.h"
#include "core/db/Roles.h"

#include <QRegularExpression>

namespace torvale::Users {

namespace {

// Depends on selectSql's column order. A NULL CollectorID or FullName becomes an empty string, and
// any non-zero Disabled counts as disabled.
User fromRow(const QVariantList &row)
{
    User u;
    u.login = row.at(0).toString();
    u.collectorId = row.at(1).toString();
    u.fullName = row.at(2).toString();
    u.disabled = row.at(3).toLongLong() != 0;
    return u;
}

const char selectSql[] = "SELECT Login, CollectorID, FullName, Disabled FROM Users";

} // namespace

bool isValidLogin(const QString &login)
{
    // One letter plus at most 62 more gives 63 at most: "a" passes, while "1abc" and "Admin" fail.
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_.-]{0,62}$"));
    return pattern.match(login).hasMatch();
}

QString sessionLogin(Connection &connection)
{
    return connection.scalar(QStringLiteral("SELECT session_user")).toString();
}

std::optional<User> find(Connection &connection, const QString &login)
{
    const QueryResult r =
        connection.query(QString::fromLatin1(selectSql) + QStringLiteral(" WHERE Login = ?"), {login});
    if (r.rows.empty())
        return std::nullopt;
    return fromRow(r.rows.front());
}

QStringList jobsOf(Connection &connection, const QString &login)
{
    QStringList jobs;
    // On SQLite the list stays empty.
    if (connection.provider() != Provider::Postgres)
        return jobs;
    for (const QString &job : Roles::jobs()) {
        // MEMBER also counts membership through other roles. A group role that does not exist
        // yields no row, and the invalid QVariant reads as false.
        const QVariant member = connection.scalar(
            QStringLiteral(
                "SELECT pg_has_role(CAST(? AS name), g.oid, 'MEMBER') FROM pg_roles g WHERE g.rolname = ?"),
            {login, Roles::groupRole(job)});
        if (member.toBool())
            jobs << job;
    }
    return jobs;
}

std::vector<User> list(Connection &connection)
{
    const QueryResult r =
        connection.query(QString::fromLatin1(selectSql) + QStringLiteral(" ORDER BY Login"));
    std::vector<User> users;
    for (const QVariantList &row : r.rows)
        users.push_back(fromRow(row));
    if (connection.provider() != Provider::Postgres)
        return users;
    // The jobs: the program's group roles each login role is a member of.
    QStringList groups;
    for (const QString &job : Roles::jobs())
        groups << Roles::groupRole(job);
    // The IN list has four placeholders, filled from the first four group roles. Roles::jobs()
    // must therefore give at least four.
    const QueryResult memberships = connection.query(
        QStringLiteral("SELECT m.rolname, g.rolname FROM pg_auth_members a "
                       "JOIN pg_roles m ON m.oid = a.member JOIN pg_roles g ON g.oid = a.roleid "
                       "WHERE g.rolname IN (?, ?, ?, ?) ORDER BY g.rolname"),
        {groups.at(0), groups.at(1), groups.at(2), groups.at(3)});
    // Jobs are added in the order of Roles::jobs(), not in the order the rows arrived.
    for (User &u : users) {
        for (const QString &job : Roles::jobs()) {
            for (const QVariantList &row : memberships.rows) {
                if (row.at(0).toString() == u.login && row.at(1).toString() == Roles::groupRole(job))
                    u.jobs << job;
            }
        }
    }
    return users;
}

void save(Connection &connection, const User &user)
{
    // Keeps the UPDATE and the INSERT in one transaction, which is committed only after both.
    Transaction transaction(connection, {QStringLiteral("Users")});
    // Empty texts are stored as NULL.
    const QVariant collector = user.collectorId.isEmpty() ? QVariant() : QVariant(user.collectorId);
    const QVariant name = user.fullName.isEmpty() ? QVariant() : QVariant(user.fullName);
    const int changed = connection.exec(
        QStringLiteral("UPDATE Users SET CollectorID = ?, FullName = ?, Disabled = 0 WHERE Login = ?"),
        {collector, name, user.login});
    // No changed row means no row with that login yet, so it is inserted, enabled.
    if (changed == 0)
        connection.exec(
            QStringLiteral("INSERT INTO Users (Login, CollectorID, FullName, Disabled) VALUES (?, ?, ?, 0)"),
            {user.login, collector, name});
    transaction.commit();
}

bool disable(Connection &connection, const QString &login)
{
    // On SQLite an UPDATE counts every row it matched, so an already disabled login still gives
    // true.
    return connection.exec(QStringLiteral("UPDATE Users SET Disabled = 1 WHERE Login = ?"), {login}) > 0;
}

} // namespace torvale::Users
