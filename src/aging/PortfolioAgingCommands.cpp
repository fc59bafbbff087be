/*
 * Opens the portfolio aging window from the account screen and carries an account row's drill-down
 * back to that screen. installPortfolioAging puts one commands object on the screen as a direct
 * child and adds the menu items. showPortfolioAging keeps at most one window through a guarded
 * pointer and hands it showAccount as its account opener. showAccount finds the account in the
 * screen's list, moves the list to it, reloads the screen and opens that account's aging window.
 */
#include "aging/PortfolioAgingCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "accounts/ReportWindowCommands.h"
#include "accounts/SearchList.h"
#include "aging/AgingCommands.h"
#include "aging/PortfolioAgingWindow.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"

namespace torvale {

PortfolioAgingCommands::PortfolioAgingCommands(AccountScreen &screen, QObject *parent)
    : QObject(parent), m_screen(screen)
{
}

PortfolioAgingWindow *PortfolioAgingCommands::showPortfolioAging()
{
    // m_window is a QPointer, so it is null once the window is destroyed; while it still holds a
    // window, that window is brought forward and handed back instead of a second one being made.
    if (bringForward(m_window))
        return m_window;
    AccountSession &session = m_screen.session();
    AppContext &context = session.context();
    PortfolioAging::Query query;
    // Only the day is set; the query keeps its defaults, grouping by collector with no collector
    // or portfolio filter.
    query.asOf = context.clock().today();
    auto *window = new PortfolioAgingWindow(context, reportConnectionString(session), query, &m_screen);
    // Account rows of this window, and of drill-down windows that copy its opener, come back here
    // to move the screen.
    window->setAccountOpener([this](qlonglong account) { showAccount(account); });
    m_window = window;
    showBesideScreen(window);
    return window;
}

bool PortfolioAgingCommands::showAccount(qlonglong account)
{
    AccountSession &session = m_screen.session();
    DesktopServices &services = session.context().services();
    RecordSet &list = session.accounts();
    // Stays -1 when the list is closed or empty, which leads to the "not in the account list"
    // message below.
    int row = -1;
    try {
        if (list.isOpen() && list.recordCount() > 0)
            row = SearchList::findRow(list, QStringLiteral("Account"), QString::number(account),
                                      SearchList::Compare::Number);
        if (row >= 0)
            list.setAbsolutePosition(row + 1);
    } catch (const DbError &e) {
        // A database error shows its description and returns before the screen is reloaded.
        services.message(e.description());
        return false;
    }
    if (row < 0) {
        const QString filter = session.listFilter();
        QString text = tr("Account %1 is not in the account list.").arg(account);
        // The hint about the filter is added only when the list has a filter, since only then can
        // an existing account be missing from it.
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
    // A direct child of this type means the commands are already installed; returning it keeps the
    // menu items from being added twice.
    if (auto *installed = screen.findChild<PortfolioAgingCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    // The screen is the parent, so it owns the commands and they live as long as it does.
    auto *commands = new PortfolioAgingCommands(screen, &screen);
    addReportMenuItems(screen, PortfolioAgingCommands::tr("&Portfolio Aging..."),
                       QStringLiteral("mnuPortfolioAging"), QStringLiteral("mnuReportPortfolioAging"),
                       commands, [commands] { commands->showPortfolioAging(); });
    return commands;
}

} // namespace torvale
