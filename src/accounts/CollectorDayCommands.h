#pragma once

#include "accounts/CollectorDay.h"
#include "accounts/MyRecallsWindow.h"
#include "ui/DialogRunner.h"

#include <QObject>
#include <QPointer>

class QToolButton;

namespace torvale {

class AccountScreen;

// The collector's day on the account screen: "My &Recalls" in the Collector
// menu and the status bar's button with the count due, the notice for
// recalls due on other accounts (with the desktop's notification), and the
// debtor's local time beside the phone number. The day is read again at
// every change of the clock's minute, on the screen's own timer.
class CollectorDayCommands : public QObject
{
    Q_OBJECT

public:
    explicit CollectorDayCommands(AccountScreen &screen);

    CollectorDay &day() const { return *m_day; }
    // The open My Recalls window, or none.
    MyRecallsWindow *myRecallsWindow() const { return m_window; }
    // The notice, or none while nothing has been raised.
    RecallNoticeWindow *notice() const { return m_notice; }

    // Opens (or brings up) My Recalls.
    MyRecallsWindow *showMyRecalls();
    // How My Recalls runs the recall dialog of Reschedule.
    void setDialogRunner(DialogRunner runner) { m_run = std::move(runner); }

    // Shows the shown account's local time (and again every minute).
    void showLocalTime();

private:
    void showDueCount();
    RecallNoticeWindow *ensureNotice();
    void onRaised(const QList<DayRecall> &recalls);

    AccountScreen &m_screen;
    CollectorDay *m_day = nullptr;
    QToolButton *m_cmdMyRecalls = nullptr;
    QPointer<MyRecallsWindow> m_window;
    QPointer<RecallNoticeWindow> m_notice;
    DialogRunner m_run;
};

// Installs the collector's day on the screen once; a second call hands back
// the object in place.
CollectorDayCommands *installCollectorDay(AccountScreen &screen);

} // namespace torvale
