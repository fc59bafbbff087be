/*
 * Keeps the sign-on state for handing messages to a mail program. LoginToEmail marks a sign-on in
 * progress, and the following ComposeMessage consumes that mark, checks the recipient, builds the
 * mailto: URL and calls the injected hand-off. A hand-off that goes through makes the session
 * signed on for the rest of the run.
 */
#include "SendEmail.h"

#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "mail/MailRules.h"

namespace torvale {

SendEmail::SendEmail(DesktopServices &services, HandOff handOff, QObject *parent)
    : QObject(parent), m_services(services), m_handOff(std::move(handOff))
{
    setObjectName(QStringLiteral("frmSendEmail"));
}

void SendEmail::LoginToEmail()
{
    // Once signed on, no further attempt is counted.
    if (m_signedOn)
        return;
    m_signingOn = true;
    ++m_signOnAttempts;
}

void SendEmail::ComposeMessage(const QString &recipient, const QString &subject)
{
    // The flag is cleared before any check, so each LoginToEmail covers a single ComposeMessage; a
    // second compose without a new login, before any hand-off went through, is refused and logged.
    const bool signingOn = m_signingOn;
    m_signingOn = false;
    if (!m_signedOn && !signingOn) {
        logIgnoredFailure(QStringLiteral("Composing an e-mail without a mail session"));
        return;
    }
    if (const auto problem = MailRules::recipientProblem(recipient)) {
        m_services.message(tr("The e-mail address \"%1\" is not one plain address (%2), so no message "
                              "was handed to the mail program.")
                               .arg(recipient.simplified(), *problem),
                           QString(), MessageIcon::Warning);
        return;
    }
    const bool handedOver = m_handOff(MailRules::mailtoUrl(recipient, subject));
    if (handedOver) {
        m_signedOn = true;
        return;
    }
    // Only a failure during a sign-on is shown to the user; a failure after the session was
    // already signed on is only logged.
    if (signingOn)
        m_services.message(
            tr("No mail program could be started, so no e-mail was written. Name one in Settings.ini: "
               "under [Mail], Command= followed by the mail program's command (the address "
               "is added as its last argument); or set up the desktop's mail program."),
            QString(), MessageIcon::Warning);
    else
        logIgnoredFailure(QStringLiteral("Handing an e-mail to the mail program"));
}

} // namespace torvale
