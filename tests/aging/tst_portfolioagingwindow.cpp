// The portfolio aging window: the figures computed in the background, the
// sort by any column (amounts as numbers, the total row last), Cancel, the
// drill-down to a collector's accounts and from an account row to the
// account screen and its aging window, the printed report, and the menu
// items that open it.
#include "../accounts/AccountFixture.h"
#include "PortfolioFixture.h"
#include "support/StrayWindows.h"

#include "accounts/AccountScreenMenus.h"
#include "accounts/AccountSession.h"
#include "aging/AgingCommands.h"
#include "aging/AgingWindow.h"
#include "aging/PortfolioAgingCommands.h"
#include "aging/PortfolioAgingWindow.h"
#include "ui/ReportChart.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace torvale;
using PortfolioAging::Grouping;

namespace {

// The texts of one column of the table as shown, top to bottom.
QStringList shownColumn(const PortfolioAgingWindow &w, int column)
{
    // Reads the view's own model, so the order is the one shown after any sortByColumn.
    QStringList out;
    const QAbstractItemModel *m = w.table()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString();
    return out;
}

PortfolioAging::Query asOfFixture(Grouping by = Grouping::Collector)
{
    PortfolioAging::Query q;
    q.asOf = portfolioAsOf();
    q.by = by;
    return q;
}

// Processes events until the background computation ends. It gives up after 20 seconds and returns
// false, so a stuck computation fails the QVERIFY.
bool waitComputed(PortfolioAgingWindow &w)
{
    return QTest::qWaitFor([&] { return !w.isComputing(); }, 20000);
}

} // namespace

class TestPortfolioAgingWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    void showsTheFiguresAndSortsByAnyColumn()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend, false);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        fillPortfolio(*f.open());
        // The window gets the connection string as well as the context, next to the query it
        // computes.
        PortfolioAgingWindow w(f.context(), f.context().connectionString(), asOfFixture());
        w.show();
        QVERIFY(waitComputed(w));
        QCOMPARE(shownColumn(w, 0), (QStringList{QStringLiteral("(none)"), QStringLiteral("ANN"),
                                                 QStringLiteral("BOB"), QStringLiteral("Total")}));
        QCOMPARE(shownColumn(w, 1), (QStringList{QStringLiteral("1"), QStringLiteral("4"),
                                                 QStringLiteral("4"), QStringLiteral("9")}));
        // ANN is account 101: 30000 + 17950 + 6000 = 53950 cents. BOB is accounts 102 and 103:
        // 1010 + 100020 + 9999 = 111029.
        QCOMPARE(shownColumn(w, 7), (QStringList{QStringLiteral("12.34"), QStringLiteral("539.50"),
                                                 QStringLiteral("1,110.29"), QStringLiteral("1,662.13")}));
        // BOB's share is 110019 / 111029, about 99.1%. All of the no-collector group's 12.34 is
        // over 90 days.
        QCOMPARE(shownColumn(w, 8), (QStringList{QStringLiteral("100.0%"), QStringLiteral("0.0%"),
                                                 QStringLiteral("99.1%"), QStringLiteral("66.9%")}));

        // By the total, largest first: as numbers (as texts "539.50" would
        // come before "1,110.29"), and the total row stays last.
        w.table()->sortByColumn(7, Qt::DescendingOrder);
        QCOMPARE(shownColumn(w, 0), (QStringList{QStringLiteral("BOB"), QStringLiteral("ANN"),
                                                 QStringLiteral("(none)"), QStringLiteral("Total")}));
        w.table()->sortByColumn(7, Qt::AscendingOrder);
        QCOMPARE(shownColumn(w, 0), (QStringList{QStringLiteral("(none)"), QStringLiteral("ANN"),
                                                 QStringLiteral("BOB"), QStringLiteral("Total")}));
        // By share, largest first: 100.0%, 99.1%, 0.0%, with the total row again last.
        w.table()->sortByColumn(8, Qt::DescendingOrder);
        QCOMPARE(shownColumn(w, 0), (QStringList{QStringLiteral("(none)"), QStringLiteral("BOB"),
                                                 QStringLiteral("ANN"), QStringLiteral("Total")}));

        // The chart above the table follows the order shown, each bar the
        // group's buckets.
        const ReportChart &shownChart = w.chartView()->reportChart();
        QCOMPARE(shownChart.categories,
                 (QStringList{QStringLiteral("(none)"), QStringLiteral("BOB"), QStringLiteral("ANN")}));
        QCOMPARE(w.chartView()->chart()->series().size(), 1);

        // The printed report follows the order shown, with the total row.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        const auto report = f.services.lastReport();
        QVERIFY(report);
        QCOMPARE(report->title, QStringLiteral("Portfolio aging as of 2026-03-31 by collector"));
        // The three group rows are printed in the order shown, with BOB second, and the total goes
        // in totalRow instead.
        QCOMPARE(report->rows.size(), 3);
        QCOMPARE(report->rows.at(1).at(0).toString(), QStringLiteral("BOB"));
        QCOMPARE(report->totalRow.at(7).value<Money>(), Money::fromCents(166213));
        // The chart is printed with the table.
        QCOMPARE(report->chart.categories, shownChart.categories);
        // Adding every piece of every series gives the grand total of 166213, so nothing open is
        // left out of the printed chart.
        Money charted;
        for (const ReportChart::Series &series : report->chart.series)
            for (const Money &amount : series.values)
                charted += amount;
        QCOMPARE(charted, Money::fromCents(166213));
        w.close();
        QCOMPARE(visibleTopLevelWindows(), QStringList());
    }

    void accountNumbersSortAsNumbers()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend, false);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        auto c = f.open();
        fillPortfolio(*c);
        // Account 99 is added so a numeric sort puts it before 101, whereas as text "99" would
        // sort after "104".
        addPortfolioAccount(*c, 99, QStringLiteral("ANN"), QStringLiteral("P1"));
        addInvoice(*c, 99, QStringLiteral("X"), portfolioAsOf(), 99);
        PortfolioAgingWindow w(f.context(), f.context().connectionString(), asOfFixture(Grouping::Account));
        QVERIFY(waitComputed(w));
        w.table()->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(shownColumn(w, 0).first(), QStringLiteral("99"));
        w.table()->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(shownColumn(w, 0).first(), QStringLiteral("104"));
    }

    void cancelKeepsTheRowsShownBefore()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend, false);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        fillPortfolio(*f.open());
        PortfolioAgingWindow w(f.context(), f.context().connectionString(), asOfFixture());
        QVERIFY(waitComputed(w));
        const QStringList before = shownColumn(w, 7);
        w.findChild<QComboBox *>(QStringLiteral("cboGroupBy"))->setCurrentIndex(1);
        w.refresh();
        QVERIFY(w.isComputing());
        // A cancel during the computation keeps the earlier rows and grouping and sets a status
        // starting with "Cancelled".
        w.cancel();
        QVERIFY(waitComputed(w));
        QVERIFY2(w.statusText().startsWith(QStringLiteral("Cancelled")), qPrintable(w.statusText()));
        QCOMPARE(shownColumn(w, 7), before);
        QCOMPARE(w.model()->grouping(), Grouping::Collector);
        // The next Show works.
        w.refresh();
        QVERIFY(waitComputed(w));
        QCOMPARE(w.model()->grouping(), Grouping::Account);
        // Four accounts plus the total row.
        QCOMPARE(w.model()->rowCount(), 5);
        QVERIFY(f.services.messages().isEmpty());
    }

    void aFailureIsShownAndTheWindowStays()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend, false);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        // Without the Paid table, the computation fails.
        f.open()->exec(QStringLiteral("DROP TABLE Paid"));
        PortfolioAgingWindow w(f.context(), f.context().connectionString(), asOfFixture());
        QVERIFY(waitComputed(w));
        // The failure shows one message and an empty table, while the window itself stays open
        // with its status text.
        QCOMPARE(f.services.messages().size(), 1);
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.statusText(), QStringLiteral("The aging could not be computed."));
    }

    void drillsDownToAccountsAndToTheAccountScreen()
    {
        TORVALE_BACKEND();
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        fillPortfolio(*f.open());
        QVERIFY(f.loadScreen());
        // The aging waits a second on the clock before its window opens.
        f.clock.setAutoAdvanceMs(100);
        PortfolioAgingCommands *commands = installPortfolioAging(*f.screen);
        // Installing twice returns the same commands object.
        QCOMPARE(installPortfolioAging(*f.screen), commands);
        QList<qlonglong> agedAccounts;
        // Records which account each aging window was opened for, and ends every one as accepted
        // without showing it.
        installAging(*f.screen)->setDialogRunner([&](QDialog &d) {
            agedAccounts << static_cast<AgingWindow &>(d).account();
            return int(QDialog::Accepted);
        });

        // The Supervisor menu's item opens the window as of today.
        const AccountScreenMenus &menus = f.screen->menus();
        QAction *item = menus.mnuSupervisor->findChild<QAction *>(QStringLiteral("mnuPortfolioAging"));
        QVERIFY(item);
        QVERIFY(menus.mnuSupervisor->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("&Portfolio Aging..."));
        QAction *reportItem = nullptr;
        for (QAction *a : menus.mnuReports->actions())
            if (a->objectName() == QLatin1String("mnuReportPortfolioAging"))
                reportItem = a;
        QVERIFY(reportItem);
        QVERIFY(menus.mnuReports->menuAction()->isVisible());
        // Opening from the command uses today on the fake clock. The Reports item then brings the
        // same window forward instead of opening a second one.
        PortfolioAgingWindow *w = commands->showPortfolioAging();
        QCOMPARE(w->shownQuery().asOf, f.clock.today());
        reportItem->trigger();
        QCOMPARE(commands->showPortfolioAging(), w); // one window, brought forward
        QVERIFY(waitComputed(*w));
        // The figures of the fixture's day.
        w->findChild<QDateEdit *>(QStringLiteral("dtpAsOf"))->setDate(portfolioAsOf());
        w->refresh();
        QVERIFY(waitComputed(*w));
        QCOMPARE(shownColumn(*w, 0).at(2), QStringLiteral("BOB"));

        // BOB's row opens his accounts.
        w->openRow(2);
        // The accounts window is a child of the first window, found by type.
        auto *accounts = w->findChild<PortfolioAgingWindow *>();
        QVERIFY(accounts);
        QVERIFY(waitComputed(*accounts));
        QCOMPARE(shownColumn(*accounts, 0),
                 (QStringList{QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("Total")}));
        QCOMPARE(shownColumn(*accounts, 7).last(), QStringLiteral("1,110.29"));
        // The drill-down keeps the parent's as-of day.
        QCOMPARE(accounts->shownQuery().asOf, portfolioAsOf());

        // An account row moves the screen there and opens its aging.
        accounts->openRow(1);
        QCOMPARE(f.screen->session().shownAccountNumber(), std::optional<qlonglong>(103));
        QCOMPARE(agedAccounts, QList<qlonglong>{103});
        // The total row opens nothing.
        accounts->openRow(2);
        QCOMPARE(agedAccounts.size(), 1);

        // Every window opened here is closed, child first, leaving none visible.
        accounts->close();
        w->close();
        f.screen->close();
        QCOMPARE(visibleTopLevelWindows(), QStringList());
    }
};

QTEST_MAIN(TestPortfolioAgingWindow)
#include "tst_portfolioagingwindow.moc"
