// The aging from the account screen: the Collector menu's command, the run
// with the hourglass, the aging window's bands, rows and status bar, its
// reloads, and what it says when another aging replaced the tables.
#include "../accounts/AccountFixture.h"
#include "AgingFixture.h"
#include "support/StrayWindows.h"

#include "accounts/AccountScreenExtensions.h"
#include "accounts/AccountSession.h"
#include "aging/AgingCommands.h"
#include "aging/AgingStore.h"
#include "aging/AgingWindow.h"
#include "ui/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;

// Account 10 (the first shown) has invoices in three buckets, two identical
// rows, a container line in the first bucket and a paid waybill.
void seed(Connection &c)
{
    const QDate today = agingToday();
    addInvoice(c, 10, QStringLiteral("101"), today.addDays(-3), 1001);
    addInvoice(c, 10, QStringLiteral("102"), today.addDays(-3), 1002);
    addInvoice(c, 10, QStringLiteral("102"), today.addDays(-3), 1002);
    addInvoice(c, 10, QStringLiteral("103"), today.addDays(-45), 1003);
    addInvoice(c, 10, QStringLiteral("104"), today.addDays(-200), 1004);
    addContainerLine(c, 10, today.addDays(-4), 1901);
    // This payment uses a fixed calendar date rather than a day counted from agingToday(), unlike
    // every line above it.
    addPayment(c, 10, 1003, QDate(2026, 2, 20));
    // Account 20's single invoice is what the second connection in anotherAgingReplacesTheTables
    // ages while account 10's window is open.
    addInvoice(c, 20, QStringLiteral("201"), today.addDays(-3), 2001);
}

// Reads from row 1 to the last row, so row 0 never appears in the result. A grid holding only row
// 0 therefore gives an empty list, which is how the tests recognise an empty band.
QStringList firstCells(const FlexGrid *grid, int column)
{
    QStringList cells;
    for (int r = 1; r < grid->rows(); ++r)
        cells << grid->textMatrix(r, column);
    return cells;
}

// A snapshot of one aging window, filled by look(). The `opened` flag tells a real snapshot apart
// from a default one, because a dialog runner that never ran leaves it false.
struct Seen
{
    bool opened = false;
    QString caption;
    QStringList panels;
    // Both column lists hold one entry per band, indexed 0 to 4 like msfDataGrid(k).
    QList<QStringList> column0;
    QList<QStringList> column1;
    QStringList titles;
    QString focus;
    QString replaced;
    // Each entry is the text of lblBucketTotal0 to lblBucketTotal4, or "<missing>" when the window
    // has no such label.
    QStringList totals;
    QString unaged;
};

// A label's text; "<missing>" when the window has no such label.
QString labelText(const QWidget &w, const QString &name)
{
    const auto *label = w.findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<missing>");
}

// Takes panels 1 to 3 of the window's status bar, then, for each of the five bands, the first two
// grid columns, the band title and the band total. Titles are read with findChild directly, while
// totals and the not-aged label go through labelText(), so an absent label shows up as "<missing>"
// in a comparison instead of as an empty string.
Seen look(AgingWindow &w)
{
    Seen s;
    s.opened = true;
    s.caption = w.windowTitle();
    for (int p = 1; p <= 3; ++p)
        s.panels << w.panelText(p);
    for (int k = 0; k < 5; ++k) {
        s.column0 << firstCells(w.msfDataGrid(k), 0);
        s.column1 << firstCells(w.msfDataGrid(k), 1);
        s.titles << w.findChild<QLabel *>(QStringLiteral("lblBucket%1").arg(k))->text();
        s.totals << labelText(w, QStringLiteral("lblBucketTotal%1").arg(k));
    }
    s.unaged = labelText(w, QStringLiteral("lblNotAged"));
    // The object name of whichever widget has application focus, or an empty string when none has
    // it.
    s.focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    s.replaced = w.replacedText();
    return s;
}

void activateAgain(AgingWindow &w)
{
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
}

} // namespace

