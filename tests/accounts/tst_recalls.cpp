// Recalls on the account screen, with the clock standing at chosen minutes:
// the recall panel, scheduling and the duplicate message, the due check and
// its task window (Dismiss, Snooze, Reschedule, the close box, ticks while
// the window is open, failures), the recall dialog and the recall browser.
#include "AccountFixture.h"
#include "support/StrayWindows.h"

#include "accounts/DialogResults.h"
#include "accounts/HandleTaskDialog.h"
#include "accounts/Recalls.h"
#include "accounts/SetRecallDialog.h"
#include "accounts/ViewRecallWindow.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/db/RecordSetModel.h"
#include "ui/Twips.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QQueue>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace torvale;

namespace {

// The test day. Recalls are seeded on it, and tickAt stands the clock on it unless another day is
// given.
const QDate today(2026, 1, 5);

// When the button is missing, QVERIFY2 records the failure with the button's name and returns from
// this helper only; the calling test continues.
void click(QWidget &window, const QString &name)
{
    auto *button = window.findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
}

// A missing label yields a "<no name>" placeholder instead of an empty string, so a failed
// comparison shows which label was absent.
QString labelText(const QWidget &window, const char *name)
{
    const auto *label = window.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// The account screen with its recalls. The screen's own timer is stopped:
// the tests tick by calling the due check with the clock where they want it.
// The modal windows are worked by a script of steps, one step for each
// window that opens, the way a person would work them.
class RecallFixture : public AccountFixture
{
public:
    using Step = std::function<void(QDialog &)>;

    // withAccounts false gives a screen that shows no account, as the blank-account tests need.
    explicit RecallFixture(const QString &backend, bool withAccounts = true)
        : AccountFixture(backend, withAccounts)
    {
    }
    // Destroys Recalls first, while the screen and session it was built from still exist.
    ~RecallFixture() { recalls.reset(); }

    // Stops Timer1 so that only tickAt drives dueCheck. Every window Recalls opens then goes
    // through work(). Messages from loading the screen are cleared, so a test sees only its own.
    bool start()
    {
        if (!isValid() || !loadScreen())
            return false;
        if (auto *timer = screen->findChild<QTimer *>(QStringLiteral("Timer1")))
            timer->stop();
        recalls = std::make_unique<Recalls>(screen->session(), *screen);
        recalls->setDialogRunner([this](QDialog &dialog) { work(dialog); });
        services.clear();
        return true;
    }

    // Seeds a recall for the collector Guest. A null task is stored as NULL rather than empty
    // text, so the browser test can show both.
    void addRecall(int account, const QDate &day, const QTime &time,
                   const QString &status = QStringLiteral("open"), const QString &task = QString())
    {
        open()->exec(
            QStringLiteral("insert into Recall (RecallDate, RecallTime, Collector, Account, Status, Task) "
                           "values (?, ?, ?, ?, ?, ?)"),
            {day, time, QStringLiteral("Guest"), account, status, task.isNull() ? QVariant() : task});
    }
    // The recalls of an account as "day time status", in the order of their day and time.
    QStringList recallsOf(int account) const
    {
        const QueryResult r = open()->query(
            QStringLiteral("select RecallDate, RecallTime, Status from Recall where Account = ? "
                           "order by RecallDate, RecallTime"),
            {account});
        QStringList rows;
        for (const QVariantList &row : r.rows)
            rows << QStringLiteral("%1 %2 %3")
                        .arg(row.at(0).toDate().toString(Qt::ISODate),
                             row.at(1).toTime().toString(QStringLiteral("HH:mm")), row.at(2).toString());
        return rows;
    }

    // Stands the clock at a moment of the test day (or another day) and ticks once.
    void tickAt(const QTime &time, const QDate &day = today)
    {
        clock.set(QDateTime(day, time));
        recalls->dueCheck();
    }

    // Steps are used first in, first out, one per window opened. Queue them before the call that
    // opens the windows.
    QQueue<Step> steps;
    QStringList opened; // the objectName of every window opened, in order
    QStringList tasks;  // the text of every task window
    // Windows that opened with no step queued, or that a step left open. Each test expects this
    // list to be empty at the end.
    QStringList unexpected;
    std::unique_ptr<Recalls> recalls;

private:
    // Stands in for modal execution. It records the window's objectName and, for a task window,
    // its text, then runs the next step. Any window still visible afterwards is recorded and
    // closed, so Recalls always gets a closed window back and cleanup's check still holds.
    void work(QDialog &dialog)
    {
        dialog.show();
        opened << dialog.objectName();
        if (auto *task = qobject_cast<HandleTaskDialog *>(&dialog))
            tasks << task->task();
        if (steps.isEmpty()) {
            unexpected << dialog.objectName();
            dialog.close();
            return;
        }
        steps.dequeue()(dialog);
        if (dialog.isVisible()) {
            unexpected << dialog.objectName() + QStringLiteral(" left open");
            dialog.close();
        }
    }
};

RecallFixture::Step press(const char *name)
{
    return [name](QDialog &dialog) { click(dialog, QString::fromLatin1(name)); };
}

RecallFixture::Step closeBox()
{
    return [](QDialog &dialog) { dialog.close(); };
}

// Sets a recall in the recall dialog: the hour stepped from 9, the minutes
// toggled to 30 or not, PM or AM, then Set.
RecallFixture::Step setRecall(int hourSteps, bool half, bool pm)
{
    return [=](QDialog &dialog) {
        for (int i = 0; i < std::abs(hourSteps); ++i)
            click(dialog, hourSteps > 0 ? QStringLiteral("UpDown1_up") : QStringLiteral("UpDown1_down"));
        if (half)
            click(dialog, QStringLiteral("UpDown2_up"));
        if (pm)
            click(dialog, QStringLiteral("UpDown3_up"));
        click(dialog, QStringLiteral("cmdSetRecall"));
    };
}

} // namespace

class TestRecalls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase();
    void cleanup();

