/*
 * Runs the program's window sequence: start() shows the splash window, whose Start, Quit and Free
 * Trial choices lead to openAccountScreen, finish or openFreeTrial. Each of these ends in
 * finish(), which emits finished() once; the account screen's destruction is one more path there.
 */
#include "accounts/ProgramShell.h"

#include "accounts/AccountScreen.h"
#include "accounts/ProgramSettings.h"
#include "accounts/SplashWindow.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"

namespace torvale {

ProgramShell::ProgramShell(AppContext &context, QObject *parent) : QObject(parent), m_context(context) {}

ProgramShell::~ProgramShell()
{
    // Both pointers are QPointer, so a window that already deleted itself on close is null here
    // and the delete does nothing.
    delete m_splash;
    delete m_screen;
}

SplashWindow *ProgramShell::splash() const
{
    return m_splash;
}

AccountScreen *ProgramShell::accountScreen() const
{
    return m_screen;
}

void ProgramShell::start()
{
    m_splash = new SplashWindow;
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_splash, &SplashWindow::startChosen, this, [this] { openAccountScreen(); });
    connect(m_splash, &SplashWindow::quitChosen, this, &ProgramShell::finish);
    connect(m_splash, &SplashWindow::freeTrialChosen, this, &ProgramShell::openFreeTrial);
    m_splash->show();
}

AccountScreen *ProgramShell::openAccountScreen()
{
    if (!m_context.signedOnUser()) {
        // The sign-on runs only when no user is signed on yet; a test's ask replaces the default
        // dialog when one was set.
        SignOn signOn(m_context, m_ask ? m_ask : SignOn::dialogAsk());
        if (signOn.run() != SignOn::Outcome::SignedOn) {
            finish();
            return nullptr;
        }
    }
    auto *screen = new AccountScreen(m_context);
    if (!screen->load()) {
        // A screen that failed to load is deleted before it is ever shown.
        delete screen;
        finish();
        return nullptr;
    }
    screen->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the screen deletes it (WA_DeleteOnClose), and its destruction ends the program.
    connect(screen, &QObject::destroyed, this, &ProgramShell::finish);
    m_screen = screen;
    screen->showMaximized();
    return screen;
}

void ProgramShell::openFreeTrial()
{
    // The page goes to the user's web browser; the program has no other
    // window to keep, so it ends.
    const ProgramSettings settings(m_context.settingsFile());
    const QUrl address = settings.agencyPage(QStringLiteral("FreeTrial.htm"));
    if (!m_context.services().openUrl(address))
        m_context.services().message(tr("The web page %1 could not be opened.").arg(address.toString()));
    finish();
}

void ProgramShell::finish()
{
    // Several paths may reach here; only the first restores the pointer and emits finished().
    if (m_finished)
        return;
    m_finished = true;
    m_context.services().setBusyPointer(false);
    emit finished();
}

} // namespace torvale
