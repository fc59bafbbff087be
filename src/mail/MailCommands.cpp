/*
 * Wires the account screen's Send Invoice action to a SendEmail session. installMail reads the
 * mail settings, builds the hand-off and a MailCommands owned by the screen, then enables the
 * action and connects it to sendInvoice. sendInvoice asks for a sign-on and then composes a
 * message to the shown account's e-mail or the default recipient, leaving it to the session
 * whether anything is handed over.
 */
#include "MailCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "accounts/ProgramSettings.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "core/db/RecordSet.h"
#include "mail/MailRules.h"
#include "ui/QtDesktopServices.h"

#include <QAction>
#include <QProcess>

#include <exception>

namespace torvale {

MailSettings MailSettings::read(const AppContext &context)
{
    const ProgramSettings file(context.settingsFile());
    MailSettings settings;
    // Both values are trimmed, so a key holding only blanks counts as empty; an empty command
    // selects the desktop services in mailHandOff.
    settings.defaultRecipient = file.value(QStringLiteral("Mail/DefaultRecipient")).trimmed();
    settings.command = file.value(QStringLiteral("Mail/Command")).trimmed();
    return settings;
}

SendEmail::HandOff mailHandOff(const MailSettings &settings, AppContext &context)
{
    const QString command = settings.command;
    // The desktop lambda captures the context by reference, so the context must outlive the
    // returned hand-off; the command lambda keeps its own copy of the command text.
    if (command.isEmpty())
        return [&context](const QUrl &url) { return context.services().openUrl(url); };
    return [command](const QUrl &url) {
        // The address travels as one argument of its own, never through a shell.
        const auto launch = QtDesktopServices::editorLaunch(command, QString::fromLatin1(url.toEncoded()));
        // False when editorLaunch yields no launch for the command or the detached start fails;
        // SendEmail treats either as a refused hand-off.
        return launch && QProcess::startDetached(launch->program, launch->arguments);
    };
}

MailCommands::MailCommands(AccountScreen &screen, const MailSettings &settings, SendEmail::HandOff handOff,
                           QObject *parent)
    : QObject(parent), m_screen(screen), m_settings(settings),
      m_mail(new SendEmail(screen.context().services(), std::move(handOff), this))
{
    setObjectName(QStringLiteral("mailCommands"));
}

void MailCommands::sendInvoice()
{
    AccountSession &session = m_screen.session();
    QString email;
    // Without a shown account, or when reading its Email field throws, email stays empty and
    // MailRules::recipient falls back to the default recipient.
    if (session.hasShownAccount()) {
        try {
            email = session.accounts().value(QStringLiteral("Email")).toString();
        } catch (const std::exception &error) {
            logIgnoredFailure(QStringLiteral("Reading the shown account's e-mail"), error);
        }
    }
    // LoginToEmail must come right before ComposeMessage: it sets the signing-on flag that
    // ComposeMessage reads and clears.
    m_mail->LoginToEmail();
    m_mail->ComposeMessage(MailRules::recipient(email, m_settings.defaultRecipient),
                           MailRules::invoiceSubject(session.shownAccount()));
}

MailCommands *installMail(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<MailCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    const MailSettings settings = MailSettings::read(screen.context());
    // The same settings feed the hand-off and the commands; the commands later read only
    // defaultRecipient from them.
    auto *commands = new MailCommands(screen, settings, mailHandOff(settings, screen.context()), &screen);
    QAction *send = screen.menus().mnuSendInvoice;
    send->setEnabled(true);
    QObject::connect(send, &QAction::triggered, commands, &MailCommands::sendInvoice);
    return commands;
}

} // namespace torvale
