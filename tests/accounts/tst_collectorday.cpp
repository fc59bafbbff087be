// The collector's day: the recalls of the signed-in collector across
// accounts and days, the notice for recalls due on other accounts (once,
// never another collector's, never after another workstation handled it),
// Go to Account, My Recalls' buttons, and the debtor's local time on the
// account screen.
#include "AccountFixture.h"
#include "support/DesktopFocus.h"
#include "support/StrayWindows.h"

#include "accounts/AccountSession.h"
#include "accounts/CollectorDayCommands.h"
#include "accounts/MyRecallsWindow.h"
#include "accounts/SetRecallDialog.h"
#include "core/db/RecordSet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <time.h>

using namespace torvale;

namespace {

// A Monday.
const QDate today(2026, 1, 5);

void click(QWidget *window, const char *name)
{
    // QVERIFY2 in a helper only returns from the helper: a missing button marks the test failed,
    // while the caller goes on.
    auto *button = window ? window->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
    QVERIFY2(button, name);
    button->click();
}

// Inserts one recall and returns its RecId, read back as the largest RecId. This only names the
// new row if rows are added one at a time and ids increase. An empty task is stored as NULL, and
// Guest is the default collector.
qlonglong addRecall(Connection &c, int account, const QDate &day, const QTime &time,
                    const QString &collector = QStringLiteral("Guest"),
                    const QString &status = QStringLiteral("open"), const QString &task = QString())
{
    c.exec(QStringLiteral("insert into Recall (RecallDate, RecallTime, Collector, Account, Status, Task) "
                          "values (?, ?, ?, ?, ?, ?)"),
           {day, time, collector, account, status, task.isEmpty() ? QVariant() : QVariant(task)});
    return c.scalar(QStringLiteral("select max(RecId) from Recall")).toLongLong();
}

QString statusOf(Connection &c, qlonglong id)
{
    // An invalid or null result means no row has that id, so "<gone>" tells a deleted recall apart
    // from one marked DONE.
    const QVariant v = c.scalar(QStringLiteral("select Status from Recall where RecId = ?"), {id});
    return v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("<gone>");
}

// Gives the account numbers in list order, as strings, so the tests can compare the order of a
// list.
QStringList accountsOf(const QList<DayRecall> &recalls)
{
    QStringList l;
    for (const DayRecall &r : recalls)
        l << QString::number(r.account);
    return l;
}

// The account screen with the collector's day; the screen's timer stopped:
// the tests tick with the clock where they want it.
class DayFixture : public AccountFixture
{
public:
    explicit DayFixture(const QString &backend) : AccountFixture(backend) {}

    // Fails if the fixture is invalid or the screen does not load. It stops Timer1 so that only
    // tickAt advances the day, installs the collector-day commands, and clears the services record
    // so that loading leaves no messages to count.
    bool start()
    {
        if (!isValid() || !loadScreen())
            return false;
        if (auto *timer = screen->findChild<QTimer *>(QStringLiteral("Timer1")))
            timer->stop();
        commands = installCollectorDay(*screen);
        services.clear();
        return true;
    }
    // Sets the fake clock to time on day (today by default) and runs one tick, as the stopped
    // timer would.
    void tickAt(const QTime &time, const QDate &day = today)
    {
        clock.set(QDateTime(day, time));
        commands->day().tick();
    }
    QStringList noticeLines() const
    {
        // A notice that was never made, or that is closed, gives an empty list, so tests can
        // compare against QStringList().
        RecallNoticeWindow *n = commands->notice();
        return n && n->isVisible() ? n->lines() : QStringList();
    }

    CollectorDayCommands *commands = nullptr;
};

// The screen active with the keyboard in its note, as when a collector
// types one; null when it cannot be got there.
QPlainTextEdit *focusTheNote(DayFixture &f)
{
    f.screen->activateWindow();
    // Each step waits for Qt to confirm the activation or focus. Any step that fails returns null,
    // so the test fails at its QVERIFY rather than typing into the wrong widget.
    if (!QTest::qWaitForWindowActive(f.screen.get()))
        return nullptr;
    auto *note = f.screen->findChild<QPlainTextEdit *>(QStringLiteral("txtMessageNote"));
    if (!note)
        return nullptr;
    note->setFocus();
    return QTest::qWaitFor([note] { return QApplication::focusWidget() == note; }) ? note : nullptr;
}

} // namespace

