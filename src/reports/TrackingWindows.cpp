/*
 * Builds the Tracking menu's log windows and wires the menu to them. Each log has at most one open
 * window, found by its object name among the account screen's direct children, or else created as
 * a non-modal, self-deleting top-level child; it is then shown, raised and read. installTracking
 * marks the menu with a property so that a later call returns at once, then connects each item
 * whose object name matches a log's item name.
 */
#include "reports/TrackingWindows.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountScreenMenus.h"

#include <QAction>
#include <QMenu>

namespace torvale {

TrackingLogWindow::TrackingLogWindow(AppContext &context, AuditStore::Log log, QWidget *parent)
    : AuditTrailWindow(context, AuditStore::logTitle(log), Layout::PerEntry, parent), m_log(log)
{
    setObjectName(AuditStore::logObjectName(log));
    // The reader captures the log by value, so every read of this window asks for its own log.
    setReader([log](Connection &connection, const AuditStore::Filter &filter) {
        return AuditStore::logEntries(connection, log, filter);
    });
}

QString trackingItemName(AuditStore::Log log)
{
    // A title "Paid Log" would give "mnuPaidLog": the spaces are dropped and "mnu" goes in front.
    QString title = AuditStore::logTitle(log);
    title.remove(QLatin1Char(' '));
    return QStringLiteral("mnu") + title;
}

TrackingLogWindow *openTrackingLog(AccountScreen &screen, AuditStore::Log log)
{
    // Only direct children are searched, so a window of that name parented elsewhere is not
    // reused.
    auto *window =
        screen.findChild<TrackingLogWindow *>(AuditStore::logObjectName(log), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new TrackingLogWindow(screen.context(), log, &screen);
        // Closing destroys the window, so the next call builds a fresh one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowFlag(Qt::Window);
        window->setModal(false);
    }
    window->show();
    window->raise();
    window->activateWindow();
    // This runs on every call, so a window that is only brought forward is also read again.
    window->load();
    return window;
}

void installTracking(AccountScreen &screen)
{
    QMenu *menu = screen.menus().mnuTracking;
    // The property lives on the menu, so the guard holds for that screen's menu only.
    if (menu->property("torvaleInstalled").toBool())
        return;
    menu->setProperty("torvaleInstalled", true);
    menu->menuAction()->setVisible(true);
    menu->menuAction()->setEnabled(true);
    for (const AuditStore::Log log : AuditStore::logs()) {
        for (QAction *a : menu->actions()) {
            if (a->objectName() != trackingItemName(log))
                continue;
            a->setEnabled(true);
            // With the screen as context object, the connection ends when the screen is destroyed.
            QObject::connect(a, &QAction::triggered, &screen,
                             [&screen, log] { openTrackingLog(screen, log); });
        }
    }
}

} // namespace torvale
