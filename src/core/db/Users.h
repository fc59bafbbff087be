#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace torvale {

class Connection;

// The people who sign on to a shared server (the table Users): each one's
// login role, the collector ID they work under, their full name, and whether
// they are disabled. torvale-admin user fills it; the program reads the row
// of the role it signed on as.
namespace Users {

struct User
{
    QString login;       // the PostgreSQL login role
    QString collectorId; // up to 3 characters; may be empty
    QString fullName;    // may be empty
    bool disabled = false;
    QStringList jobs; // collector, supervisor, ... (PostgreSQL: the group roles it is in)

    // The name the program works under (the caption, notes, recalls): the
    // full name, else the login.
    QString workingName() const { return fullName.trimmed().isEmpty() ? login : fullName.trimmed(); }
};

// Whether `login` will do as a login role's name: 1 to 63 lower-case
// letters, digits, "_", "." or "-", starting with a letter.
bool isValidLogin(const QString &login);

// The role the connection signed on as (PostgreSQL's session_user).
QString sessionLogin(Connection &connection);
// The row of `login`, or none.
std::optional<User> find(Connection &connection, const QString &login);
// The jobs `login` holds on a PostgreSQL server, directly or through other
// roles (a superuser holds them all); none on SQLite. Needs no table rights.
QStringList jobsOf(Connection &connection, const QString &login);
// Every row, by login; on PostgreSQL with the jobs of each login role.
std::vector<User> list(Connection &connection);
// Adds the row, or replaces the collector ID and full name of the one there
// (and enables it again).
void save(Connection &connection, const User &user);
// Marks the row disabled; false when there is none.
bool disable(Connection &connection, const QString &login);

} // namespace Users
} // namespace torvale
