#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace torvale {

class AccountScreen;
class AccountSession;

// What the commands that open a manager's report window from the account
// screen (the portfolio aging, the collections) do alike: one window at a
// time beside the screen, on a connection of its own, opened from the same
// item in the Supervisor menu and the Reports menu.

// The database such a window opens its own connection to: the session's,
// else the program's.
QString reportConnectionString(const AccountSession &session);

// Brings the window open to the front; false when none is open.
bool bringForward(QWidget *open);

// Shows a new report window (parented to the screen) as a window of its own
// beside the screen, deleted when it is closed.
void showBesideScreen(QWidget *window);

// Adds `text` to the Supervisor menu as `supervisorName` and to the Reports
// menu as `reportName` (and shows that menu); either item calls `open`, as
// long as `receiver` lives.
void addReportMenuItems(AccountScreen &screen, const QString &text, const QString &supervisorName,
                        const QString &reportName, QObject *receiver, const std::function<void()> &open);

} // namespace torvale