class TestCollectorDay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase();
    void cleanup();

    void dayList_data();
    void dayList();
    void stillOpenAndGuardedChanges();
    void noticeRaisedOnceNeverForAnotherCollector();
    void overdueCountedOnceAtStart();
    void noticeClearOfTheScreenAndNeverGivenTheFocus();
    void secondWorkstationHandledIt();
    void goToAccountMovesTheScreenAndItsLists();
    void myRecallsListsAndHandles();
    void localTimeBesideThePhone();
};

// TZ=UTC with tzset makes the process's local time UTC, so the clock's 16:00 is 10:00 AM CST in
// Texas. The US English locale fixes formats such as "9:00 AM" and "1/4/2026".
void TestCollectorDay::initTestCase()
{
    // The clock's moments are local times; the debtors' times are judged from UTC.
    qputenv("TZ", "UTC");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestCollectorDay::cleanup()
{
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

void TestCollectorDay::dayList_data()
{
    QTest::addColumn<QString>("collector");
    QTest::addColumn<int>("dayOffset"); // the day asked for, from today
    QTest::addColumn<QStringList>("expected");

    // The recalls (see dayList): account, day, time, collector, status.
    QTest::newRow("today: overdue first, then by time")
        << "Guest" << 0 << QStringList{"10 -5 10:00", "40 -1 15:00", "30 0 08:30", "20 0 09:00"};
    // Tomorrow lists only that day's recall; the overdue ones and the recall two days ahead do not
    // appear.
    QTest::newRow("tomorrow") << "Guest" << 1 << QStringList{"30 1 09:00"};
    // A past day shows its own open recall (account 40). It leaves out account 10's DONE one that
    // day and does not pull in the older overdue recall at -5.
    QTest::newRow("yesterday: that day's open ones only") << "Guest" << -1 << QStringList{"40 -1 15:00"};
    // TRV sees only its own recall on account 20, not Guest's recall on the same account and time.
    QTest::newRow("another collector") << "TRV" << 0 << QStringList{"20 0 09:00"};
    QTest::newRow("a collector without recalls") << "AL" << 0 << QStringList{};
}

void TestCollectorDay::dayList()
{
    TORVALE_BACKEND();
    QFETCH(QString, collector);
    QFETCH(int, dayOffset);
    QFETCH(QStringList, expected);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    auto c = f.open();
    addRecall(*c, 20, today, QTime(9, 0));
    addRecall(*c, 30, today, QTime(8, 30));
    addRecall(*c, 40, today.addDays(-1), QTime(15, 0));
    addRecall(*c, 10, today.addDays(-5), QTime(10, 0));
    addRecall(*c, 50, today, QTime(10, 0), QStringLiteral("Guest"), QStringLiteral("DONE"));
    addRecall(*c, 20, today, QTime(9, 0), QStringLiteral("TRV"));
    addRecall(*c, 30, today.addDays(1), QTime(9, 0));
    addRecall(*c, 10, today.addDays(-1), QTime(9, 0), QStringLiteral("Guest"), QStringLiteral("DONE"));
    addRecall(*c, 40, today.addDays(2), QTime(9, 0));

    // The day asked for and today are passed separately, so the list can tell whether the overdue
    // recalls belong in it.
    const QList<DayRecall> recalls =
        CollectorRecalls::dayList(*c, collector, today.addDays(dayOffset), today);
    QStringList got;
    for (const DayRecall &r : recalls) {
        got << QStringLiteral("%1 %2 %3")
                   .arg(r.account)
                   .arg(today.daysTo(r.day))
                   .arg(r.time.toString(QStringLiteral("HH:mm")));
        QVERIFY(r.id > 0);
    }
    QCOMPARE(got, expected);
    // Only the "today" row starts with account 10; there the company and state come from the
    // account's row.
    if (!recalls.isEmpty() && recalls.first().account == 10) {
        QCOMPARE(recalls.first().company, QStringLiteral("Alpha Air Freight"));
        QCOMPARE(recalls.first().state, QStringLiteral("TX"));
    }
}

void TestCollectorDay::stillOpenAndGuardedChanges()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    auto c = f.open();
    const qlonglong a = addRecall(*c, 20, today, QTime(9, 0));
    const qlonglong b = addRecall(*c, 30, today, QTime(9, 0));
    const qlonglong done =
        addRecall(*c, 40, today, QTime(9, 0), QStringLiteral("Guest"), QStringLiteral("DONE"));
    // Only ids that exist and are still open come back: the DONE recall and the unknown 999999 are
    // dropped.
    QCOMPARE(CollectorRecalls::stillOpen(*c, {a, b, done, 999999}), (QSet<qlonglong>{a, b}));
    QVERIFY(CollectorRecalls::dismiss(*c, a));
    QVERIFY(!CollectorRecalls::dismiss(*c, a)); // handled already: no second time
    QCOMPARE(statusOf(*c, a), QStringLiteral("DONE"));
    // A recall already handled cannot be moved, while an open one can.
    QVERIFY(!CollectorRecalls::moveTo(*c, a, today, QTime(10, 0)));
    QVERIFY(CollectorRecalls::moveTo(*c, b, today, QTime(10, 0)));
    QCOMPARE(c->scalar(QStringLiteral("select RecallTime from Recall where RecId = ?"), {b}).toTime(),
             QTime(10, 0));
    DayRecall r;
    r.id = a;
    r.account = 20;
    // Replacing a recall that is already DONE fails and adds no row, so the count stays at the
    // three inserted above.
    QVERIFY(!CollectorRecalls::replace(*c, r, QStringLiteral("Guest"), today, QTime(11, 0)));
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from Recall")).toInt(), 3);
}

void TestCollectorDay::noticeRaisedOnceNeverForAnotherCollector()
{
    TORVALE_BACKEND();
    DayFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // The clock is set before start, so the day begins at 8:00, before any recall is due.
    f.clock.set(QDateTime(today, QTime(8, 0)));
    {
        auto c = f.open();
        addRecall(*c, 30, today, QTime(9, 0), QStringLiteral("Guest"), QStringLiteral("open"),
                  QStringLiteral("Ask for the check number"));
        addRecall(*c, 40, today, QTime(9, 0), QStringLiteral("TRV"));
        // Account 10 is on screen at start. At 9:00 only account 30 is raised, because 10 is the
        // shown account and 40 belongs to TRV.
        addRecall(*c, 10, today, QTime(9, 0)); // the shown account: its task window's
        addRecall(*c, 20, today, QTime(9, 30));
    }
    QVERIFY(f.start());
    QCOMPARE(f.screen->shownAccount(), QStringLiteral("10"));
    // Typing a note: the notice must not take the keyboard.
    QPlainTextEdit *note = focusTheNote(f);
    QVERIFY(note);

    // At 8:59 nothing is due yet, so no notice appears.
    f.tickAt(QTime(8, 59));
    QCOMPARE(f.noticeLines(), QStringList());
    // 20 seconds past 9:00 is still within the 9:00 minute, so the recall is raised with its task
    // on a second line, and one desktop notification is sent.
    f.tickAt(QTime(9, 0, 20));
    QCOMPARE(f.noticeLines(),
             QStringList{QStringLiteral("9:00 AM  Account 30  Charlie Logistics\nAsk for the check number")});
    QCOMPARE(f.services.count(FakeDesktopServices::Kind::Notify), 1);
    QCOMPARE(f.services.calls().last().text,
             QStringLiteral("Call account 30 Charlie Logistics (due 9:00 AM)"));
    // Typing still reaches the note, and the screen stays active: raising the notice took neither
    // the focus nor the activation.
    QTest::keyClicks(note, QStringLiteral("abc"));
    QCOMPARE(QApplication::focusWidget(), note);
    QCOMPARE(QApplication::activeWindow(), f.screen.get());
    QVERIFY(note->toPlainText().endsWith(QStringLiteral("abc")));

    // Later ticks do not raise the same recall again: still one notification and one line.
    f.tickAt(QTime(9, 1));
    f.tickAt(QTime(9, 2));
    QCOMPARE(f.services.count(FakeDesktopServices::Kind::Notify), 1);
    QCOMPARE(f.noticeLines().size(), 1);
    // At 9:30 the next recall is added as a second line, with a second notification. It has no
    // task, so its line has no second part.
    f.tickAt(QTime(9, 30));
    QCOMPARE(f.noticeLines().size(), 2);
    QCOMPARE(f.noticeLines().at(1), QStringLiteral("9:30 AM  Account 20  Bravo Cargo"));
    QCOMPARE(f.services.count(FakeDesktopServices::Kind::Notify), 2);
    QCOMPARE(f.commands->notice()->overdueText(), QString());
    click(f.commands->notice(), "cmdClose");
    // After Close, a tick with nothing newly due does not reopen the notice.
    f.tickAt(QTime(9, 31));
    QCOMPARE(f.noticeLines(), QStringList()); // closed, and nothing raised anew
}

void TestCollectorDay::overdueCountedOnceAtStart()
{
    TORVALE_BACKEND();
    DayFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    {
        auto c = f.open();
        // Two open overdue recalls of Guest are counted; TRV's overdue recall on account 20 is
        // not.
        addRecall(*c, 30, today.addDays(-1), QTime(9, 0));
        addRecall(*c, 40, today.addDays(-3), QTime(16, 0));
        addRecall(*c, 20, today.addDays(-2), QTime(9, 0), QStringLiteral("TRV"));
    }
    f.clock.set(QDateTime(today, QTime(8, 0)));
    QVERIFY(f.start());
    // The first tick shows only the overdue count. The overdue recalls get no lines of their own
    // and no desktop notification.
    f.tickAt(QTime(8, 0));
    RecallNoticeWindow *notice = f.commands->notice();
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->overdueText(), QStringLiteral("2 recalls are overdue from earlier days."));
    QCOMPARE(notice->lines(), QStringList());
    QCOMPARE(f.commands->day().overdueAtStart(), 2);
    click(notice, "cmdMyRecalls");
    MyRecallsWindow *mine = f.commands->myRecallsWindow();
    QVERIFY(mine && mine->isVisible());
    // My Recalls lists the overdue recalls oldest first: account 40 from three days ago before 30
    // from yesterday.
    QCOMPARE(accountsOf(mine->shownRecalls()), (QStringList{"40", "30"}));
    click(notice, "cmdClose");
    mine->close();
    // Later ticks do not count the overdue recalls again: the notice stays closed and no
    // notification is ever sent.
    f.tickAt(QTime(8, 1));
    f.tickAt(QTime(8, 2));
    QVERIFY(!f.commands->notice()->isVisible());
    QCOMPARE(f.services.count(FakeDesktopServices::Kind::Notify), 0);
}

