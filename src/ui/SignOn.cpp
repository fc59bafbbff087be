/*
 * Signs the user on to the database. Connection strings for providers other than Postgres sign on
 * at once. For Postgres, run first connects the shared connection with the stored credential; on
 * password errors it asks through m_ask until the connection works or the user cancels. findUser
 * then looks up the session's login among the Users and stores it as the signed-on user. Every
 * refusal goes through refuse, which clears the shared connection, the credential and the
 * signed-on user before showing the message.
 */
#include "ui/SignOn.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/Users.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "ui/SignOnDialog.h"

#include <QCoreApplication>

#include <pwd.h>
#include <unistd.h>

namespace torvale {

namespace {

// The free function translates under the "torvale::SignOn" context, so these strings share the
// class's translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("torvale::SignOn", text);
}

QString title()
{
    return tr("Sign On");
}

} // namespace

SignOn::SignOn(AppContext &context, Ask ask) : m_context(context), m_ask(std::move(ask)) {}

// Uses the name in the effective user's password entry, otherwise the USER environment variable.
// The result may be empty.
QString SignOn::systemUserName()
{
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// The credential is always taken out of the dialog. When the dialog is not accepted, the
// credential is cleared before nullopt is returned, so a typed password is not kept.
SignOn::Ask SignOn::dialogAsk(DialogRunner runner, QWidget *parent)
{
    return [runner = std::move(runner), parent](const QString &userName) -> std::optional<Credential> {
        SignOnDialog dialog(parent);
        dialog.setUserName(userName);
        const int result = runner(dialog);
        Credential typed = dialog.takeCredential();
        if (result != QDialog::Accepted) {
            typed.clear();
            return std::nullopt;
        }
        return typed;
    };
}

// Always returns Refused, after resetting the context so nothing from the failed attempt stays in
// use.
SignOn::Outcome SignOn::refuse(const QString &text)
{
    m_context.closeSharedConnection();
    m_context.setCredential(Credential());
    m_context.setSignedOnUser(std::nullopt);
    m_context.services().message(text, title());
    return Outcome::Refused;
}

SignOn::Outcome SignOn::run()
{
    QString defaultUser;
    try {
        // A connection string that fails to parse is refused with the parser's description.
        const ConnectionString cs = ConnectionString::parse(m_context.connectionString());
        if (cs.provider() != Provider::Postgres)
            return Outcome::SignedOn;
        // The user asked about is the string's own user, or else the system user.
        defaultUser = cs.user().isEmpty() ? systemUserName() : cs.user();
    } catch (const DbError &e) {
        return refuse(e.description());
    }

    // First as libpq finds its way by itself; then with what the user types.
    Credential credential = m_context.credential();
    bool typed = false;
    // Each pass installs the credential and then reconnects. The loop ends only on success,
    // cancellation or refusal.
    for (;;) {
        try {
            m_context.setCredential(credential);
            m_context.replaceSharedConnection();
            break;
        } catch (const DbError &e) {
            const bool aboutPassword =
                e.number() == DbError::PasswordNeeded || e.number() == DbError::PasswordRefused;
            // Before anything has been typed, only a needed or refused password leads to asking.
            // Once the user has typed, any error asks again.
            if (!aboutPassword && !typed)
                return refuse(e.description());
            const QString user = credential.user.isEmpty() ? defaultUser : credential.user;
            if (typed) {
                // Says what was wrong, then asks again; the message never
                // holds the password.
                if (e.number() == DbError::PasswordRefused)
                    m_context.services().message(
                        tr("The password is not right for the user %1. Type it again, or choose Cancel.")
                            .arg(user),
                        title(), MessageIcon::Warning);
                else if (e.number() == DbError::PasswordNeeded)
                    m_context.services().message(tr("Type the password of the user %1.").arg(user), title(),
                                                 MessageIcon::Warning);
                else
                    m_context.services().message(e.description(), title(), MessageIcon::Warning);
            }
            // The old password is cleared before the prompt, so it is not held while waiting.
            credential.clear();
            std::optional<Credential> answer = m_ask(user);
            // On cancel the stored credential becomes empty and the shared connection is left as
            // it is.
            if (!answer) {
                m_context.setCredential(Credential());
                return Outcome::Cancelled;
            }
            credential = *answer;
            // The answer's copy is cleared once it has been moved into credential.
            answer->clear();
            typed = true;
        }
    }
    return findUser();
}

// Returns true only when the query succeeds and lists no job. A failing query gives false, so the
// caller shows the general error.
bool SignOn::holdsNoJob(const QString &login)
{
    try {
        return Users::jobsOf(*m_context.sharedConnection(), login).isEmpty();
    } catch (const DbError &) {
        return false;
    }
}

SignOn::Outcome SignOn::findUser()
{
    QString login;
    try {
        Connection &connection = *m_context.sharedConnection();
        // The login is what the server reports for the session, which may differ from the name
        // typed.
        login = Users::sessionLogin(connection);
        const std::optional<Users::User> user = Users::find(connection, login);
        if (!user)
            return refuse(tr("You signed on as %1, who is not a user of Torvale on this server. Ask the "
                             "administrator to add you (torvale-admin user add).")
                              .arg(login));
        if (user->disabled)
            return refuse(tr("The user %1 is disabled. Ask the administrator.").arg(login));
        // Stored only for a user who exists and is not disabled.
        m_context.setSignedOnUser(user);
        return Outcome::SignedOn;
    } catch (const DbError &e) {
        // A role in none of the jobs' groups may not even find Users.
        if (!login.isEmpty() && holdsNoJob(login))
            return refuse(
                tr("You signed on as %1, who has no job in Torvale on this server (collector, "
                   "supervisor, bookkeeper or administrator). Ask the administrator to give you one "
                   "(torvale-admin user role).")
                    .arg(login));
        return refuse(e.description());
    }
}

} // namespace torvale
