#pragma once

#include "ui/SignOn.h"

#include <QObject>
#include <QPointer>

namespace torvale {

class AccountScreen;
class AppContext;
class SplashWindow;

// Starts and ends the program: the splash window first, then the account
// screen, whose end is the program's end. finished() tells the caller to
// leave the event loop.
class ProgramShell : public QObject
{
    Q_OBJECT

public:
    explicit ProgramShell(AppContext &context, QObject *parent = nullptr);
    ~ProgramShell() override;

    // Shows the splash window.
    void start();
    // What "&Start" does: on a shared server that asks for a password, the
    // sign-on window first; then the account screen, loaded and shown
    // maximised. None when the user cancelled the sign-on, the sign-on was
    // refused or the load sequence failed, and the program has ended (with
    // exit code 0, as after "&Quit").
    AccountScreen *openAccountScreen();
    // How the sign-on asks for the user name and password (the sign-on
    // window by default); tests hand in their own.
    void setSignOnAsk(SignOn::Ask ask) { m_ask = std::move(ask); }

    SplashWindow *splash() const;
    AccountScreen *accountScreen() const;
    bool hasFinished() const { return m_finished; }

signals:
    void finished();

private:
    void finish();
    void openFreeTrial();

    AppContext &m_context;
    QPointer<SplashWindow> m_splash;
    QPointer<AccountScreen> m_screen;
    SignOn::Ask m_ask;
    bool m_finished = false;
};

} // namespace torvale
