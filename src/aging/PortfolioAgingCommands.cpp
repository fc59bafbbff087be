#include "aging/PortfolioAgingCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountScreenMenus.h"
#include "accounts/AccountSession.h"
#include "accounts/SearchList.h"
#include "aging/AgingCommands.h"
#include "aging/PortfolioAgingWindow.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"

#include <QAction>
#include <QMenu>

namespace torvale {

PortfolioAgingCommands::PortfolioAgingCommands(AccountScreen &screen, QObject *parent)
    : QObject(parent), m_screen(screen)
{
}

PortfolioAgingWindow *PortfolioAgingCommands::showPortfolioAging()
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
    PortfolioAging::Query query;
    query.asOf = context.clock().today();
    auto *window = new PortfolioAgingWindow(context, connectionString, query, &m_screen);
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAccountOpener([this](qlonglong account) { showAccount(account); });
    m_window = window;
    window->show();
    return window;
}

bool PortfolioAgingCommands::showAccount(qlonglong account)
{
    AccountSession &session = m_screen.session();
    DesktopServices &services = session.context().services();
    RecordSet &list = session.accounts();
    int row = -1;
    try {
        if (list.isOpen() && list.recordCount() > 0)
            row = SearchList::findRow(list, QStringLiteral("Account"), QString::number(account),
                                      SearchList::Compare::Number);
        if (row >= 0)
            list.setAbsolutePosition(row + 1);
    } catch (const DbError &e) {
        services.message(e.description());
        return false;
    }
    if (row < 0) {
        const QString filter = session.listFilter();
        QString text = tr("Account %1 is not in the account list.").arg(account);
        if (!filter.isEmpty())
            text += QLatin1Char('\n') + tr("The list is filtered: it shows only %1. Choose ALL under Filter "
                                           "to see every account.")
                                            .arg(filter);
        services.message(text);
        return false;
    }
    m_screen.LoadAllData();
    installAging(m_screen)->ShowAging();
    return true;
}

PortfolioAgingCommands *installPortfolioAging(AccountScreen &screen)
{
    if (auto *installed = screen.findChild<PortfolioAgingCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new PortfolioAgingCommands(screen, &screen);
    const AccountScreenMenus &menus = screen.menus();
    QAction *supervisor = menus.mnuSupervisor->addAction(PortfolioAgingCommands::tr("&Portfolio Aging..."));
    supervisor->setObjectName(QStringLiteral("mnuPortfolioAging"));
    QObject::connect(supervisor, &QAction::triggered, commands,
                     [commands] { commands->showPortfolioAging(); });
    QAction *report = menus.mnuReports->addAction(PortfolioAgingCommands::tr("&Portfolio Aging..."));
    report->setObjectName(QStringLiteral("mnuReportPortfolioAging"));
    menus.mnuReports->menuAction()->setVisible(true);
    menus.mnuReports->menuAction()->setEnabled(true);
    QObject::connect(report, &QAction::triggered, commands, [commands] { commands->showPortfolioAging(); });
    return commands;
}

} // namespace torvale