    void texts_data();
    void texts();
    void snoozeRule_data();
    void snoozeRule();

    void panelTexts_data();
    void panelTexts();
    void blankAccountLeavesThePanel();
    void noAccountShownOpensNothing();

    void recallDialog();
    void labelsReadTheirValues();
    void recallDialogCancelAndCloseBox();
    void scheduledRecallComesDueAtItsMinute();
    void duplicateMessage();
    void racingWorkstationsSetOneRecall();

    void raisedDuringItsMinuteOnly();
    void twoRecallsOfOneMinuteOneAfterTheOther();
    void ticksWhileTheTaskWindowIsOpenDoNothing();
    void snooze_data();
    void snooze();
    void rescheduleThenCancelLeavesNone_data();
    void rescheduleThenCancelLeavesNone();
    void rescheduleThenSet();
    void failuresAreIgnored();
    void realModalTaskWindow();

    void browserListsEveryRecallOfTheAccount();
    void browserDelete();
    void deleteInAnEmptyBrowser();
    void browserKeys_data();
    void browserKeys();
};

void TestRecalls::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// No window may stay visible after a test; any that does is named in the failure.
void TestRecalls::cleanup()
{
    // No window may outlive its test.
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

// ---------------------------------------------------------------------------
// Texts and rules

void TestRecalls::texts_data()
{
    // The hour must be 1 to 12, and AM or PM is required. 12:00 AM is midnight (0:00) and 12:00 PM
    // is noon (12:00).
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time"); // invalid: not a time text
    QTest::newRow("morning") << "9:00 AM" << QTime(9, 0);
    QTest::newRow("evening half hour") << "9:30 PM" << QTime(21, 30);
    QTest::newRow("noon") << "12:00 PM" << QTime(12, 0);
    QTest::newRow("half past noon") << "12:30 PM" << QTime(12, 30);
    QTest::newRow("midnight") << "12:00 AM" << QTime(0, 0);
    QTest::newRow("half past midnight") << "12:30 AM" << QTime(0, 30);
    QTest::newRow("no half of day") << "9:30" << QTime();
    QTest::newRow("hour 13") << "13:00 PM" << QTime();
    QTest::newRow("hour 0") << "0:30 AM" << QTime();
    QTest::newRow("empty") << "" << QTime();
}

// Besides parsing the row's text, every row repeats fixed checks: the day is written
// month/day/year with a four-digit year, and the count text gives "No recalls", "1 recall" or "N
// recalls".
void TestRecalls::texts()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    const std::optional<QTime> parsed = RecallText::parseTime(text);
    QCOMPARE(parsed.has_value(), time.isValid());
    if (parsed)
        QCOMPARE(*parsed, time);
    QCOMPARE(RecallText::dayText(QDate(2026, 1, 5)), QStringLiteral("1/5/2026"));
    QCOMPARE(RecallText::parseDay(QStringLiteral("12/31/2026")), QDate(2026, 12, 31));
    QCOMPARE(RecallText::countText(0), QStringLiteral("No recalls"));
    QCOMPARE(RecallText::countText(1), QStringLiteral("1 recall"));
    QCOMPARE(RecallText::countText(3), QStringLiteral("3 recalls"));
}

// Snoozing drops the minutes and adds one hour. From 23:00 or 23:30 it goes to 0:00 of the next
// day. The message shows hours without leading zeros and with two spaces around each part.
void TestRecalls::snoozeRule_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("days");
    QTest::addColumn<QTime>("snoozed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("timeText");
    QTest::newRow("9:00") << QTime(9, 0) << 0 << QTime(10, 0) << "Was:  9  now set to:  10"
                          << "10:00";
    QTest::newRow("9:30 drops the minutes") << QTime(9, 30) << 0 << QTime(10, 0) << "Was:  9  now set to:  10"
                                            << "10:00";
    QTest::newRow("0:30") << QTime(0, 30) << 0 << QTime(1, 0) << "Was:  0  now set to:  1"
                          << "1:00";
    QTest::newRow("22:30") << QTime(22, 30) << 0 << QTime(23, 0) << "Was:  22  now set to:  23"
                           << "23:00";
    QTest::newRow("23:00 to the next day") << QTime(23, 0) << 1 << QTime(0, 0) << "Was:  23  now set to:  0"
                                           << "0:00";
    QTest::newRow("23:30 to the next day") << QTime(23, 30) << 1 << QTime(0, 0) << "Was:  23  now set to:  0"
                                           << "0:00";
}

void TestRecalls::snoozeRule()
{
    QFETCH(QTime, time);
    QFETCH(int, days);
    QFETCH(QTime, snoozed);
    QFETCH(QString, message);
    QFETCH(QString, timeText);
    // The base day is the last day of a year, so the next-day rows also cross into the next year.
    const QDate lastDay(2026, 12, 31);
    const RecallText::Snoozed s = RecallText::snooze(lastDay, time);
    QCOMPARE(s.day, lastDay.addDays(days));
    QCOMPARE(s.time, snoozed);
    QCOMPARE(s.message, message);
    QCOMPARE(s.timeText, timeText);
}

// ---------------------------------------------------------------------------
// The list and the panel

void TestRecalls::panelTexts_data()
{
    // The panel counts the account's recalls for the test day, whatever their status.
    QTest::addColumn<int>("recallsToday");
    QTest::addColumn<QString>("panel");
    QTest::newRow("none") << 0 << "No recalls";
    QTest::newRow("one") << 1 << "1 recall";
    QTest::newRow("three") << 3 << "3 recalls";
}

