#include "reports/CollectionsCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountScreenMenus.h"
#include "accounts/AccountSession.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "reports/CollectionsWindow.h"

#include <QAction>
#include <QMenu>

namespace torvale {

CollectionsCommands::CollectionsCommands(AccountScreen &screen, QObject *parent)
    : QObject(parent), m_screen(screen)
{
}

CollectionsWindow *CollectionsCommands::showCollections()
{
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        return m_window;
    }
    AccountSession &session = m_screen.session();
    AppContext &context = session.context();
    QString connectionString = session.connectionString();
    if (connectionString.isEmpty())
        connectionString = context.connectionString();
    auto *window = new CollectionsWindow(
        context, connectionString, Collections::Query::lastTwelveMonths(context.clock().today()), &m_screen);
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_window = window;
    window->show();
    return window;
}

CollectionsCommands *installCollections(AccountScreen &screen)
{
    if (auto *installed = screen.findChild<CollectionsCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new CollectionsCommands(screen, &screen);
    const AccountScreenMenus &menus = screen.menus();
    QAction *supervisor = menus.mnuSupervisor->addAction(CollectionsCommands::tr("&Collections..."));
    supervisor->setObjectName(QStringLiteral("mnuCollections"));
    QObject::connect(supervisor, &QAction::triggered, commands, [commands] { commands->showCollections(); });
    QAction *report = menus.mnuReports->addAction(CollectionsCommands::tr("&Collections..."));
    report->setObjectName(QStringLiteral("mnuReportCollections"));
    menus.mnuReports->menuAction()->setVisible(true);
    menus.mnuReports->menuAction()->setEnabled(true);
    QObject::connect(report, &QAction::triggered, commands, [commands] { commands->showCollections(); });
    return commands;
}

} // namespace torvale
