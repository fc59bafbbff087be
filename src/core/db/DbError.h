#pragma once

#include <QString>

#include <stdexcept>

namespace torvale {

// A failure of the data layer. The description is what a window shows in its
// message box; it carries the database's own text where there is one.
class DbError : public std::runtime_error
{
public:
    enum Code {
        General = 1,  // anything else the database reported
        NotFound = 2, // the database could not be found or opened
        BadConnectionString = 3,
        NoCurrentRecord = 4, // BOF or EOF, or an empty record set
        Conflict = 5,        // the row was changed or removed by someone else
        Constraint = 6,      // a key or check of the table refused the change
        InvalidOperation = 7,
        NoSuchField = 8,
        ConnectionLost = 9,    // the server went away or stopped answering; the next command connects again
        PermissionDenied = 10, // the server refused the statement to the signed-on user; nothing was written
        // The server asks for a password and none was given (none in ~/.pgpass either).
        PasswordNeeded = 11,
        // The server refused the password given (or the user name with it).
        PasswordRefused = 12,
    };

    explicit DbError(const QString &description, int code = General);

    const QString &description() const { return m_description; }
    int number() const { return m_code; }

private:
    QString m_description;
    int m_code;
};

// What a refusal by the server says: "Your sign-on does not allow <work>."
// ("this work" when no work is named).
QString permissionDeniedMessage(const QString &work = QString());

// Runs `f`; when the server refuses it to the signed-on user, the
// PermissionDenied error that comes out names `work` ("posting payments").
// Every other error passes as it is.
template <class F> decltype(auto) asWork(const QString &work, F &&f)
{
    try {
        return f();
    } catch (const DbError &e) {
        if (e.number() != DbError::PermissionDenied)
            throw;
        throw DbError(permissionDeniedMessage(work), DbError::PermissionDenied);
    }
}

} // namespace torvale
