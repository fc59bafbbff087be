// Recalls as the account screen runs them: the Recall and Edit Recalls
// buttons, the recall panel after the load sequence and after a move, and
// the screen's own 100 ms timer raising the truly modal task window.
#include "AccountFixture.h"
#include "support/DialogScript.h"
#include "support/StrayWindows.h"

#include "accounts/HandleTaskDialog.h"
#include "accounts/Recalls.h"
#include "core/db/RecordSet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace torvale;

namespace {

const QDate today(2026, 1, 5);

// Fixed date shared by the fixture clock and the recall rows; with the US English locale set in
// initTestCase it prints as 1/5/2026 in the recall message.
void click(QWidget *window, const char *name)
{
    // A null window or a missing button fails the test with the button's name as the message, and
    // QVERIFY2 returns before the click is reached.
    auto *button = window ? window->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
    QVERIFY2(button, name);
    button->click();
}

// Counts only visible top-level widgets with this object name, so a task window that was hidden or
// closed is not counted.
int visibleWindows(const char *name)
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->objectName() == QLatin1String(name) ? 1 : 0;
    return n;
}

} // namespace

class TestRecallScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup();

    void panelFollowsTheShownAccount();
    void scheduleAMinuteAheadAndTheTimerRaisesIt();
    void editRecallsOpensTheBrowser();
};

// Fails any test that leaves a visible top-level window behind and lists the names of the open
// windows in the failure message.
void TestRecallScreen::cleanup()
{
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

// The screen opens on account 10, which has one recall. The next account is 20, which has three.
// The account after 20 has none, so the panel shows the singular, plural and empty wording in
// turn.
void TestRecallScreen::panelFollowsTheShownAccount()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.clock.set(QDateTime(today, QTime(8, 0)));
    auto c = f.open();
    // Account 20 appears three times in this list, so it gets three recall rows against account
    // 10's one; every row is open and due at 9:00 on the test date.
    for (const int account : {10, 20, 20, 20})
        c->exec(QStringLiteral("insert into Recall (RecallDate, RecallTime, Collector, Account, Status) "
                               "values (?, ?, 'Guest', ?, 'open')"),
                {today, QTime(9, 0), account});
    QVERIFY(f.loadScreen());
    QCOMPARE(f.screen->panelText(4), QStringLiteral("1 recall"));
    f.screen->moveList(ListMove::Next);
    QCOMPARE(f.screen->shownAccount(), QStringLiteral("20"));
    QCOMPARE(f.screen->panelText(4), QStringLiteral("3 recalls"));
    f.screen->moveList(ListMove::Next);
    QCOMPARE(f.screen->panelText(4), QStringLiteral("No recalls"));
}

void TestRecallScreen::scheduleAMinuteAheadAndTheTimerRaisesIt()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // The clock sits 55 seconds before 9:30 PM, so the recall set below is due within the minute
    // but not yet.
    f.clock.set(QDateTime(today, QTime(21, 29, 5)));
    QVERIFY(f.loadScreen());
    QCOMPARE(f.screen->panelText(4), QStringLiteral("No recalls"));

    // Recall: 9:30 PM today.
    whenModal([](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("frmSetRecall"));
        click(dialog, "UpDown2_up");
        click(dialog, "UpDown3_up");
        click(dialog, "cmdSetRecall");
    });
    f.screen->findChild<QToolButton *>(QStringLiteral("cmdRecall"))->click();
    QCOMPARE(f.services.messages().value(0),
             QStringLiteral("Recall set for account 10 by Collector GUEST on 1/5/2026 at 9:30 PM"));
    QCOMPARE(f.screen->panelText(4), QStringLiteral("1 recall"));

    // The screen's timer keeps ticking; nothing before the minute.
    QTest::qWait(300);
    QCOMPARE(visibleWindows("frmHandleTask"), 0);

    int taskWindows = 0;
    QString task;
    // Runs inside the task window. The 300 ms wait lets more timer ticks fire while the window is
    // still open, and the count taken afterwards must still be exactly one.
    whenModal([&](QWidget *dialog) {
        QTest::qWait(300); // ticks under the open window raise no second one
        taskWindows = visibleWindows("frmHandleTask");
        // If the window is not a HandleTaskDialog, task stays empty and the comparison below fails
        // instead of casting a wrong type.
        task = qobject_cast<HandleTaskDialog *>(dialog) ? static_cast<HandleTaskDialog *>(dialog)->task()
                                                        : QString();
        click(dialog, "cmdDismiss");
    });
    // Moving the clock to 21:30:00 makes the recall due. A later tick raises the task window, and
    // the handler's result is polled for up to five seconds.
    f.clock.set(QDateTime(today, QTime(21, 30, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(taskWindows, 1, 5000);
    QCOMPARE(task, QStringLiteral("Call Account 10"));
    // Waits for the dismissed task window to close before reading the recall's status from the
    // database.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // Dismissing the task marks the only Recall row with the uppercase status DONE.
    QCOMPARE(f.open()->scalar(QStringLiteral("select Status from Recall")).toString(),
             QStringLiteral("DONE"));
    // Once the recall is DONE, later ticks must not raise the task window again.
    QTest::qWait(300);
    QCOMPARE(visibleWindows("frmHandleTask"), 0);
}

// The recall browser opens on the account the screen shows after loading, which is 10; cmdBack
// leaves the browser without changes.
void TestRecallScreen::editRecallsOpensTheBrowser()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    QString account;
    whenModal([&](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("frmViewRecall"));
        account = dialog->findChild<QLabel *>(QStringLiteral("lblData"))->text();
        click(dialog, "cmdBack");
    });
    f.screen->findChild<QToolButton *>(QStringLiteral("cmdEditRecalls"))->click();
    QCOMPARE(account, QStringLiteral("10"));
}

QTEST_MAIN(TestRecallScreen)
#include "tst_recallscreen.moc"
