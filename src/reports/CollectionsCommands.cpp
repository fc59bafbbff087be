/*
 * Hooks the collections window into the account screen: installCollections adds the menu items
 * once and wires them to showCollections, which keeps one window at a time in a guarded pointer
 * and builds it for the last twelve months up to the clock's today, on the session's report
 * connection.
 */
#include "reports/CollectionsCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "accounts/ReportWindowCommands.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "reports/CollectionsWindow.h"

namespace torvale {

CollectionsCommands::CollectionsCommands(AccountScreen &screen, QObject *parent)
    : QObject(parent), m_screen(screen)
{
}

CollectionsWindow *CollectionsCommands::showCollections()
{
    // A window still open is handed back instead of a second one being built.
    if (bringForward(m_window))
        return m_window;
    AccountSession &session = m_screen.session();
    AppContext &context = session.context();
    auto *window =
        new CollectionsWindow(context, reportConnectionString(session),
                              Collections::Query::lastTwelveMonths(context.clock().today()), &m_screen);
    m_window = window;
    showBesideScreen(window);
    return window;
}

CollectionsCommands *installCollections(AccountScreen &screen)
{
    // Only direct children are searched, which finds the commands an earlier call parented to the
    // screen, so a repeated install adds no duplicate menu items.
    if (auto *installed = screen.findChild<CollectionsCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new CollectionsCommands(screen, &screen);
    addReportMenuItems(screen, CollectionsCommands::tr("&Collections..."), QStringLiteral("mnuCollections"),
                       QStringLiteral("mnuReportCollections"), commands,
                       [commands] { commands->showCollections(); });
    return commands;
}

} // namespace torvale