void TestRecalls::panelTexts()
{
    QFETCH(int, recallsToday);
    QFETCH(QString, panel);
    TORVALE_BACKEND();
    RecallFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // Three recalls give 9:30, 10:30 and 11:30; the third is DONE and is still counted, giving "3
    // recalls".
    for (int i = 0; i < recallsToday; ++i)
        f.addRecall(10, today, QTime(9 + i, 30), i == 2 ? QStringLiteral("DONE") : QStringLiteral("open"));
    // Not counted: other days, other accounts.
    f.addRecall(10, today.addDays(-1), QTime(9, 0));
    f.addRecall(10, today.addDays(1), QTime(9, 0));
    f.addRecall(20, today, QTime(9, 0));
    QVERIFY(f.start());
    f.recalls->load();
    QCOMPARE(f.screen->panelText(4), panel);
    QCOMPARE(f.recalls->list().recordCount(), recallsToday);
    QCOMPARE(f.screen->shownAccount(), QStringLiteral("10")); // loading never moves the screen
    QCOMPARE(f.screen->adoPrimaryRS()->absolutePosition(), 1);
    QVERIFY(f.services.messages().isEmpty());
}

// With no account shown, load() leaves the list closed and does not touch the panel text. A tick
// on the closed list opens nothing.
void TestRecalls::blankAccountLeavesThePanel()
{
    TORVALE_BACKEND();
    RecallFixture f(backend, false);
    QVERIFY(f.start());
    QCOMPARE(f.screen->shownAccount(), QString());
    f.screen->setPanelText(4, QStringLiteral("as it was"));
    f.recalls->load();
    QVERIFY(!f.recalls->list().isOpen());
    QCOMPARE(f.screen->panelText(4), QStringLiteral("as it was"));
    f.tickAt(QTime(9, 0)); // an empty list raises nothing
    QVERIFY(f.opened.isEmpty());
}

// With no account shown, neither the recall dialog nor the browser opens; no message is shown and
// no row is written.
void TestRecalls::noAccountShownOpensNothing()
{
    TORVALE_BACKEND();
    RecallFixture f(backend, false);
    QVERIFY(f.start());
    f.recalls->showRecall();
    f.recalls->editRecalls();
    QVERIFY(f.opened.isEmpty());
    QVERIFY(f.services.messages().isEmpty());
    QCOMPARE(f.open()->scalar(QStringLiteral("select count(*) from Recall")).toInt(), 0);
}

// ---------------------------------------------------------------------------
// Scheduling