void TestCollectorDay::noticeClearOfTheScreenAndNeverGivenTheFocus()
{
    TORVALE_BACKEND();
    DayFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    addRecall(*f.open(), 30, today.addDays(-1), QTime(9, 0));
    f.clock.set(QDateTime(today, QTime(8, 0)));
    QVERIFY(f.start());
    QPlainTextEdit *note = focusTheNote(f);
    QVERIFY(note);
    f.tickAt(QTime(8, 0));
    RecallNoticeWindow *notice = f.commands->notice();
    QVERIFY(notice && notice->isVisible());

    // It stays on top: it must hide none of the menus, the buttons and the account.
    const QRect noticeFrame = notice->frameGeometry();
    QList<QWidget *> covered{f.screen->menuBar()};
    for (const char *name :
         {"cmdSearch", "cmdRecall", "cmdEditRecalls", "cmdViewer", "cmdPayments", "cmdContact", "cmdFirst",
          "cmdPrevious", "cmdNext", "cmdLast", "fraAccount", "fraAddress", "fraContact", "fraRestriction"}) {
        auto *w = f.screen->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(w, name);
        covered << w;
    }
    for (const QWidget *w : covered) {
        const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        QVERIFY2(!noticeFrame.intersects(area), qPrintable(name));
    }
    // The notice must also lie wholly inside the screen's frame.
    QVERIFY(f.screen->frameGeometry().contains(noticeFrame));

    // When the desktop looks for a window to give the focus to (another
    // window closed), the notice is never it: typing goes on in the screen.
    QCOMPARE(windowManagerFocusFallback(), f.screen.get());
    QCOMPARE(QApplication::activeWindow(), f.screen.get());
    f.services.typeAhead(QStringLiteral("abc"));
    QVERIFY(note->toPlainText().endsWith(QStringLiteral("abc")));
    click(notice, "cmdClose");
}

