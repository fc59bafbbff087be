#pragma once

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
    // What "&Start" does: the account screen, loaded and shown maximised; none
    // when the load sequence failed, and the program has ended.
    AccountScreen *openAccountScreen();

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
    bool m_finished = false;
};

} // namespace torvale