void TestRecalls::recallDialog()
{
    // Needs no database. The dialog opens on the clock's day with 9:00 AM as its starting time,
    // whatever the clock's time.
    FakeClock clock(QDateTime(today, QTime(14, 10)));
    DialogResults results;
    SetRecallDialog dialog(results, clock, QStringLiteral("10"));
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Recall"));
    QCOMPARE(labelText(dialog, "lblAccount"), QStringLiteral("10"));
    QCOMPARE(dialog.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->date(), today);
    QCOMPARE(labelText(dialog, "Label2"), QStringLiteral("9"));
    QCOMPARE(labelText(dialog, "Label4"), QStringLiteral("00"));
    QCOMPARE(labelText(dialog, "Label5"), QStringLiteral("AM"));

    // The hour steps from 1 to 12 and stops there.
    for (int i = 0; i < 5; ++i)
        click(dialog, QStringLiteral("UpDown1_up"));
    QCOMPARE(labelText(dialog, "Label2"), QStringLiteral("12"));
    for (int i = 0; i < 14; ++i)
        click(dialog, QStringLiteral("UpDown1_down"));
    QCOMPARE(labelText(dialog, "Label2"), QStringLiteral("1"));
    // Minutes and AM/PM toggle on every change, up or down.
    click(dialog, QStringLiteral("UpDown2_up"));
    QCOMPARE(labelText(dialog, "Label4"), QStringLiteral("30"));
    click(dialog, QStringLiteral("UpDown2_up"));
    QCOMPARE(labelText(dialog, "Label4"), QStringLiteral("00"));
    click(dialog, QStringLiteral("UpDown2_down"));
    QCOMPARE(labelText(dialog, "Label4"), QStringLiteral("30"));
    click(dialog, QStringLiteral("UpDown3_down"));
    QCOMPARE(labelText(dialog, "Label5"), QStringLiteral("PM"));
    click(dialog, QStringLiteral("UpDown3_up"));
    click(dialog, QStringLiteral("UpDown3_up"));
    QCOMPARE(labelText(dialog, "Label5"), QStringLiteral("PM"));
    dialog.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->setDate(QDate(2026, 2, 14));

    // Set accepts the dialog and writes "recall" to the status, the day as month/day/year in slot
    // 0, and the time as "h:mm AM/PM" in slot 1.
    click(dialog, QStringLiteral("cmdSetRecall"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(results.status(), QStringLiteral("recall"));
    QCOMPARE(results.value(0), QStringLiteral("2/14/2026"));
    QCOMPARE(results.value(1), QStringLiteral("1:30 PM"));
}

// Cancel clears the status and both slots, even though they held earlier values. The close box
// also leaves no status.
void TestRecalls::recallDialogCancelAndCloseBox()
{
    FakeClock clock(QDateTime(today, QTime(14, 10)));
    DialogResults results;
    {
        results.setStatus(QStringLiteral("recall"));
        results.setValue(0, QStringLiteral("x"));
        SetRecallDialog dialog(results, clock, QStringLiteral("10"));
        dialog.show();
        click(dialog, QStringLiteral("cmdCancel"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(results.status(), QString());
        QCOMPARE(results.value(0), QString());
        QCOMPARE(results.value(1), QString());
    }
    {
        SetRecallDialog dialog(results, clock, QStringLiteral("10"));
        dialog.show();
        dialog.close();
        QCOMPARE(results.status(), QString());
    }
}

void TestRecalls::scheduledRecallComesDueAtItsMinute()
{
    // A collector schedules a recall a minute ahead and stays on the account.
    TORVALE_BACKEND();
    // No load() is called here, so the recall set through the dialog must reach the due list
    // through showRecall itself.
    RecallFixture f(backend);
    QVERIFY(f.start());
    // The clock is set 50 seconds before the minute chosen in the dialog.
    f.clock.set(QDateTime(today, QTime(21, 29, 10)));
    f.steps << [](QDialog &dialog) {
        QCOMPARE(labelText(dialog, "lblAccount"), QStringLiteral("10"));
        QCOMPARE(dialog.findChild<QDateEdit *>(QStringLiteral("DTPicker1"))->date(), today);
        setRecall(0, true, true)(dialog); // 9:30 PM
    };
    f.recalls->showRecall();
    QCOMPARE(f.opened, QStringList{QStringLiteral("frmSetRecall")});
    // The confirmation names the collector in upper case and writes the time back as the dialog
    // showed it.
    QCOMPARE(
        f.services.messages(),
        QStringList{QStringLiteral("Recall set for account 10 by Collector GUEST on 1/5/2026 at 9:30 PM")});
    QCOMPARE(f.recallsOf(10), QStringList{QStringLiteral("2026-01-05 21:30 open")});
    QCOMPARE(f.screen->panelText(4), QStringLiteral("1 recall"));

    // One second before the minute, nothing opens; at 21:30:00 the task window opens, and Dismiss
    // marks the recall DONE.
    f.tickAt(QTime(21, 29, 59));
    QCOMPARE(f.opened.size(), 1);
    f.steps << press("cmdDismiss");
    f.tickAt(QTime(21, 30, 0));
    QCOMPARE(f.opened.size(), 2);
    QCOMPARE(f.opened.last(), QStringLiteral("frmHandleTask"));
    QCOMPARE(f.tasks, QStringList{QStringLiteral("Call Account 10")});
    QCOMPARE(f.recallsOf(10), QStringList{QStringLiteral("2026-01-05 21:30 DONE")});
    QVERIFY(f.unexpected.isEmpty());
}

void TestRecalls::duplicateMessage()
{
    TORVALE_BACKEND();
    RecallFixture f(backend);
    // Settings.ini gives the collector name that the confirmation shows, upper-cased.
    f.writeFile(QStringLiteral("Settings.ini"), "dana\r\n");
    QVERIFY(f.start());
    f.clock.set(QDateTime(today, QTime(8, 0)));
    const QString confirmation =
        QStringLiteral("Recall set for account 10 by Collector DANA on 1/5/2026 at 9:00 AM");

    f.steps << setRecall(0, false, false);
    f.recalls->showRecall();
    QCOMPARE(f.services.messages(), QStringList{confirmation});

    f.services.clear();
    // The same day and time again is refused with an information message; the table keeps one row
    // and the panel stays at 1.
    f.steps << setRecall(0, false, false);
    f.recalls->showRecall();
    QCOMPARE(f.services.messages(), QStringList{QStringLiteral("You have already the same recall set up!")});
    QCOMPARE(f.services.calls().constFirst().icon, MessageIcon::Information);
    QCOMPARE(f.recallsOf(10), QStringList{QStringLiteral("2026-01-05 09:00 open")});
    QCOMPARE(f.screen->panelText(4), QStringLiteral("1 recall"));

    // A recall that is done is no duplicate; nor is one of another time.
    f.open()->exec(QStringLiteral("update Recall set Status = 'DONE'"));
    f.services.clear();
    f.steps << setRecall(0, false, false) << setRecall(0, true, false);
    f.recalls->showRecall();
    f.recalls->showRecall();
    QCOMPARE(
        f.services.messages(),
        (QStringList{confirmation,
                     QStringLiteral("Recall set for account 10 by Collector DANA on 1/5/2026 at 9:30 AM")}));
    QCOMPARE(f.recallsOf(10).size(), 3);
    QCOMPARE(f.screen->panelText(4), QStringLiteral("3 recalls"));
    QVERIFY(f.unexpected.isEmpty());
}

void TestRecalls::labelsReadTheirValues()
{
    // A screen reader hears the value a label shows, and its change.
    auto heard = [](const QWidget &window, const char *name) {
        auto *label = window.findChild<QLabel *>(QString::fromLatin1(name));
        return label ? QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name)
                     : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
    };
    TORVALE_BACKEND();
    RecallFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    DialogResults results;

    SetRecallDialog recall(results, f.clock, QStringLiteral("1000002"));
    recall.show();
    QCOMPARE(heard(recall, "lblAccount"), QStringLiteral("Account: 1000002"));
    QCOMPARE(heard(recall, "Label2"), QStringLiteral("Hour: 9"));
    QCOMPARE(heard(recall, "Label4"), QStringLiteral("Minutes: 00"));
    QCOMPARE(heard(recall, "Label5"), QStringLiteral("AM or PM: AM"));
    click(recall, QStringLiteral("UpDown1_up"));
    click(recall, QStringLiteral("UpDown2_up"));
    click(recall, QStringLiteral("UpDown3_up"));
    QCOMPARE(heard(recall, "Label2"), QStringLiteral("Hour: 10"));
    QCOMPARE(heard(recall, "Label4"), QStringLiteral("Minutes: 30"));
    QCOMPARE(heard(recall, "Label5"), QStringLiteral("AM or PM: PM"));
    recall.close();

    HandleTaskDialog task(results, QStringLiteral("Call Account 1000002"));
    QCOMPARE(heard(task, "lblTask"), QStringLiteral("Call Account 1000002"));

    ViewRecallWindow browser(f.context());
    // The browser's label text is the bare account (see browserListsEveryRecallOfTheAccount), but
    // it is read as "Account Number: 20".
    browser.setAccount(QStringLiteral("20"));
    QCOMPARE(heard(browser, "lblData"), QStringLiteral("Account Number: 20"));
}

void TestRecalls::racingWorkstationsSetOneRecall()
{
    // Several workstations, each with its own connection, set the same
    // recall at the same moment: one stores it, the others are told it is
    // already set up. Each round races for a recall of another hour.
    TORVALE_BACKEND();
    RecallFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    const int stations = 6;
    // Each round uses a new hour, 8:30, then 9:30 and so on, so the recall stored in an earlier
    // round never counts as a duplicate in a later one.
    const int rounds = 8;

    for (int round = 0; round < rounds; ++round) {
        const QTime time(8 + round, 30);
        std::mutex mutex;
        std::condition_variable gate;
        bool go = false;
        int ready = 0;
        // Counted from several threads at once, hence atomic. failures is a plain list and is only
        // appended to under the mutex.
        std::atomic<int> stored{0};
        std::atomic<int> refused{0};
        QStringList failures;
        std::vector<std::thread> threads;
        for (int i = 0; i < stations; ++i) {
            // A connection belongs to the thread that opens it.
            threads.emplace_back([&] {
                try {
                    const std::shared_ptr<Connection> connection = f.open();
                    {
                        std::unique_lock<std::mutex> lock(mutex);
                        ++ready;
                        // The one condition variable serves both directions. The main thread waits
                        // for ready to reach the station count, the stations wait for go, and each
                        // wait checks its own predicate.
                        gate.notify_all();
                        gate.wait(lock, [&] { return go; });
                    }
                    if (RecallStore::setUp(*connection, today, time, QStringLiteral("Guest"), 10))
                        ++stored;
                    else
                        ++refused;
                } catch (const DbError &e) {
                    std::lock_guard<std::mutex> lock(mutex);
                    failures << e.description();
                }
            });
        }
        {
            // All connections open first, then every station sets the recall at once.
            std::unique_lock<std::mutex> lock(mutex);
            // Setting go under the lock and then notifying releases all stations together, after
            // every connection has opened.
            gate.wait(lock, [&] { return ready == stations; });
            go = true;
        }
        gate.notify_all();
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // Exactly one station stores the recall; the rest get false from setUp, and none may
        // throw.
        QCOMPARE(stored.load(), 1);
        QCOMPARE(refused.load(), stations - 1);
    }
    QCOMPARE(f.recallsOf(10).size(), rounds);
}

// ---------------------------------------------------------------------------
// The due check

void TestRecalls::raisedDuringItsMinuteOnly()
{
    // Only the test day's recalls are in the list, so the one from the day before stays open and
    // never opens a window.
    TORVALE_BACKEND();
    RecallFixture f(backend);
    f.addRecall(10, today, QTime(21, 30));
    f.addRecall(10, today.addDays(-1), QTime(21, 30)); // yesterday's is not in the list
    QVERIFY(f.start());
    f.recalls->load();

    // The window opens from 21:30:00 to 21:30:59 and not a second earlier.
    f.tickAt(QTime(21, 29, 59));
    QVERIFY(f.opened.isEmpty());
    // Closed without a choice: unchanged, and raised again while the minute lasts.
    f.steps << closeBox();
    f.tickAt(QTime(21, 30, 0));
    QCOMPARE(f.tasks, QStringList{QStringLiteral("Call Account 10")});
    QCOMPARE(f.recallsOf(10).last(), QStringLiteral("2026-01-05 21:30 open"));
    // The close box left the recall open, so it is raised again later in the same minute; Dismiss
    // then marks it DONE.
    f.steps << press("cmdDismiss");
    f.tickAt(QTime(21, 30, 59));
    QCOMPARE(f.tasks.size(), 2);
    QCOMPARE(f.recallsOf(10),
             (QStringList{QStringLiteral("2026-01-04 21:30 open"), QStringLiteral("2026-01-05 21:30 DONE")}));
    // Dismissed: not raised again.
    f.tickAt(QTime(21, 30, 59));
    f.tickAt(QTime(21, 31, 0));
    QCOMPARE(f.tasks.size(), 2);
    // Nor on another day at that minute.
    f.tickAt(QTime(21, 30), today.addDays(1));
    QCOMPARE(f.tasks.size(), 2);
    QVERIFY(f.unexpected.isEmpty());
    QVERIFY(f.services.messages().isEmpty());
}

void TestRecalls::twoRecallsOfOneMinuteOneAfterTheOther()
{
    TORVALE_BACKEND();
    RecallFixture f(backend);
    // Two recalls share 9:00. One opens per tick: the first at 9:00:01, the second at 9:00:02, and
    // nothing at 9:00:03. The 9:30 recall stays open.
    f.addRecall(10, today, QTime(9, 0));
    f.addRecall(10, today, QTime(9, 30));
    f.addRecall(10, today, QTime(9, 0));
    QVERIFY(f.start());
    f.recalls->load();
    f.steps << press("cmdDismiss") << press("cmdDismiss");
    f.tickAt(QTime(9, 0, 1));
    QCOMPARE(f.tasks.size(), 1);
    f.tickAt(QTime(9, 0, 2));
    QCOMPARE(f.tasks.size(), 2);
    f.tickAt(QTime(9, 0, 3));
    QCOMPARE(f.tasks.size(), 2);
    QCOMPARE(f.recallsOf(10),
             (QStringList{QStringLiteral("2026-01-05 09:00 DONE"), QStringLiteral("2026-01-05 09:00 DONE"),
                          QStringLiteral("2026-01-05 09:30 open")}));
    QVERIFY(f.unexpected.isEmpty());
}

void TestRecalls::ticksWhileTheTaskWindowIsOpenDoNothing()
{
    TORVALE_BACKEND();
    RecallFixture f(backend);
    f.addRecall(10, today, QTime(9, 0));
    f.addRecall(10, today, QTime(9, 0));
    QVERIFY(f.start());
    f.recalls->load();
    // While the task window is open, isTaskOpen() is true and extra due checks open nothing. The
    // second 9:00 recall waits for the next tick.
    f.steps << [&f](QDialog &dialog) {
        QVERIFY(f.recalls->isTaskOpen());
        for (int i = 0; i < 5; ++i)
            f.recalls->dueCheck();
        click(dialog, QStringLiteral("cmdDismiss"));
    };
    f.tickAt(QTime(9, 0));
    QCOMPARE(f.opened, QStringList{QStringLiteral("frmHandleTask")});
    QVERIFY(!f.recalls->isTaskOpen());
    QVERIFY(f.unexpected.isEmpty());
    // The other one comes on the next tick.
    f.steps << press("cmdDismiss");
    f.tickAt(QTime(9, 0, 1));
    QCOMPARE(f.opened.size(), 2);
}

void TestRecalls::snooze_data()
{
    QTest::addColumn<QTime>("due");
    QTest::addColumn<QDate>("newDay");
    QTest::addColumn<QTime>("newTime");
    // The two messages shown on Snooze: the hour change, then the new time.
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("at 9:30") << QTime(9, 30) << today << QTime(10, 0)
                             << QStringList{QStringLiteral("Was:  9  now set to:  10"),
                                            QStringLiteral("10:00")};
    QTest::newRow("at 9:00") << QTime(9, 0) << today << QTime(10, 0)
                             << QStringList{QStringLiteral("Was:  9  now set to:  10"),
                                            QStringLiteral("10:00")};
    QTest::newRow("at 23:00") << QTime(23, 0) << today.addDays(1) << QTime(0, 0)
                              << QStringList{QStringLiteral("Was:  23  now set to:  0"),
                                             QStringLiteral("0:00")};
    QTest::newRow("at 23:30") << QTime(23, 30) << today.addDays(1) << QTime(0, 0)
                              << QStringList{QStringLiteral("Was:  23  now set to:  0"),
                                             QStringLiteral("0:00")};
}

void TestRecalls::snooze()
{
    QFETCH(QTime, due);
    QFETCH(QDate, newDay);
    QFETCH(QTime, newTime);
    QFETCH(QStringList, messages);
    TORVALE_BACKEND();
    RecallFixture f(backend);
    f.addRecall(10, today, due);
    QVERIFY(f.start());
    f.recalls->load();
    // Snooze moves the recall to the new day and time and keeps it open.
    f.steps << press("cmdSnooze");
    f.tickAt(due);
    QCOMPARE(f.tasks.size(), 1);
    QCOMPARE(f.services.messages(), messages);
    const QString moved = QStringLiteral("%1 %2 open")
                              .arg(newDay.toString(Qt::ISODate), newTime.toString(QStringLiteral("HH:mm")));
    QCOMPARE(f.recallsOf(10), QStringList{moved});
    // Not raised again in its old minute, and raised at its new one.
    f.tickAt(due.addSecs(30));
    QCOMPARE(f.tasks.size(), 1);
    f.steps << closeBox();
    f.tickAt(newTime, newDay);
    QCOMPARE(f.tasks.size(), 2);
    QCOMPARE(f.recallsOf(10), QStringList{moved});
    QVERIFY(f.unexpected.isEmpty());
}

void TestRecalls::rescheduleThenCancelLeavesNone_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

// Reschedule in the task window opens the recall dialog for the same account. Leaving that dialog
// by Cancel or the close box leaves no recall at all, since the old one is gone too. The screen's
// results status ends empty, and a tick later in the minute opens nothing.
void TestRecalls::rescheduleThenCancelLeavesNone()
{
    QFETCH(bool, closeBox);
    TORVALE_BACKEND();
    RecallFixture f(backend);
    f.addRecall(10, today, QTime(9, 30));
    QVERIFY(f.start());
    f.recalls->load();
    f.steps << press("cmdReschedule") << [closeBox](QDialog &dialog) {
        QCOMPARE(dialog.objectName(), QStringLiteral("frmSetRecall"));
        QCOMPARE(labelText(dialog, "lblAccount"), QStringLiteral("10"));
        if (closeBox)
            dialog.close();
        else
            click(dialog, QStringLiteral("cmdCancel"));
    };
    f.tickAt(QTime(9, 30));
    QCOMPARE(f.opened, (QStringList{QStringLiteral("frmHandleTask"), QStringLiteral("frmSetRecall")}));
    QCOMPARE(f.recallsOf(10), QStringList());
    QCOMPARE(f.screen->dialogResults().status(), QString());
    f.tickAt(QTime(9, 30, 30));
    QCOMPARE(f.opened.size(), 2);
    QVERIFY(f.services.messages().isEmpty());
    QVERIFY(f.unexpected.isEmpty());
}

void TestRecalls::rescheduleThenSet()
{
    TORVALE_BACKEND();
    RecallFixture f(backend);
    f.addRecall(10, today, QTime(9, 30));
    QVERIFY(f.start());
    f.recalls->load();
    // The old 9:30 recall is replaced by a single 10:00 one with the usual confirmation. The panel
    // still counts one, and the new recall is raised at 10:00.
    f.steps << press("cmdReschedule") << setRecall(1, false, false); // 10:00 AM
    f.tickAt(QTime(9, 30));
    QCOMPARE(f.recallsOf(10), QStringList{QStringLiteral("2026-01-05 10:00 open")});
    QCOMPARE(
        f.services.messages(),
        QStringList{QStringLiteral("Recall set for account 10 by Collector GUEST on 1/5/2026 at 10:00 AM")});
    QCOMPARE(f.screen->panelText(4), QStringLiteral("1 recall"));
    f.steps << press("cmdDismiss");
    f.tickAt(QTime(10, 0));
    QCOMPARE(f.tasks.size(), 2);
    QCOMPARE(f.recallsOf(10), QStringList{QStringLiteral("2026-01-05 10:00 DONE")});
    QVERIFY(f.unexpected.isEmpty());
}

void TestRecalls::failuresAreIgnored()
{
    TORVALE_BACKEND();
    RecallFixture f(backend);
    f.addRecall(10, today, QTime(9, 0));
    QVERIFY(f.start());
    f.recalls->load();
    // Another workstation removes the recall: the write fails, nothing is
    // shown, and the recall comes back on the next tick of its minute.
    f.open()->exec(QStringLiteral("delete from Recall"));
    f.steps << press("cmdDismiss") << press("cmdSnooze") << closeBox();
    f.tickAt(QTime(9, 0, 1));
    f.tickAt(QTime(9, 0, 2));
    f.tickAt(QTime(9, 0, 3));
    QCOMPARE(f.tasks.size(), 3);
    QCOMPARE(f.services.messages(),
             (QStringList{QStringLiteral("Was:  9  now set to:  10"), QStringLiteral("10:00")}));
    QCOMPARE(f.recalls->list().value(QStringLiteral("Status")).toString(), QStringLiteral("open"));
    QVERIFY(!f.recalls->isTaskOpen());
    // A closed list raises nothing.
    f.recalls->close();
    f.tickAt(QTime(9, 0, 4));
    QCOMPARE(f.tasks.size(), 3);
    QVERIFY(f.unexpected.isEmpty());
}

// Uses no dialog runner, so the task window runs its own modal event loop. The 10 ms timer keeps
// calling dueCheck under it, and the single shot at 200 ms also fires inside that loop.
void TestRecalls::realModalTaskWindow()
{
    // The default runner: the task window is truly modal, the timer keeps
    // ticking under it, and only one task window opens.
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.open()->exec(QStringLiteral("insert into Recall (RecallDate, RecallTime, Collector, Account, Status) "
                                  "values (?, ?, 'Guest', 10, 'open')"),
                   {today, QTime(9, 0)});
    QVERIFY(f.loadScreen());
    // Only the test's own timer should call dueCheck.
    if (auto *timer = f.screen->findChild<QTimer *>(QStringLiteral("Timer1")))
        timer->stop();
    Recalls recalls(f.screen->session(), *f.screen);
    recalls.load();
    f.clock.set(QDateTime(today, QTime(9, 0, 20)));

    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, &recalls, &Recalls::dueCheck);
    // Stays -1 until the single shot has counted the windows, so the QTRY below cannot pass before
    // then.
    int taskWindows = -1;
    QString task;
    QTimer::singleShot(200, &recalls, [&] {
        taskWindows = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            taskWindows += w->isVisible() && w->objectName() == QLatin1String("frmHandleTask") ? 1 : 0;
        if (auto *dialog = qobject_cast<HandleTaskDialog *>(QApplication::activeModalWidget())) {
            task = dialog->task();
            // Ticks stop before Dismiss, so no further due check runs before the checks below.
            ticks.stop();
            click(*dialog, QStringLiteral("cmdDismiss"));
        }
    });
    ticks.start();
    QTRY_COMPARE_WITH_TIMEOUT(taskWindows, 1, 5000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    ticks.stop();
    QCOMPARE(task, QStringLiteral("Call Account 10"));
    QCOMPARE(f.open()->scalar(QStringLiteral("select Status from Recall")).toString(),
             QStringLiteral("DONE"));
}

// ---------------------------------------------------------------------------
// The recall browser

void TestRecalls::browserListsEveryRecallOfTheAccount()
{
    // The browser lists all of the account's recalls, including a DONE one from 30 days earlier,
    // while the panel counts only the test day's.
    TORVALE_BACKEND();
    RecallFixture f(backend);
    f.addRecall(10, today, QTime(9, 30));
    f.addRecall(10, today.addDays(-30), QTime(14, 0), QStringLiteral("DONE"),
                QStringLiteral("Ask for the check number"));
    f.addRecall(20, today, QTime(9, 30));
    QVERIFY(f.start());
    f.recalls->load();
    f.steps << [](QDialog &dialog) {
        auto &window = static_cast<ViewRecallWindow &>(dialog);
        QCOMPARE(window.windowTitle(), QStringLiteral("Recall"));
        QCOMPARE(labelText(window, "lblData"), QStringLiteral("10"));
        const RecordSet &rs = window.recordSet();
        QCOMPARE(rs.recordCount(), 2);
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i)
            fields << rs.fieldName(i);
        // Lower-cased because backends may report field names in different letter case.
        QCOMPARE(fields.join(QLatin1Char(',')).toLower(),
                 QStringLiteral("status,account,collector,recalldate,recalltime,task"));
        auto *grid = window.findChild<QTableView *>(QStringLiteral("grdDataGrid"));
        QVERIFY(grid);
        const QList<double> widths{900, 900, 900, 900, 950, 4300};
        // Widths are given in twips and compared after the same twips-to-pixels conversion the
        // window uses.
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(grid->columnWidth(c), twipsToPixels(widths.at(c), &window));
        // Every heading and value is read whole in its column.
        const QFontMetrics headings = grid->horizontalHeader()->fontMetrics();
        const QFontMetrics cells = grid->fontMetrics();
        for (int c = 0; c < widths.size(); ++c) {
            const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString();
            // Headings need 8 pixels of room beyond their text and cell values 6, so nothing is
            // clipped.
            QVERIFY2(headings.horizontalAdvance(heading) + 8 <= grid->columnWidth(c), qPrintable(heading));
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                const QString value = grid->model()->index(r, c).data().toString();
                QVERIFY2(cells.horizontalAdvance(value) + 6 <= grid->columnWidth(c), qPrintable(value));
            }
        }
        QCOMPARE(window.statusText(), QStringLiteral("Record: 1"));
        // Delete and Back only: no add, edit, update or refresh.
        for (const char *absent : {"cmdAdd", "cmdEdit", "cmdUpdate", "cmdRefresh"})
            QVERIFY2(!window.findChild<QPushButton *>(QString::fromLatin1(absent)), absent);
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("cmdDelete"))->text(),
                 QStringLiteral("&Delete"));
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("cmdBack"))->text(), QStringLiteral("&Back"));
        // Back closes the window and its record set.
        click(window, QStringLiteral("cmdBack"));
        QVERIFY(!window.recordSet().isOpen());
    };
    f.recalls->editRecalls();
    QCOMPARE(f.opened, QStringList{QStringLiteral("frmViewRecall")});
    QVERIFY(f.unexpected.isEmpty());
    QCOMPARE(f.screen->panelText(4), QStringLiteral("1 recall"));
}