void TestCollectorDay::secondWorkstationHandledIt()
{
    TORVALE_BACKEND();
    DayFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    qlonglong first = 0;
    qlonglong second = 0;
    {
        auto c = f.open();
        first = addRecall(*c, 30, today, QTime(9, 0));
        second = addRecall(*c, 20, today, QTime(9, 10));
    }
    f.clock.set(QDateTime(today, QTime(8, 0)));
    QVERIFY(f.start());
    // A second workstation of the same collector on the same database.
    FakeDesktopServices otherServices;
    // A second screen with its own services but the same clock, folder and connection string acts
    // as the same collector on the same database.
    AppContext otherContext(otherServices, f.clock, f.folder(), f.context().connectionString());
    auto other = std::make_unique<AccountScreen>(otherContext);
    QVERIFY(other->load());
    other->findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    CollectorDay &otherDay = installCollectorDay(*other)->day();

    f.tickAt(QTime(8, 59));
    // Both workstations read their lists at 8:59, and the other one sees both recalls.
    otherDay.tick();
    QCOMPARE(otherDay.recalls().size(), 2);

    // The first workstation raises the 9:00 recall and dismisses it.
    f.tickAt(QTime(9, 0));
    QCOMPARE(f.noticeLines().size(), 1);
    // The first workstation dismisses the 9:00 recall, which marks it DONE in the database.
    QVERIFY(f.commands->day().dismiss(f.commands->day().recalls().first()));
    QCOMPARE(statusOf(*f.open(), first), QStringLiteral("DONE"));
    click(f.commands->notice(), "cmdClose");

    // The second one reads its list at its next minute: the recall is gone, never raised.
    otherDay.tick();
    QCOMPARE(otherServices.count(FakeDesktopServices::Kind::Notify), 0);
    QCOMPARE(accountsOf(otherDay.recalls()), QStringList{"20"});

    // Handled between the second workstation's reading and its raising: the
    // check in the database keeps it from being raised as new.
    bool handledMeanwhile = false;
    // The changed signal of the other day fires during its tick. At 9:10 the handler dismisses the
    // second recall once, from the database. The flag keeps this to a single dismissal if changed
    // fires again.
    QMetaObject::Connection meanwhile = connect(&otherDay, &CollectorDay::changed, this, [&] {
        if (!handledMeanwhile && f.clock.now().time() >= QTime(9, 10)) {
            handledMeanwhile = true;
            QVERIFY(CollectorRecalls::dismiss(*f.open(), second));
        }
    });
    f.clock.set(QDateTime(today, QTime(9, 10)));
    otherDay.tick();
    disconnect(meanwhile);
    QVERIFY(handledMeanwhile);
    // No notification and an empty list show that the database check before raising caught the
    // recall handled meanwhile.
    QCOMPARE(otherServices.count(FakeDesktopServices::Kind::Notify), 0);
    QVERIFY(otherDay.recalls().isEmpty());
    other.reset();
}

