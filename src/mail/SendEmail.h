#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace torvale {

class DesktopServices;

// The mail session of a run (frmSendEmail, never shown). The desktop's mail
// program has no sign-on of its own: signing on is the first hand-off of a
// message to it. A hand-off that the desktop refuses (no mail program, the
// configured command does not start) while signing on says that no mail
// program could be started and how to name one ([Mail] Command), and the
// next command tries again. Once a
// hand-off went through, the session is signed on for the rest of the run.
class SendEmail : public QObject
{
    Q_OBJECT

public:
    // Hands a mailto: address to the mail program; false when it was refused.
    using HandOff = std::function<bool(const QUrl &)>;

    SendEmail(DesktopServices &services, HandOff handOff, QObject *parent = nullptr);

    // Signs on unless signed on already.
    void LoginToEmail();
    // Opens the mail program's compose window for `recipient` and `subject`.
    // A recipient that is not one plain address is refused with a message.
    // Without a session (no sign-on asked for), nothing is handed over.
    void ComposeMessage(const QString &recipient, const QString &subject);

    bool isSignedOn() const { return m_signedOn; }
    // How many times a sign-on was started in this run.
    int signOnAttempts() const { return m_signOnAttempts; }

private:
    DesktopServices &m_services;
    HandOff m_handOff;
    bool m_signedOn = false;
    bool m_signingOn = false;
    int m_signOnAttempts = 0;
};

} // namespace torvale