class TestAgingWindow : public QObject
{
    Q_OBJECT

private slots:
    // The global data rows make every test in the class run once per database backend;
    // TORVALE_BACKEND() reads the current row.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase() { clearAccountScreenExtensions(); }
    // After each test at most the account screen may still be visible; every aging window a test
    // opened must be closed by then.
    void cleanup() { QVERIFY(visibleTopLevelWindows().size() <= 1); }

    void menuItemAndHiddenAdministratorSubmenu()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        QVERIFY(f.loadScreen());
        const AccountScreenMenus &menus = f.screen->menus();
        QVERIFY(!menus.mnuShowAging->isEnabled());
        AgingCommands *commands = installAging(*f.screen);
        // A second installAging() on the same screen returns the same commands object rather than
        // adding another.
        QCOMPARE(installAging(*f.screen), commands);
        QVERIFY(menus.mnuShowAging->isEnabled());
        QCOMPARE(menus.mnuShowAging->text(), QStringLiteral("A&ging"));
        QVERIFY(menus.mnuCollector->actions().contains(menus.mnuShowAging));
        // The administrator submenu stays hidden even after the Collector item is enabled.
        QVERIFY(!menus.mnuAging->menuAction()->isVisible());
    }

    void agingTheShownAccount()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        seed(*f.open());
        // Two lines in no band: one billed tomorrow, one without a date.
        addInvoice(*f.open(), 10, QStringLiteral("105"), agingToday().addDays(1), 1005, QVariant(), 2550);
        addInvoice(*f.open(), 10, QStringLiteral("106"), QDate(), 1006, QVariant(), 123456789);
        // The fake clock stands at 10:00 on the aging day and moves 50 ms on by itself, so the
        // run's timed pauses come to an end.
        f.clock.set(QDateTime(agingToday(), QTime(10, 0)));
        f.clock.setAutoAdvanceMs(50);
        QVERIFY(f.loadScreen());
        AgingCommands *commands = installAging(*f.screen);
        QStringList panelDuringRun;
        bool busyDuringRun = false;
        // Runs whenever the code under test processes events. It records the status panel and the
        // busy state once only, at the first call made while the aging is still running.
        f.services.setProcessEventsHook([&] {
            if (commands->isRunning() && panelDuringRun.isEmpty()) {
                panelDuringRun << f.screen->panelText(AgingCommands::runningPanel);
                busyDuringRun = f.services.isBusy();
            }
        });
        const QString listPanel = f.screen->panelText(AgingCommands::runningPanel);
        Seen first, again;
        int loads = 0;
        // Stands in for the modal run of the window and is called synchronously from inside the
        // menu command. If showing the window did not load it, one activation forces the first
        // load. A second activation must then cause exactly one more load.
        commands->setDialogRunner([&](QDialog &d) {
            auto &w = static_cast<AgingWindow &>(d);
            w.show();
            QApplication::processEvents();
            if (w.loads() == 0)
                activateAgain(w);
            first = look(w);
            loads = w.loads();
            activateAgain(w);
            again = look(w);
            QCOMPARE(w.loads(), loads + 1);
            // Closing puts the arrow back, whatever the pointer was.
            f.services.setBusyPointer(true);
            w.findChild<QPushButton *>(QStringLiteral("cmdBack"))->click();
            QVERIFY(!w.isVisible());
        });
        // The runner runs inside this call, so `first` and `again` are filled once it returns.
        f.screen->menus().mnuShowAging->trigger();

        QVERIFY(first.opened);
        // During the run the panel showed exactly runningText(), and the pointer was busy at that
        // moment.
        QCOMPARE(panelDuringRun, QStringList{AgingCommands::runningText()});
        QVERIFY(busyDuringRun);
        QVERIFY(!f.services.isBusy());
        QCOMPARE(f.screen->panelText(AgingCommands::runningPanel), listPanel);
        QCOMPARE(f.services.messages(), QStringList());
        QCOMPARE(first.caption, QStringLiteral("Invoice Aging"));
        QCOMPARE(first.panels, (QStringList{"Account:", "10", "Alpha Air Freight"}));
        QCOMPARE(first.titles, (QStringList{"0-30", "31-60", "61-90", "91-120", "121 +"}));
        // Invoice rows first (identical rows once), then the container row.
        QCOMPARE(first.column0.at(0).size(), 3);
        QCOMPARE(first.column0.at(0).last(), QStringLiteral("ACTION"));
        QCOMPARE(first.column0.at(0).first(), QStringLiteral("      "));
        // The order of the two invoice rows is not fixed, so they are sorted before comparing.
        QStringList invoices = first.column1.at(0).mid(0, 2);
        invoices.sort();
        QCOMPARE(invoices, (QStringList{"101", "102"}));
        QCOMPARE(first.column1.at(1), QStringList{"103"});
        QCOMPARE(first.column1.at(2), QStringList());
        QCOMPARE(first.column1.at(3), QStringList());
        QCOMPARE(first.column1.at(4), QStringList{"104"});
        // After the load, focus sits on the grid of the last band.
        QCOMPARE(first.focus, QStringLiteral("msfDataGrid4"));
        QCOMPARE(first.replaced, QString());
        // Each band's total (its lines as listed, container lines included),
        // and under the bands the lines in none.
        QCOMPARE(first.totals, (QStringList{"Total\n275.00", "Total\n100.00", "Total\n0.00", "Total\n0.00",
                                            "Total\n100.00"}));
        // The expected text is built with the same grouped formatter, so it matches whatever group
        // separator the locale uses.
        QCOMPARE(first.unaged, QStringLiteral("Not aged:\n1 line billed today or later: 25.50\n"
                                              "1 line without a date: %1")
                                   .arg(Money::fromCents(123456789).toGroupedString()));
        QCOMPARE(again.totals, first.totals);
        // Activated again: the same rows, not doubled.
        QCOMPARE(again.column0, first.column0);
        QCOMPARE(again.column1, first.column1);
        // After Back, only the account screen is still visible.
        QCOMPARE(visibleTopLevelWindows().size(), 1);
    }

    void anotherAgingReplacesTheTables()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        seed(*f.open());
        f.clock.set(QDateTime(agingToday(), QTime(10, 0)));
        f.clock.setAutoAdvanceMs(50);
        QVERIFY(f.loadScreen());
        AgingCommands *commands = installAging(*f.screen);
        Seen before, after;
        // This runner never shows the window. It activates the window, takes a snapshot, lets a
        // second connection age account 20, then activates again.
        commands->setDialogRunner([&](QDialog &d) {
            auto &w = static_cast<AgingWindow &>(d);
            activateAgain(w);
            before = look(w);
            // Another workstation ages account 20 meanwhile.
            auto other = f.open();
            // A run for another account on a separate connection rebuilds the shared aging tables
            // underneath the open window.
            AgingRun(*other).run(20, agingToday());
            activateAgain(w);
            after = look(w);
        });
        // Calls the command directly instead of going through the menu item; the runner still runs
        // inside this call.
        commands->ShowAging();
        QVERIFY(before.opened);
        QCOMPARE(before.column1.at(1), QStringList{"103"});
        // After that, the window reports the replacement, empties all five grids and keeps account
        // 10's panels.
        QVERIFY(after.replaced.contains(QLatin1String("Another aging")));
        for (int k = 0; k < 5; ++k)
            QCOMPARE(after.column0.at(k), QStringList());
        QCOMPARE(after.panels, (QStringList{"Account:", "10", "Alpha Air Freight"}));
    }

    void activatedWhilePausing()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        seed(*f.open());
        // The tables are built beforehand, so the window only has to read them.
        AgingRun(*f.open()).run(10, agingToday());
        f.clock.setAutoAdvanceMs(50);
        int opened = 0;
        // The factory is called for each connection the window opens. Counting the calls shows
        // whether an activation during a load started a second one.
        AgingWindow w(f.context(), 10, [&] {
            ++opened;
            return f.open();
        });
        // The window becomes active again during a pause between buckets.
        bool sent = false;
        // The hook fires at the first event processing inside LoadAgingTables, a pause between
        // buckets, and sends an activation there just once.
        f.services.setProcessEventsHook([&] {
            if (!sent) {
                sent = true;
                activateAgain(w);
            }
        });
        w.LoadAgingTables();
        QVERIFY(sent);
        // The activation during the pause opened no second connection and caused no second load,
        // and the finished load is complete.
        QCOMPARE(opened, 1);
        QCOMPARE(w.loads(), 1);
        QCOMPARE(firstCells(w.msfDataGrid(1), 1), QStringList{"103"});
        QCOMPARE(firstCells(w.msfDataGrid(0), 0).size(), 3);
    }

    // Escape closes the window from either end grid or from Back. Down and Space on a grid leave
    // it open.
    void escapeClosesAsBackDoes_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape, first grid") << QStringLiteral("msfDataGrid0") << int(Qt::Key_Escape) << true;
        QTest::newRow("Escape, last grid") << QStringLiteral("msfDataGrid4") << int(Qt::Key_Escape) << true;
        QTest::newRow("Escape, Back") << QStringLiteral("cmdBack") << int(Qt::Key_Escape) << true;
        QTest::newRow("Down, last grid") << QStringLiteral("msfDataGrid4") << int(Qt::Key_Down) << false;
        QTest::newRow("Space, first grid") << QStringLiteral("msfDataGrid0") << int(Qt::Key_Space) << false;
    }

    void escapeClosesAsBackDoes()
    {
        TORVALE_BACKEND();
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, closes);
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        seed(*f.open());
        AgingRun(*f.open()).run(10, agingToday());
        f.clock.setAutoAdvanceMs(50);
        AgingWindow w(f.context(), 10, [&] { return f.open(); });
        w.show();
        QApplication::processEvents();
        activateAgain(w);
        QCOMPARE(firstCells(w.msfDataGrid(1), 1), QStringList{"103"});
        auto *target = w.findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        // Closing puts the arrow back, as "&Back" does.
        f.services.setBusyPointer(true);
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(w.isVisible(), !closes);
        QCOMPARE(f.services.isBusy(), !closes);
        // A close by Escape ends the dialog as rejected, as Back does.
        if (closes)
            QCOMPARE(w.result(), int(QDialog::Rejected));
        // Rejecting here closes the window in every data row, so cleanup() finds it gone.
        w.reject();
    }

    void noAccountShownDoesNothing()
    {
        TORVALE_BACKEND();
        // The false argument leaves the screen without a shown account, which is the case this
        // test needs.
        AccountFixture f(backend, false);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        f.loadScreen();
        // Clearing the recorded service calls means the Busy count below covers ShowAging alone.
        f.services.clear();
        AgingCommands *commands = installAging(*f.screen);
        bool opened = false;
        commands->setDialogRunner([&](QDialog &) { opened = true; });
        commands->ShowAging();
        QVERIFY(!opened);
        QCOMPARE(f.services.count(Kind::Busy), 0);
        // Without an account, no aging table is created at all.
        QVERIFY(!f.open()->tableExists(QStringLiteral("AgeInvoice")));
    }

    void aFailingStatementShowsItsDescription()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        seed(*f.open());
        // A view where a bucket table goes cannot be replaced.
        f.open()->exec(QStringLiteral("CREATE VIEW DAYS30 AS SELECT * FROM Invoice"));
        f.clock.setAutoAdvanceMs(50);
        QVERIFY(f.loadScreen());
        AgingCommands *commands = installAging(*f.screen);
        bool opened = false;
        commands->setDialogRunner([&](QDialog &) { opened = true; });
        commands->ShowAging();
        QVERIFY(!opened);
        // Exactly one message is shown, naming the failing table without regard to case. After it,
        // the pointer is back to normal and the command no longer counts as running.
        QCOMPARE(f.services.messages().size(), 1);
        QVERIFY(f.services.messages().first().contains(QLatin1String("days30"), Qt::CaseInsensitive));
        QVERIFY(!f.services.isBusy());
        QVERIFY(!commands->isRunning());
    }
};

QTEST_MAIN(TestAgingWindow)
#include "tst_agingwindow.moc"