void TestCollectorDay::goToAccountMovesTheScreenAndItsLists()
{
    TORVALE_BACKEND();
    DayFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    {
        auto c = f.open();
        addRecall(*c, 30, today, QTime(9, 0));
        addRecall(*c, 20, today, QTime(11, 0));
        addRecall(*c, 20, today, QTime(12, 0), QStringLiteral("TRV"));
    }
    f.clock.set(QDateTime(today, QTime(8, 0)));
    QVERIFY(f.start());
    // Panel 4 counts the shown account's recalls; account 10 has none.
    QCOMPARE(f.screen->panelText(4), QStringLiteral("No recalls"));
    f.tickAt(QTime(9, 0));
    // Go to Account moves the screen to account 30, with 1 recall at position 3 of 5. The notice
    // closes because its only line was taken up.
    click(f.commands->notice(), "cmdGoToAccount");
    QCOMPARE(f.screen->shownAccount(), QStringLiteral("30"));
    QCOMPARE(f.screen->txtFields(1)->text(), QStringLiteral("Charlie Logistics"));
    QCOMPARE(f.screen->panelText(4), QStringLiteral("1 recall"));
    QCOMPARE(f.screen->panelText(3), QStringLiteral("Account 3 of 5"));
    QVERIFY(!f.commands->notice()->isVisible()); // its only recall was taken up

    // Enter in My Recalls moves the screen and leaves the list open.
    MyRecallsWindow *mine = f.commands->showMyRecalls();
    // Guest's recalls for today are listed by time, 30 before 20; TRV's 12:00 recall is left out.
    QCOMPARE(accountsOf(mine->shownRecalls()), (QStringList{"30", "20"}));
    mine->choose(1);
    auto *grid = mine->findChild<QTableWidget *>(QStringLiteral("grdRecalls"));
    QVERIFY(grid);
    // Return on the grid moves the screen to the chosen row's account, 20. Panel 4 counts 2
    // recalls there, Guest's and TRV's, so the panel counts every collector's recalls. The list
    // stays open.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(f.screen->shownAccount(), QStringLiteral("20"));
    QCOMPARE(f.screen->panelText(4), QStringLiteral("2 recalls"));
    QVERIFY(mine->isVisible());
    mine->close();
}