void TestRecalls::browserDelete()
{
    TORVALE_BACKEND();
    RecallFixture f(backend);
    f.addRecall(10, today, QTime(9, 0));
    f.addRecall(10, today, QTime(10, 0));
    f.addRecall(10, today, QTime(11, 0));
    QVERIFY(f.start());
    f.recalls->load();
    QCOMPARE(f.screen->panelText(4), QStringLiteral("3 recalls"));
    // Deleting the last of three rows moves back to the new last row, position 2. Deleting the
    // first moves on to the next row, which becomes position 1. Each delete is written to the
    // table at once.
    f.steps << [&f](QDialog &dialog) {
        auto &window = static_cast<ViewRecallWindow &>(dialog);
        window.moveLast();
        click(window, QStringLiteral("cmdDelete")); // past the end: back to the last row
        QCOMPARE(window.statusText(), QStringLiteral("Record: 2"));
        window.moveFirst();
        click(window, QStringLiteral("cmdDelete")); // on to the next row
        QCOMPARE(window.statusText(), QStringLiteral("Record: 1"));
        QCOMPARE(window.recordSet().recordCount(), 1);
        QCOMPARE(f.recallsOf(10).size(), 1); // written at once
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    };
    f.recalls->editRecalls();
    QVERIFY(f.unexpected.isEmpty());
    QVERIFY(f.services.messages().isEmpty());
    // Deleted recalls are gone from the screen's list too.
    QCOMPARE(f.screen->panelText(4), QStringLiteral("1 recall"));
    QCOMPARE(f.recalls->list().recordCount(), 1);
}

