#pragma once

#include <QString>

namespace torvale {

// A user name and password typed at sign-on. Kept only in memory and passed
// to the database client library under its own keywords: it is never put
// into a connection string's text, written, logged or shown.
struct Credential
{
    QString user;     // empty: the connection string's User ID (or libpq's default)
    QString password; // empty: none (~/.pgpass, a service file, Kerberos or peer may serve)

    bool isEmpty() const { return user.isEmpty() && password.isEmpty(); }
    // Empties both, overwriting the password's characters first where this
    // copy holds them alone.
    void clear()
    {
        password.fill(QLatin1Char(' '));
        password.clear();
        user.clear();
    }
};

} // namespace torvale