void TestCollectorDay::myRecallsListsAndHandles()
{
    TORVALE_BACKEND();
    DayFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    qlonglong overdue = 0, nine = 0, eleven = 0;
    {
        auto c = f.open();
        overdue = addRecall(*c, 40, today.addDays(-1), QTime(15, 0));
        nine = addRecall(*c, 30, today, QTime(9, 0));
        eleven = addRecall(*c, 20, today, QTime(11, 0), QStringLiteral("Guest"), QStringLiteral("open"),
                           QStringLiteral("Promised a check"));
        addRecall(*c, 50, today.addDays(1), QTime(9, 0));
    }
    // 16:00 UTC is 10:00 AM CST, so all three of today's recalls and yesterday's are past due.
    f.clock.set(QDateTime(today, QTime(16, 0))); // 10:00 AM in Texas
    QVERIFY(f.start());
    // The dialog runner shows the dialog and clicks Set Recall instead of running it modally, so
    // the day and time it offers (today, 9:00) are taken.
    f.commands->setDialogRunner([](QDialog &dialog) {
        dialog.show();
        click(&dialog, "cmdSetRecall"); // today, 9:00 AM as the dialog offers
    });
    f.tickAt(QTime(16, 0));
    MyRecallsWindow *mine = f.commands->showMyRecalls();
    auto *grid = mine->findChild<QTableWidget *>(QStringLiteral("grdRecalls"));
    QCOMPARE(accountsOf(mine->shownRecalls()), (QStringList{"40", "30", "20"}));
    // Yesterday's 15:00 recall is 25 hours late at 16:00, shown as "1 day". Today's 9:00 and 11:00
    // recalls show as 7 h and 5 h late.
    QCOMPARE(grid->item(0, MyRecallsWindow::DueColumn)->text(), QStringLiteral("1/4/2026 3:00 PM"));
    QCOMPARE(grid->item(0, MyRecallsWindow::LateColumn)->text(), QStringLiteral("1 day"));
    QCOMPARE(grid->item(1, MyRecallsWindow::LateColumn)->text(), QStringLiteral("7 h 0 min"));
    QCOMPARE(grid->item(2, MyRecallsWindow::LateColumn)->text(), QStringLiteral("5 h 0 min"));
    QCOMPARE(grid->item(2, MyRecallsWindow::LocalTimeColumn)->text(), QStringLiteral("10:00 AM CST"));
    QCOMPARE(grid->item(2, MyRecallsWindow::TaskColumn)->text(), QStringLiteral("Promised a check"));
    // All three listed recalls are past due, and the screen's My Recalls button shows the same
    // count.
    QCOMPARE(mine->findChild<QLabel *>(QStringLiteral("lblCount"))->text(),
             QStringLiteral("3 recalls, 3 due"));
    QCOMPARE(f.screen->findChild<QToolButton *>(QStringLiteral("cmdMyRecalls"))->text(),
             QStringLiteral("My recalls: 3 due"));

    // Another day's list, then today's again.
    mine->setDay(today.addDays(1));
    QCOMPARE(accountsOf(mine->shownRecalls()), QStringList{"50"});
    mine->setDay(today);

    // Sorting by the company.
    grid->sortByColumn(MyRecallsWindow::CompanyColumn, Qt::AscendingOrder);
    QCOMPARE(accountsOf(mine->shownRecalls()), (QStringList{"20", "30", "40"}));
    grid->sortByColumn(MyRecallsWindow::DueColumn, Qt::AscendingOrder);

    // Dismiss the 9:00 one.
    mine->choose(1);
    QCOMPARE(mine->chosen()->id, nine);
    click(mine, "cmdDismiss");
    QCOMPARE(statusOf(*f.open(), nine), QStringLiteral("DONE"));
    QCOMPARE(accountsOf(mine->shownRecalls()), (QStringList{"40", "20"}));

    // Snooze the overdue one: to the next full hour from now.
    mine->choose(0);
    f.services.clear();
    click(mine, "cmdSnooze");
    QCOMPARE(f.services.messages(), (QStringList{"Was:  16  now set to:  17", "17:00"}));
    QCOMPARE(accountsOf(mine->shownRecalls()), (QStringList{"20", "40"}));
    QCOMPARE(
        f.open()->scalar(QStringLiteral("select RecallDate from Recall where RecId = ?"), {overdue}).toDate(),
        today);

    // Reschedule the 11:00 one to 9:00: a new recall with the same task.
    mine->choose(0);
    click(mine, "cmdReschedule");
    QCOMPARE(statusOf(*f.open(), eleven), QStringLiteral("<gone>"));
    QCOMPARE(f.open()
                 ->scalar(QStringLiteral("select Task from Recall where Account = 20 and RecallTime = ?"),
                          {QTime(9, 0)})
                 .toString(),
             QStringLiteral("Promised a check"));
    QCOMPARE(accountsOf(mine->shownRecalls()), (QStringList{"20", "40"}));
    QCOMPARE(f.screen->findChild<QToolButton *>(QStringLiteral("cmdMyRecalls"))->text(),
             QStringLiteral("My recalls: 1 due"));

    // Handled on another workstation meanwhile: said so, and the list follows.
    const DayRecall gone = mine->shownRecalls().at(0);
    // The recall is dismissed in the database behind the window's back. Dismissing it in the
    // window then reports this, and the list is refreshed without it.
    QVERIFY(CollectorRecalls::dismiss(*f.open(), gone.id));
    mine->choose(0);
    f.services.clear();
    click(mine, "cmdDismiss");
    QCOMPARE(f.services.messages(),
             QStringList{"This recall has been handled on another workstation meanwhile."});
    QCOMPARE(accountsOf(mine->shownRecalls()), QStringList{"40"});
    mine->close();
}