void TestRecalls::deleteInAnEmptyBrowser()
{
    TORVALE_BACKEND();
    RecallFixture f(backend);
    f.addRecall(20, today, QTime(9, 0));
    QVERIFY(f.start());
    // Account 10 has no recalls here. Delete shows "There are no recalls" with only an OK button
    // and leaves the window open.
    f.steps << [&f](QDialog &dialog) {
        QCOMPARE(static_cast<ViewRecallWindow &>(dialog).recordSet().recordCount(), 0);
        click(dialog, QStringLiteral("cmdDelete"));
        QCOMPARE(f.services.messages(), QStringList{QStringLiteral("There are no recalls")});
        QCOMPARE(f.services.calls().constLast().buttons, MessageButtons::Ok);
        QVERIFY(dialog.isVisible()); // the window stays open
        click(dialog, QStringLiteral("cmdBack"));
    };
    f.recalls->editRecalls();
    QVERIFY(f.unexpected.isEmpty());
    QCOMPARE(f.recallsOf(20).size(), 1);
    QVERIFY(!f.services.isBusy()); // closing restores the pointer
}

// Four recalls on consecutive days; positions are 1-based. Ctrl+Down goes to the last row and
// Ctrl+Up to the first. PageDown from 2 is expected to land on 3.
void TestRecalls::browserKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << 1 << 2;
    QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << 3 << 2;
    QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << 1 << 4;
    QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << 4 << 1;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << 2 << 4;
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << 3 << 1;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 2 << 3;
}

void TestRecalls::browserKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, from);
    QFETCH(int, to);
    TORVALE_BACKEND();
    RecallFixture f(backend);
    for (int i = 0; i < 4; ++i)
        f.addRecall(10, today.addDays(i), QTime(9, 0));
    QVERIFY(f.start());
    f.steps << [&](QDialog &dialog) {
        auto &window = static_cast<ViewRecallWindow &>(dialog);
        // The position is set on the record set and read from it again after the key reaches the
        // grid, so the grid and record set must move together.
        window.recordSet().setAbsolutePosition(from);
        QTest::keyClick(window.findChild<QTableView *>(QStringLiteral("grdDataGrid")), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(window.recordSet().absolutePosition(), to);
        QTest::keyClick(&window, Qt::Key_Escape);
    };
    f.recalls->editRecalls();
    QVERIFY(f.unexpected.isEmpty());
}

QTEST_MAIN(TestRecalls)
#include "tst_recalls.moc"
