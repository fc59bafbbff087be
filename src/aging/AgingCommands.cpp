/*
 * Runs the aging for the account the screen shows, then opens the aging window modally. ShowAging
 * checks that an account is shown and that no run is going on. It then saves and replaces the list
 * panel text, shows the busy pointer, and runs AgingRun on the shared connection, pumping events
 * between statements. The window receives a factory that opens a fresh connection from the
 * session's connection string, or the context's when the session has none. installAging attaches a
 * single AgingCommands as a direct child of the screen and wires the menu item to it.
 */
#include "aging/AgingCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "aging/AgingStore.h"
#include "aging/AgingWindow.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "core/values/TextHelpers.h"

#include <QAction>

namespace torvale {

AgingCommands::AgingCommands(AccountSession &session, AccountScreenActions &screen, QObject *parent)
    : QObject(parent), m_session(session), m_screen(screen)
{
}

QString AgingCommands::runningText()
{
    return tr("Aging running...");
}

void AgingCommands::ShowAging()
{
    const std::optional<qlonglong> account = m_session.shownAccountNumber();
    // m_running blocks re-entry, because the events pumped during the run, and the modal window
    // afterwards, could trigger the menu item again.
    if (m_running || !account)
        return;
    AppContext &context = m_session.context();
    DesktopServices &desktop = context.services();
    const QString accountText = m_session.shownAccount().trimmed();
    const QString company = m_session.shownCompany();
    QString connectionString = m_session.connectionString();
    if (connectionString.isEmpty())
        connectionString = context.connectionString();

    m_running = true;
    // The list panel text from before the run, so it can be put back afterwards. It is empty when
    // no panel reader is set.
    const QString listPanel = m_panelText ? m_panelText(runningPanel) : QString();
    // Without a reader the saved text is always restored. With a reader it is restored only while
    // the panel still shows the running text.
    auto giveBackPanel = [&] {
        // A filter chosen meanwhile has named its own list; that stays.
        if (!m_panelText || m_panelText(runningPanel) == runningText())
            m_screen.setPanelText(runningPanel, listPanel);
    };
    m_screen.setPanelText(runningPanel, runningText());
    desktop.setBusyPointer(true);
    // Handed to the run, which calls it between statements so the window stays responsive.
    const auto processEvents = [&desktop] { desktop.processEvents(); };
    try {
        const std::shared_ptr<Connection> connection = context.sharedConnection();
        AgingRun(*connection, processEvents).run(*account, context.clock().today());
        Delay(1, context.clock(), processEvents);
    } catch (const DbError &e) {
        desktop.setBusyPointer(false);
        giveBackPanel();
        m_running = false;
        desktop.message(e.description());
        return;
    }
    desktop.setBusyPointer(false);
    giveBackPanel();

    // The connection string is captured by value, and the window opens its connections through it
    // rather than through the shared connection.
    AgingWindow window(
        context, *account, [&context, connectionString] { return context.openConnection(connectionString); },
        m_screen.dialogParent());
    // Panels 2 and 3 of the aging window get the account text and the company.
    window.setPanelText(2, accountText);
    window.setPanelText(3, company);
    m_runDialog(window);
    // The flag is cleared only after the modal window returns, so no second run starts while it is
    // open.
    m_running = false;
}

AgingCommands *installAging(AccountScreen &screen)
{
    // Only a commands object parented to the screen itself counts, which makes repeated calls hand
    // back the same instance.
    if (auto *installed = screen.findChild<AgingCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new AgingCommands(screen.session(), screen, &screen);
    commands->setPanelReader([&screen](int panel) { return screen.panelText(panel); });
    QAction *aging = screen.menus().mnuShowAging;
    // The menu item is enabled here when the command is attached.
    aging->setEnabled(true);
    QObject::connect(aging, &QAction::triggered, commands, &AgingCommands::ShowAging);
    return commands;
}

} // namespace torvale
