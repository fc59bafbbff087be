/*
 * Shared helpers for the account screen's report-window commands. They choose the connection
 * string a report window opens, raise a window that is already open instead of opening a second
 * one, show a new window as a separate top-level window that deletes itself on close, and wire one
 * open function to twin items in the Supervisor and Reports menus.
 */
#include "accounts/ReportWindowCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountScreenMenus.h"
#include "accounts/AccountSession.h"
#include "core/platform/AppContext.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace torvale {

QString reportConnectionString(const AccountSession &session)
{
    const QString &own = session.connectionString();
    // An empty session string means the session has none of its own, so the program-wide string
    // from the context is used.
    return own.isEmpty() ? session.context().connectionString() : own;
}

bool bringForward(QWidget *open)
{
    if (!open)
        return false;
    open->raise();
    open->activateWindow();
    return true;
}

void showBesideScreen(QWidget *window)
{
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void addReportMenuItems(AccountScreen &screen, const QString &text, const QString &supervisorName,
                        const QString &reportName, QObject *receiver, const std::function<void()> &open)
{
    const AccountScreenMenus &menus = screen.menus();
    QAction *supervisor = menus.mnuSupervisor->addAction(text);
    supervisor->setObjectName(supervisorName);
    QObject::connect(supervisor, &QAction::triggered, receiver, open);
    QAction *report = menus.mnuReports->addAction(text);
    report->setObjectName(reportName);
    menus.mnuReports->menuAction()->setVisible(true);
    menus.mnuReports->menuAction()->setEnabled(true);
    QObject::connect(report, &QAction::triggered, receiver, open);
}

} // namespace torvale
