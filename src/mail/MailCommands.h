#pragma once

#include "mail/SendEmail.h"

#include <QObject>
#include <QString>

namespace torvale {

class AccountScreen;
class AppContext;

// The [Mail] keys of torvale.ini.
struct MailSettings
{
    // DefaultRecipient: the address used when the account has no e-mail.
    QString defaultRecipient;
    // Command: a program started with the mailto: address as its last
    // argument; empty means the desktop's mail program.
    QString command;

    static MailSettings read(const AppContext &context);
};

// The hand-off of a mailto: address: the configured command, or the desktop
// services when none is configured.
SendEmail::HandOff mailHandOff(const MailSettings &settings, AppContext &context);

// "&Send Invoice" (mnuSendInvoice): LoginToEmail, then ComposeMessage for
// the shown account, with one mail session for the screen's whole life.
class MailCommands : public QObject
{
    Q_OBJECT

public:
    MailCommands(AccountScreen &screen, const MailSettings &settings, SendEmail::HandOff handOff,
                 QObject *parent);

    void sendInvoice();
    SendEmail &mail() const { return *m_mail; }

private:
    AccountScreen &m_screen;
    MailSettings m_settings;
    SendEmail *m_mail = nullptr;
};

// Enables "&Send Invoice" and connects it. The object belongs to the screen;
// a second call returns the same object.
MailCommands *installMail(AccountScreen &screen);

} // namespace torvale
