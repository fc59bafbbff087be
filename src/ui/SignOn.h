#pragma once

#include "core/db/Credential.h"
#include "ui/DialogRunner.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace torvale {

class AppContext;

// Signing on to a shared server at start-up. The program's connection is
// opened with what libpq finds by itself (~/.pgpass, a service file,
// Kerberos, peer); only when the server asks for a password is the user
// asked for a user name and password, again after a wrong one, until the
// connection is made or the user cancels. The password stays in memory (the
// AppContext's credential) for every connection the program opens to its
// database. Then the Users row of the role signed on as names the user the
// program works under; a role without one, or a disabled one, is refused.
// SQLite has no sign-on: nothing is asked, and Settings.ini names the user.
class SignOn
{
public:
    // Asks for the user name (filled with `userName`) and password; none
    // when the user cancels.
    using Ask = std::function<std::optional<Credential>(const QString &userName)>;

    enum class Outcome {
        SignedOn,  // the shared connection is open, the user known
        Cancelled, // the user chose Cancel
        Refused,   // it cannot go on; the message was shown
    };

    SignOn(AppContext &context, Ask ask);

    Outcome run();

    // The sign-on window run through `runner` (QDialog::exec() by default).
    static Ask dialogAsk(DialogRunner runner = {}, QWidget *parent = nullptr);
    // The name the user signed on to the computer with.
    static QString systemUserName();

private:
    Outcome refuse(const QString &text);
    Outcome findUser();
    // Whether the signed-on role holds none of the jobs (false when that
    // cannot be told).
    bool holdsNoJob(const QString &login);

    AppContext &m_context;
    Ask m_ask;
};

} // namespace torvale
