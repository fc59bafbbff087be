#pragma once

#include <QObject>
#include <QPointer>

namespace torvale {

class AccountScreen;
class PortfolioAgingWindow;

// The account screen's "&Portfolio Aging..." (Supervisor menu and Reports
// menu): opens the portfolio aging window beside the screen, as of today by
// collector, on a connection of its own. An account row of it moves the
// screen to that account and opens the account's aging window.
class PortfolioAgingCommands : public QObject
{
    Q_OBJECT

public:
    explicit PortfolioAgingCommands(AccountScreen &screen, QObject *parent = nullptr);

    // Opens the window, or brings the one open to the front.
    PortfolioAgingWindow *showPortfolioAging();
    // Moves the screen's list to `account` and opens its aging window; says
    // so when the list (filtered) does not hold it. False then.
    bool showAccount(qlonglong account);

private:
    AccountScreen &m_screen;
    QPointer<PortfolioAgingWindow> m_window;
};

// Adds the two menu items. Installed once: a second call hands back the
// commands already in place.
PortfolioAgingCommands *installPortfolioAging(AccountScreen &screen);

} // namespace torvale
