/*
 * Wires a CollectorDay to the account screen. It creates the day with the calling hours from the
 * settings file, adds the My Recalls button to the status bar, enables the menu entry and connects
 * the screen's Timer1 to tick(). The day's changed signal updates the button's due count and the
 * debtor's local time label. Raised recalls go to a notice window, created on first need, together
 * with a desktop notification. The My Recalls window and the notice are held by QPointer, so a
 * deleted window is created anew on the next request.
 */
#include "accounts/CollectorDayCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "accounts/MyRecallsWindow.h"
#include "accounts/ProgramSettings.h"
#include "core/db/RecordSet.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/values/DateEntry.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace torvale {

CollectorDayCommands::CollectorDayCommands(AccountScreen &screen) : QObject(&screen), m_screen(screen)
{
    setObjectName(QStringLiteral("collectorDayCommands"));
    m_day = new CollectorDay(screen.session(), screen, this);
    m_day->setOfficeHours(ProgramSettings(screen.context().settingsFile()).callingHours());

    m_cmdMyRecalls = new QToolButton(&screen);
    m_cmdMyRecalls->setObjectName(QStringLiteral("cmdMyRecalls"));
    m_cmdMyRecalls->setAccessibleName(tr("My Recalls"));
    m_cmdMyRecalls->setAutoRaise(true);
    m_cmdMyRecalls->setToolTip(tr("My Recalls: the recalls due today on all my accounts"));
    m_cmdMyRecalls->setFocusPolicy(Qt::NoFocus); // a click does not take the keyboard from the notes
    // Before the shown account's recall panel: the first permanent item, after
    // the three panels of the mode, the list and the position.
    screen.statusBar()->insertPermanentWidget(3, m_cmdMyRecalls);
    // Both the button and the menu entry open the same window through showMyRecalls.
    connect(m_cmdMyRecalls, &QToolButton::clicked, this, [this] { showMyRecalls(); });
    QAction *menu = screen.menus().mnuMyRecalls;
    menu->setEnabled(true);
    connect(menu, &QAction::triggered, this, [this] { showMyRecalls(); });

    connect(m_day, &CollectorDay::changed, this, &CollectorDayCommands::showDueCount);
    connect(m_day, &CollectorDay::changed, this, &CollectorDayCommands::showLocalTime);
    connect(m_day, &CollectorDay::raised, this, &CollectorDayCommands::onRaised);
    connect(m_day, &CollectorDay::overdueFound, this,
            [this](int count) { ensureNotice()->showOverdue(count); });
    connect(&screen.session(), &AccountSession::shownAccountChanged, this,
            &CollectorDayCommands::showLocalTime);
    connect(&screen.session(), &AccountSession::listReplaced, this, &CollectorDayCommands::showLocalTime);
    // The screen's own timer: stopped with it (tests tick by hand).
    if (auto *timer = screen.findChild<QTimer *>(QStringLiteral("Timer1")))
        connect(timer, &QTimer::timeout, m_day, &CollectorDay::tick);
    // Before any reading the list is empty, so the button starts at "none due".
    showDueCount();
    showLocalTime();
}

void CollectorDayCommands::showDueCount()
{
    const int due = m_day->dueCount();
    m_cmdMyRecalls->setText(due == 0   ? tr("My recalls: none due")
                            : due == 1 ? tr("My recalls: 1 due")
                                       : tr("My recalls: %1 due").arg(due));
}

void CollectorDayCommands::showLocalTime()
{
    QLabel *label = m_screen.form().lblDebtorTime;
    const RecordSet &accounts = m_screen.session().accounts();
    QString state;
    // With no shown account, or no current row, the state stays empty and is passed as such to
    // localTime.
    if (m_screen.session().hasShownAccount() && accounts.isOpen() && accounts.currentIndex() >= 0)
        state = accounts.value(QStringLiteral("STATE")).toString();
    const std::optional<DebtorTime::LocalTime> local =
        DebtorTime::localTime(state, m_screen.context().clock().now(), m_day->officeHours());
    label->setText(local ? DebtorTime::text(*local) : QString());
    label->setToolTip(
        local ? tr("The debtor's local time (%1)").arg(QString::fromLatin1(local->time.timeZone().id()))
              : QString());
    QPalette pal = label->palette();
    // The label turns red when a local time is known and falls outside the office hours; otherwise
    // it takes the screen's text colour.
    pal.setColor(QPalette::WindowText,
                 local && !local->open ? QColor(Qt::red) : m_screen.palette().color(QPalette::WindowText));
    label->setPalette(pal);
}

MyRecallsWindow *CollectorDayCommands::showMyRecalls()
{
    if (!m_window) {
        m_window = new MyRecallsWindow(*m_day, &m_screen);
        // Closing deletes the window; the QPointer then reads null and the next call builds a new
        // one.
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        // The runner is copied only when the window is created, so a later setDialogRunner does
        // not reach a window already open.
        m_window->setDialogRunner(m_run);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}

RecallNoticeWindow *CollectorDayCommands::ensureNotice()
{
    if (!m_notice) {
        m_notice = new RecallNoticeWindow(&m_screen);
        connect(m_notice, &RecallNoticeWindow::goToAccountRequested, this, [this](const DayRecall &r) {
            // The entry leaves the notice only when the move succeeded. m_notice is checked again
            // because the QPointer reads null once the notice is deleted.
            if (goToAccount(m_screen.session(), m_screen, r.account) && m_notice)
                m_notice->drop(r.id);
        });
        connect(m_notice, &RecallNoticeWindow::myRecallsRequested, this, [this] { showMyRecalls(); });
    }
    return m_notice;
}

void CollectorDayCommands::onRaised(const QList<DayRecall> &recalls)
{
    ensureNotice()->addRecalls(recalls);
    // raised is emitted only with a non-empty list, so first() always has an element.
    const DayRecall &first = recalls.first();
    const QString text = recalls.size() == 1 ? tr("Call account %1 %2 (due %3)")
                                                   .arg(QString::number(first.account), first.company,
                                                        DateEntry::formatTime(first.time))
                                             : tr("%1 recalls are due on other accounts").arg(recalls.size());
    m_screen.context().services().notify(tr("Recall due"), text);
}

CollectorDayCommands *installCollectorDay(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<CollectorDayCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    return new CollectorDayCommands(screen);
}

} // namespace torvale