void TestCollectorDay::localTimeBesideThePhone()
{
    TORVALE_BACKEND();
    DayFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // "ZZ" is a state the time table does not know; it is used when the screen reaches account 50.
    f.open()->exec(QStringLiteral("update Account set STATE = 'ZZ' where Account = 50"));
    // 15:00 UTC on a Monday is 9:00 AM CST, within hours, so the label is not red.
    f.clock.set(QDateTime(today, QTime(15, 0))); // Monday, 9:00 AM in Texas
    QVERIFY(f.start());
    QLabel *label = f.screen->form().lblDebtorTime;
    f.commands->showLocalTime();
    QCOMPARE(label->text(), QStringLiteral("9:00 AM CST"));
    QVERIFY(label->palette().color(QPalette::WindowText) != QColor(Qt::red));
    // 23:00 UTC is 5:00 PM CST, which already counts as closed: the label says so and turns red.
    f.tickAt(QTime(23, 0)); // 5:00 PM: closed
    QCOMPARE(label->text(), QStringLiteral("5:00 PM CST, closed"));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The last account, 50, has the unknown state, so the label is emptied rather than showing a
    // time.
    f.screen->moveList(ListMove::Last);
    QCOMPARE(f.screen->shownAccount(), QStringLiteral("50"));
    QCOMPARE(label->text(), QString()); // a state the table does not know: no time at all
}

QTEST_MAIN(TestCollectorDay)
#include "tst_collectorday.moc"
