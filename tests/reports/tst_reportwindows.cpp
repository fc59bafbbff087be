// The report windows and browsers opened from the account screen, on both
// engines: the Reports menu through the collector chooser, the balance and
// debtor reports and their print, the last-worked list following the
// account on screen, the payments window (newest first, total, reading
// again when it becomes active, its failure messages), the placed-accounts
// window and Command1, the adjustments window's grid following the current
// row, and the account print.
#include "../accounts/AccountFixture.h"
#include "support/DialogScript.h"
#include "support/StrayWindows.h"

#include "accounts/AddAccountDialog.h"
#include "accounts/DialogResults.h"
#include "core/db/RecordSet.h"
#include "core/db/Schema.h"
#include "core/values/Money.h"
#include "reports/ReportCommands.h"
#include "reports/ReportWindows.h"
#include "ui/ReportRenderer.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace torvale;
using ReportStore::CollectorReport;

// Drives the report commands that installReports adds to an AccountScreen, once for each backend
// row, against data that fillReports and writeRegister write before the screen loads. Each test
// installs the commands and replaces the modal run of dialogs with a DialogScript that acts on
// each window by its object name. It then checks grids, total labels and the ReportDocument handed
// to the fake desktop services. Data must be written before loadScreen, and the commands installed
// before any item is triggered. Every window opened must be closed, since cleanup fails on any
// visible top-level window; the metatype declaration lets QFETCH carry a CollectorReport.
Q_DECLARE_METATYPE(ReportStore::CollectorReport)

namespace {

// Turns a decimal text into the Money variant the tables store, so every backend gets the same
// exact amount rather than a double; a null pointer gives a null QVariant, which writes NULL.
QVariant amount(const char *text)
{
    return text ? Money::parse(QString::fromLatin1(text)).value().toVariant() : QVariant();
}

// Collectors TRV and MBH; CONTACT1 rows of both, one of TRV with nothing
// placed, one of MBH delivered as "mbh"; payments of account 10; adjustments of accounts 10 and 20.
void fillReports(Connection &c)
{
    // ZZZ gets no CONTACT1 row, so it is the collector whose reports come out empty.
    for (const char *id : {"MBH", "TRV", "ZZZ"})
        c.exec(QStringLiteral("INSERT INTO Collectors (COLID, CollectorName) VALUES (?, ?)"),
               {QString::fromLatin1(id), QString::fromLatin1(id)});
    // One CONTACT1 row: current is the placed amount and balx the balance, both as decimal texts
    // passed through amount().
    struct Contact
    {
        int outid;
        const char *colid;
        const char *current;
        const char *balx;
    };
    // TRV has 10, 20 and 30, with 20 placed at zero; MBH has 40 and, in small letters, 50.
    // Balances sum to 90.50 + 40.00 + 250.25 = 380.75 for TRV and 0.05 + 1.00 = 1.05 for MBH.
    const Contact contacts[] = {{10, "TRV", "100.00", "90.50"},
                                {20, "TRV", "0", "40.00"},
                                {30, "TRV", "250.25", "250.25"},
                                {40, "MBH", "70.00", "0.05"},
                                {50, "mbh", "5.00", "1.00"}};
    // The column named current is quoted through the dialect's ident, since each engine quotes
    // identifiers its own way.
    for (const Contact &r : contacts)
        c.exec(QStringLiteral("INSERT INTO CONTACT1 (outid, comtype, %1, balx, colid, Start, Com, Status) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                   .arg(c.dialect().ident(QStringLiteral("current"))),
               {r.outid, QStringLiteral("Customer %1").arg(r.outid), amount(r.current), amount(r.balx),
                QString::fromLatin1(r.colid), QDate(2026, 1, 2), QStringLiteral("Cargo"),
                QStringLiteral("AD")});
    const QString paid = QStringLiteral("INSERT INTO Paid (Account, AccountName, ItemNumber, "
                                        "CustomerPaymentAmount, CashDate) VALUES (?, ?, ?, ?, ?)");
    // The three payments of account 10 are inserted out of date order (Feb, Apr, Mar) so that
    // newest first is something the window must do, not insertion order.
    c.exec(paid, {10, QStringLiteral("Alpha"), QStringLiteral("A1"), amount("10.10"), QDate(2026, 2, 1)});
    c.exec(paid, {10, QStringLiteral("Alpha"), QStringLiteral("A2"), amount("0.20"), QDate(2026, 4, 1)});
    c.exec(paid, {10, QStringLiteral("Alpha"), QStringLiteral("A3"), amount("5.00"), QDate(2026, 3, 1)});
    const QString adjustment = QStringLiteral("INSERT INTO AdjustmentTable (ItemSerialNumber, AccountNumber, "
                                              "InvoiceNumber, CustomerName) VALUES (?, ?, ?, ?)");
    // Serials and invoices are inserted out of invoice order, and the two accounts alternate, so
    // the adjustments test can tell invoice order from serial or insertion order.
    c.exec(adjustment, {501, 10, QStringLiteral("I-3"), QStringLiteral("Alpha")});
    c.exec(adjustment, {502, 20, QStringLiteral("I-1"), QStringLiteral("Bravo")});
    c.exec(adjustment, {503, 10, QStringLiteral("I-2"), QStringLiteral("Alpha")});
    c.exec(adjustment, {504, 20, QStringLiteral("I-4"), QStringLiteral("Bravo")});
}

// The placement register in the data folder, named by torvale.ini.
void writeRegister(AccountFixture &f)
{
    // CRLF line ends, unlike the LF file of placedAccountsWithoutRegister, so both line-end styles
    // of the ini get read.
    f.writeFile(QStringLiteral("torvale.ini"), "[Placements]\r\nRegister=Placed.db\r\n");
    // The register is resolved the same way the placed-accounts window resolves it, by name
    // relative to the fixture's data folder, and created empty before the schema is laid down.
    const auto reg = Connection::open(
        ReportSources::placementRegister(QStringLiteral("Placed.db"), QString(), f.folder()).connectionString,
        Connection::OpenMode::Create);
    Schema::initPlacementRegister(*reg);
    const QString insert = QStringLiteral("INSERT INTO PlacedAccounts (PlacedDate, ClientName, ClientEmail, "
                                          "Address1, Address2, City, State, ZipCode, AmountDue) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Dates run June, January, March in insertion order; the window must show them January, March,
    // June.
    reg->exec(insert, {QDate(2026, 6, 1), QStringLiteral("Latest Co"), QStringLiteral("late@example.com"),
                       QStringLiteral("5 Late St"), QVariant(), QStringLiteral("Miami"), QStringLiteral("FL"),
                       QStringLiteral("33101"), amount("10.00")});
    reg->exec(insert, {QDate(2026, 1, 15), QStringLiteral("Earliest Co"), QStringLiteral("first@example.com"),
                       QStringLiteral("9 First Ave"), QStringLiteral("Suite 4"), QStringLiteral("Dallas"),
                       QStringLiteral("TX"), QStringLiteral("75201"), amount("1234.50")});
    // Middle Co leaves every optional column NULL, so the grid has to show a row of nulls without
    // failing.
    reg->exec(insert, {QDate(2026, 3, 1), QStringLiteral("Middle Co"), QVariant(), QVariant(), QVariant(),
                       QVariant(), QVariant(), QVariant(), amount("3.00")});
}

// Reads the display text of one column, row by row, in the order the view's model gives, which
// after a header click is the sorted order.
QStringList gridColumn(const QTableView *grid, int column)
{
    QStringList values;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        values << grid->model()->index(r, column).data().toString();
    return values;
}

// Looks an item up by object name in the Reports menu; returns nullptr when no such item exists.
QAction *reportItem(AccountScreen &screen, const char *name)
{
    for (QAction *a : screen.menus().mnuReports->actions()) {
        if (a->objectName() == QLatin1String(name))
            return a;
    }
    return nullptr;
}

// Walks from the first record with at most 10 Next moves until the wanted account is on screen; if
// it never appears the screen stays wherever the walk ended, so callers check shownAccount
// themselves where it matters.
void showAccount(AccountScreen &screen, const QString &account)
{
    screen.moveList(ListMove::First);
    for (int guard = 0; guard < 10 && screen.shownAccount() != account; ++guard)
        screen.moveList(ListMove::Next);
}

} // namespace

// Skips the current test with the reason the backend gave when that engine cannot be reached; the
// braces keep why_ local to each use.
#define SKIP_UNAVAILABLE(backend)                                                                            \
    {                                                                                                        \
        QString why_;                                                                                        \
        if (!TestDatabase::available(backend, &why_))                                                        \
            QSKIP(qPrintable(why_));                                                                         \
    }

class TestReportWindows : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs once per backend row added here and reads the row through QFETCH_GLOBAL.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    // Fixes the default locale so number and date texts compared below do not depend on the
    // machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup();

    void installerOffersTheCommands();
    void collectorReports_data();
    void collectorReports();
    void chooserClosedOpensNoReport();
    void lastWorkedFollowsTheAccountOnScreen();
    void paymentsNewestFirstWithTotal();
    void paymentsReadAgainWhenActive();
    void paymentsSortByAClickOnATitle_data();
    void paymentsSortByAClickOnATitle();
    void paymentsFailureShowsNumberThenText();
    void placedAccountsCommand1CopiesTheEarliest();
    void placedAccountsWithoutRegister();
    void adjustmentsGridFollowsTheCurrentRow();
    void accountPrintHandsThePictureOver();
    void pictureReportPrintsThePicture();
};

// Runs after every test function and row: any window still visible fails the test, with the open
// windows named in the message.
void TestReportWindows::cleanup()
{
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

void TestReportWindows::installerOffersTheCommands()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &screen = *f.screen;
    // Before installation the Reports menu is hidden and the payments button is disabled, so the
    // checks after installReports show what installation turns on.
    QVERIFY(!screen.menus().mnuReports->menuAction()->isVisible());
    QVERIFY(!screen.form().cmdPayments->isEnabled());

    ReportCommands *commands = installReports(screen);
    // A second install returns the same commands object rather than adding a new one.
    QCOMPARE(installReports(screen), commands);
    QVERIFY(screen.menus().mnuReports->menuAction()->isVisible());
    for (const char *name : {"mnuBalanceReport", "mnuDebtorReport", "mnuLastWorked"}) {
        QAction *item = reportItem(screen, name);
        QVERIFY2(item && item->isEnabled(), name);
    }
    QVERIFY(screen.form().cmdPayments->isEnabled());
    QVERIFY(screen.menus().mnuPrint->isEnabled());
    QVERIFY(screen.menus().mnuSupervisor->actions().contains(commands->placedAccountsItem()));
    QVERIFY(screen.menus().mnuBookKeeper->actions().contains(commands->adjustmentsItem()));
    QCOMPARE(commands->placedAccountsItem()->text(), QStringLiteral("&Placed Accounts"));
    QCOMPARE(commands->adjustmentsItem()->text(), QStringLiteral("A&djustments"));
    // Installed once: one Placed Accounts item.
    int placed = 0;
    // Counts by text, so a duplicate item added by the second installReports call would show here
    // as 2.
    for (QAction *a : screen.menus().mnuSupervisor->actions())
        placed += a->text() == QLatin1String("&Placed Accounts");
    QCOMPARE(placed, 1);
}

void TestReportWindows::collectorReports_data()
{
    QTest::addColumn<CollectorReport>("kind");
    QTest::addColumn<QString>("collector");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("accounts");
    QTest::addColumn<QString>("total");

    // TRV's balance report leaves out account 20, placed at zero, and totals balx: 90.50 + 250.25
    // = 340.75.
    QTest::newRow("balance") << CollectorReport::Balance << "TRV"
                             << "frmBalanceReport"
                             << "BALANCE REPORT" << QStringList{"10", "30"} << "340.75";
    // The debtor report keeps account 20, so its total is 90.50 + 40.00 + 250.25 = 380.75.
    QTest::newRow("debtor lists the zero placement")
        << CollectorReport::Debtor << "TRV"
        << "frmDebtorReport"
        << "HV DEBTOR REPORT" << QStringList{"10", "20", "30"} << "380.75";
    // Account 50 was stored with collector "mbh", yet MBH's report lists it: 0.05 + 1.00 = 1.05.
    QTest::newRow("balance counts the collector in small letters")
        << CollectorReport::Balance << "MBH"
        << "frmBalanceReport"
        << "BALANCE REPORT" << QStringList{"40", "50"} << "1.05";
    // With no rows the total label keeps its bare caption "Total:".
    QTest::newRow("a collector without accounts") << CollectorReport::Balance << "ZZZ"
                                                  << "frmBalanceReport"
                                                  << "BALANCE REPORT" << QStringList{} << "Total:";
}

void TestReportWindows::collectorReports()
{
    QFETCH(CollectorReport, kind);
    QFETCH(QString, collector);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QStringList, accounts);
    QFETCH(QString, total);
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    fillReports(*f.open());
    QVERIFY(f.loadScreen());
    ReportCommands *commands = installReports(*f.screen);

    DialogScript script;
    // The chooser shows the report's name through the screen's dialog results; picking a collector
    // and pressing Show Report moves on to the report window.
    script.then(QStringLiteral("frmChooseCollector"), [&](QDialog &d) {
        auto *button = d.findChild<QPushButton *>(QStringLiteral("cmdDoFilter"));
        QCOMPARE(button->text(), QStringLiteral("Show Report"));
        QCOMPARE(f.screen->dialogResults().value(0), kind == CollectorReport::Balance
                                                         ? QStringLiteral("Balance Report")
                                                         : QStringLiteral("Debtor Report"));
        auto *box = d.findChild<QComboBox *>(QStringLiteral("cboSelectOne"));
        QCOMPARE(box->itemText(0), QStringLiteral("Select One"));
        box->setCurrentIndex(box->findText(collector));
        // Index 0 is the "Select One" prompt, so a found collector must sit above it; findText
        // gives -1 when the name is missing.
        QVERIFY(box->currentIndex() > 0);
        button->click();
    });
    script.then(window, [&](QDialog &d) {
        QCOMPARE(d.windowTitle(), caption);
        auto *grid = d.findChild<QTableView *>(QStringLiteral("grdDataGrid"));
        // Column 2 holds the account; the list is sorted here because only which accounts are
        // shown is checked, not their order.
        QStringList shown = gridColumn(grid, 2);
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, accounts);
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblTotals"))->text(), total);

        // P&rint hands the rows, the collector and landscape to the report facility.
        f.services.clear();
        auto *report = qobject_cast<ReportListWindow *>(&d);
        QVERIFY(report);
        report->printAction()->trigger();
        // Print goes to preview, not straight to the printer, and exactly once.
        QCOMPARE(f.services.count(FakeDesktopServices::Kind::Preview), 1);
        const ReportDocument doc = *f.services.lastReport();
        QVERIFY(doc.landscape);
        QCOMPARE(doc.labels.value(QStringLiteral("lblColID")), collector);
        QCOMPARE(doc.rows.size(), accounts.size());
        // Column 5 is the balance, marked as an amount column so the renderer can treat it as
        // money.
        QCOMPARE(doc.columnTitles.value(5), QStringLiteral("Balance"));
        QVERIFY(doc.amountColumns.contains(5));
        // An empty report prints no total row at all; otherwise the total row's first cell says
        // Total and column 5 matches the label text.
        if (accounts.isEmpty()) {
            QVERIFY(doc.totalRow.isEmpty());
        } else {
            QCOMPARE(doc.totalRow.value(0).toString(), QStringLiteral("Total"));
            QCOMPARE(Money::fromValue(doc.totalRow.value(5))->toPlainString(), total);
        }
        d.findChild<QPushButton *>(QStringLiteral("cmdBack"))->click();
    });
    // Dialogs the commands open run through the script instead of a real modal loop, so triggering
    // the item returns only after the script has handled each window.
    commands->setDialogRunner([&](QDialog &d) { return script.run(d); });
    reportItem(*f.screen, kind == CollectorReport::Balance ? "mnuBalanceReport" : "mnuDebtorReport")
        ->trigger();
    QVERIFY(script.finished());
    // Exactly the chooser and then the report opened, in that order.
    QCOMPARE(script.opened(), (QStringList{QStringLiteral("frmChooseCollector"), window}));
    QCOMPARE(f.services.messages(), QStringList());
}

void TestReportWindows::chooserClosedOpensNoReport()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    fillReports(*f.open());
    QVERIFY(f.loadScreen());
    ReportCommands *commands = installReports(*f.screen);
    // Both ways out of the chooser are tried: closing it, and pressing Show Report while "Select
    // One" is still chosen; neither may open a report.
    for (const bool confirmSelectOne : {false, true}) {
        DialogScript script;
        script.then(QStringLiteral("frmChooseCollector"), [&](QDialog &d) {
            if (confirmSelectOne)
                d.findChild<QPushButton *>(QStringLiteral("cmdDoFilter"))->click();
            else
                d.reject();
        });
        commands->setDialogRunner([&](QDialog &d) { return script.run(d); });
        commands->collectorReport(CollectorReport::Debtor);
        QCOMPARE(script.opened(), QStringList{QStringLiteral("frmChooseCollector")});
    }
}

void TestReportWindows::lastWorkedFollowsTheAccountOnScreen()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    const auto c = f.open();
    fillReports(*c);
    // Account 40 is given collector MBH so that showing it switches the list to MBH's accounts.
    c->exec(QStringLiteral("UPDATE account SET collector = ? WHERE account = ?"),
            {QStringLiteral("MBH"), 40});
    QVERIFY(f.loadScreen());
    ReportCommands *commands = installReports(*f.screen);

    struct Case
    {
        QString account;
        QStringList accounts;
        QString total;
    };
    // The total sums the placed amount (current), not the balance: 100.00 + 250.25 = 350.25 for
    // the first case and 70.00 + 5.00 = 75 for MBH, with trailing zeros dropped.
    const Case cases[] = {{QStringLiteral("10"), {"10", "30"}, QStringLiteral("350.25")},
                          {QStringLiteral("40"), {"40", "50"}, QStringLiteral("75")}};
    for (const Case &k : cases) {
        showAccount(*f.screen, k.account);
        QCOMPARE(f.screen->shownAccount(), k.account);
        DialogScript script;
        script.then(QStringLiteral("frmLastWorked"), [&](QDialog &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Last Worked"));
            auto *grid = d.findChild<QTableView *>(QStringLiteral("grdDataGrid"));
            // In this window column 2 is the placed amount and column 4 the account, unlike the
            // collector reports.
            QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Placed Amnt"));
            QStringList shown = gridColumn(grid, 4);
            std::sort(shown.begin(), shown.end());
            QCOMPARE(shown, k.accounts);
            QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblTotals"))->text(), k.total);
            f.services.clear();
            qobject_cast<ReportListWindow *>(&d)->print();
            const ReportDocument doc = *f.services.lastReport();
            QVERIFY(doc.landscape);
            // Unlike the collector reports, the printed Last Worked list carries no collector
            // label.
            QVERIFY(!doc.labels.contains(QStringLiteral("lblColID")));
            QCOMPARE(doc.rows.size(), k.accounts.size());
            // Escape goes back.
            QTest::keyClick(grid, Qt::Key_Escape);
        });
        commands->setDialogRunner([&](QDialog &d) { return script.run(d); });
        reportItem(*f.screen, "mnuLastWorked")->trigger();
        QVERIFY(script.finished());
    }
}

void TestReportWindows::paymentsNewestFirstWithTotal()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    fillReports(*f.open());
    QVERIFY(f.loadScreen());
    ReportCommands *commands = installReports(*f.screen);

    struct Case
    {
        QString account;
        QStringList items;
        QString total;
    };
    // Account 10: 0.20 + 5.00 + 10.10 = 15.30, shown as 15.3; account 20 has no payments, so the
    // label keeps "Total:".
    const Case cases[] = {{QStringLiteral("10"), {"A2", "A3", "A1"}, QStringLiteral("15.3")},
                          {QStringLiteral("20"), {}, QStringLiteral("Total:")}};
    for (const Case &k : cases) {
        showAccount(*f.screen, k.account);
        DialogScript script;
        script.then(QStringLiteral("frmShowPaid"), [&](QDialog &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Paid"));
            // The window's search label shows the account that was on screen when the button was
            // clicked.
            QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblPaidSearch"))->text(), k.account);
            auto *paid = qobject_cast<PaymentListWindow *>(&d);
            // The rows come from the window's own activation, as on a desktop.
            d.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            // QTRY waits for the activation event to arrive and cause exactly one read.
            QTRY_COMPARE(paid->loads(), 1);
            auto *grid = d.findChild<QTableView *>(QStringLiteral("grdDataGrid"));
            QCOMPARE(gridColumn(grid, 2), k.items);
            QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblTotals"))->text(), k.total);
            f.services.clear();
            paid->printAction()->trigger();
            const ReportDocument doc = *f.services.lastReport();
            QCOMPARE(doc.labels.value(QStringLiteral("lblAcc")), k.account);
            QVERIFY(doc.landscape);
            QCOMPARE(doc.rows.size(), k.items.size());
            d.findChild<QPushButton *>(QStringLiteral("cmdBack"))->click();
        });
        commands->setDialogRunner([&](QDialog &d) { return script.run(d); });
        f.screen->form().cmdPayments->click();
        QVERIFY(script.finished());
        QCOMPARE(f.services.messages(), QStringList());
    }
}

void TestReportWindows::paymentsSortByAClickOnATitle_data()
{
    // Account 10 pays A1 10.10 on 2026-02-01, A2 0.20 on 2026-04-01 and A3
    // 5.00 on 2026-03-01; the list opens newest first (A2, A3, A1).
    QTest::addColumn<QString>("title");
    // Each click on the same title moves the sort one step; the rows give the order after that
    // many clicks.
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("items");
    // As texts "0.20" < "10.10" < "5.00" would put A1 second.
    QTest::newRow("amount, smallest first")
        << QStringLiteral("CustomerPaymentAmount") << 1 << QStringList{"A2", "A3", "A1"};
    // 10.10, 5.00, 0.20 gives A1, A3, A2.
    QTest::newRow("amount, largest first")
        << QStringLiteral("CustomerPaymentAmount") << 2 << QStringList{"A1", "A3", "A2"};
    // February, March, April gives A1, A3, A2; the second click reverses this to April first.
    QTest::newRow("cash date, oldest first")
        << QStringLiteral("CashDate") << 1 << QStringList{"A1", "A3", "A2"};
    QTest::newRow("cash date, newest first")
        << QStringLiteral("CashDate") << 2 << QStringList{"A2", "A3", "A1"};
    QTest::newRow("item, descending") << QStringLiteral("ItemNumber") << 2 << QStringList{"A3", "A2", "A1"};
    QTest::newRow("a third click restores the list's order")
        << QStringLiteral("CustomerPaymentAmount") << 3 << QStringList{"A2", "A3", "A1"};
}

void TestReportWindows::paymentsSortByAClickOnATitle()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    QFETCH(QString, title);
    QFETCH(int, clicks);
    QFETCH(QStringList, items);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    fillReports(*f.open());
    QVERIFY(f.loadScreen());
    ReportCommands *commands = installReports(*f.screen);
    showAccount(*f.screen, QStringLiteral("10"));
    DialogScript script;
    script.then(QStringLiteral("frmShowPaid"), [&](QDialog &d) {
        auto *paid = qobject_cast<PaymentListWindow *>(&d);
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTRY_COMPARE(paid->loads(), 1);
        auto *grid = d.findChild<QTableView *>(QStringLiteral("grdDataGrid"));
        QHeaderView *header = grid->horizontalHeader();
        int column = -1;
        // Finds the column by its header text; if two titles matched, the last would win.
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
                column = c;
        }
        QVERIFY(column >= 0);
        // Clicks the centre of the section as laid out in the header's viewport, not a fixed
        // offset, so column widths do not matter.
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
        QCOMPARE(gridColumn(grid, 2), items);

        // The keys walk the list as shown: Home to its first row, Down to the next.
        QTest::keyClick(grid, Qt::Key_Home);
        // The window's record set moves with the grid, so its current ItemNumber must match the
        // row at the grid's cursor in the sorted order.
        QCOMPARE(paid->recordSet().value(QStringLiteral("ItemNumber")).toString(), items.at(0));
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(paid->recordSet().value(QStringLiteral("ItemNumber")).toString(), items.at(1));
        QCOMPARE(grid->currentIndex().row(), 1);
        QTest::keyClick(grid, Qt::Key_End);
        QCOMPARE(paid->recordSet().value(QStringLiteral("ItemNumber")).toString(), items.at(2));
        QCOMPARE(f.services.beeps(), 0);
        // Down on the last row beeps once and leaves the current record where it was.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(f.services.beeps(), 1);
        QCOMPARE(paid->recordSet().value(QStringLiteral("ItemNumber")).toString(), items.at(2));

        // The report prints the rows as shown, the total unchanged.
        paid->printAction()->trigger();
        const ReportDocument doc = *f.services.lastReport();
        QStringList printed;
        // The item column is found by title in the printed document, since its position there need
        // not match the grid.
        const int itemColumn = int(doc.columnTitles.indexOf(QStringLiteral("ItemNumber")));
        for (const QVariantList &row : doc.rows)
            printed << row.at(itemColumn).toString();
        QCOMPARE(printed, items);
        // Sorting leaves the total at 15.3, whatever the row order.
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblTotals"))->text(), QStringLiteral("15.3"));
        d.findChild<QPushButton *>(QStringLiteral("cmdBack"))->click();
    });
    commands->setDialogRunner([&](QDialog &d) { return script.run(d); });
    f.screen->form().cmdPayments->click();
    QVERIFY(script.finished());
    QCOMPARE(f.services.messages(), QStringList());
}

void TestReportWindows::paymentsReadAgainWhenActive()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    const auto c = f.open();
    fillReports(*c);
    // Built directly, without a screen or DialogScript, so the test sends the activation itself
    // and the window is never shown.
    PaymentListWindow window(f.context());
    window.setAccount(QStringLiteral("10"));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    const int first = window.loads();
    // At least one read, since the first activation may not be the only one that reached the
    // window.
    QVERIFY(first >= 1);
    QCOMPARE(window.totalLabel()->text(), QStringLiteral("15.3"));

    // A payment written elsewhere shows when the window is active again.
    c->exec(QStringLiteral("INSERT INTO Paid (Account, ItemNumber, CustomerPaymentAmount, CashDate) "
                           "VALUES (?, ?, ?, ?)"),
            {10, QStringLiteral("A4"), amount("0.01"), QDate(2026, 9, 9)});
    // Writing the row alone changes nothing on screen; only the next activation reads again.
    QCOMPARE(window.totalLabel()->text(), QStringLiteral("15.3"));
    QApplication::sendEvent(&window, &activate);
    QCOMPARE(window.loads(), first + 1);
    // 15.30 + 0.01 = 15.31, and the new payment, dated September, becomes the first row.
    QCOMPARE(window.totalLabel()->text(), QStringLiteral("15.31"));
    QCOMPARE(window.recordSet().valueAt(0, 2).toString(), QStringLiteral("A4"));
    QCOMPARE(f.services.messages(), QStringList());
}

void TestReportWindows::paymentsFailureShowsNumberThenText()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // With the Paid table gone, every read of payments fails on the database.
    f.open()->exec(QStringLiteral("DROP TABLE Paid"));
    PaymentListWindow window(f.context());
    window.setAccount(QStringLiteral("10"));
    QVERIFY(!window.load());
    const QStringList messages = f.services.messages();
    // The failure is told as two messages: the first parses as a number, the second is non-empty
    // text.
    QCOMPARE(messages.size(), 2);
    bool numeric = false;
    messages.at(0).toInt(&numeric);
    QVERIFY2(numeric, qPrintable(messages.at(0)));
    QVERIFY(!messages.at(1).isEmpty());
    QCOMPARE(window.totalLabel()->text(), QStringLiteral("Total:"));

    // The activation that follows the failure's message box reads nothing again.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    // The count stays at 2: the activation after the failure does not read again and add two more
    // messages.
    QCOMPARE(f.services.messages().size(), 2);
}

void TestReportWindows::placedAccountsCommand1CopiesTheEarliest()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    writeRegister(f);
    QVERIFY(f.loadScreen());
    ReportCommands *commands = installReports(*f.screen);
    QPointer<PlacedAccountsWindow> window = commands->placedAccounts();
    QVERIFY(window);
    // The window title is the register table's name, and the window is shown without being modal.
    QCOMPARE(window->windowTitle(), QStringLiteral("PlacedAccounts"));
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    // Asking again returns the same window while it is open.
    QCOMPARE(commands->placedAccounts(), window.data()); // one window
    auto *grid = window->findChild<QTableView *>(QStringLiteral("grdDataGrid"));
    QCOMPARE(grid->model()->columnCount(), 49);
    // Rows come ordered by PlacedDate: January, March, June, whatever the insertion order.
    QCOMPARE(gridColumn(grid, 1), (QStringList{"Earliest Co", "Middle Co", "Latest Co"}));
    QCOMPARE(window->command1()->text(), QStringLiteral("Command1"));
    QVERIFY(!window->command1()->toolTip().isEmpty());

    // The last row is current; Command1 still copies the earliest placement.
    window->moveLast();
    // Positions count from 1, so 3 is the last of the three rows.
    QCOMPARE(window->recordSet().absolutePosition(), 3);
    QPointer<AddAccountDialog> add;
    // The new-account dialog is caught through the signal, since Command1 opens it without
    // returning it.
    connect(window, &PlacedAccountsWindow::addAccountOpened, this, [&](AddAccountDialog *w) { add = w; });
    window->command1()->click();
    QVERIFY(add);
    QVERIFY(add->isVisible());
    QVERIFY(!add->isModal());
    // Field index and expected text: the client name goes into fields 1 and 9, the email into 8,
    // and 1234.50 shows as 1234.5.
    const QList<QPair<int, QString>> expected{
        {1, "Earliest Co"}, {2, "9 First Ave"}, {3, "Suite 4"},           {4, "Dallas"}, {5, "TX"},
        {6, "75201"},       {9, "Earliest Co"}, {8, "first@example.com"}, {13, "1234.5"}};
    for (const auto &[index, text] : expected)
        QCOMPARE(add->txtFields(index)->text(), text);
    add->close();
    window->close();
    // QTRY waits until the closed window has been deleted, which clears the QPointer.
    QTRY_VERIFY(!window);
    QCOMPARE(f.services.messages(), QStringList());
}

void TestReportWindows::placedAccountsWithoutRegister()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // LF line ends and a relative path that does not exist under the data folder.
    f.writeFile(QStringLiteral("torvale.ini"), "[Placements]\nRegister=missing/Nowhere.db\n");
    QVERIFY(f.loadScreen());
    ReportCommands *commands = installReports(*f.screen);
    QPointer<PlacedAccountsWindow> window = commands->placedAccounts();
    const QStringList messages = f.services.messages();
    QCOMPARE(messages.size(), 1);
    // The one message names the full path, resolved against the data folder and written with the
    // platform's separators.
    QVERIFY2(
        messages.at(0).contains(QDir::toNativeSeparators(QDir(f.folder()).filePath("missing/Nowhere.db"))),
        qPrintable(messages.at(0)));
    // The window stays and is usable: Command1 on nothing shows one failure, no new-account window.
    QVERIFY(window && window->isVisible());
    // copyEarliestPlacement returns false when there is nothing to copy and adds exactly one
    // message.
    QVERIFY(!window->copyEarliestPlacement());
    QCOMPARE(f.services.messages().size(), 2);
    window->close();
    QTRY_VERIFY(!window);
}

void TestReportWindows::adjustmentsGridFollowsTheCurrentRow()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    const auto c = f.open();
    fillReports(*c);
    QVERIFY(f.loadScreen());
    ReportCommands *commands = installReports(*f.screen);
    QPointer<AdjustmentsWindow> window = commands->adjustments();
    QVERIFY(window && window->isVisible() && !window->isModal());
    QCOMPARE(window->windowTitle(), QStringLiteral("AdjustmentTable"));
    // txtFields_0 shows the serial number of the current adjustment.
    auto *serial = window->findChild<QLineEdit *>(QStringLiteral("txtFields_0"));
    QVERIFY(serial);

    // Parent rows in invoice order: I-1 (20), I-2 (10), I-3 (10), I-4 (20).
    struct Step
    {
        QString serial;
        QStringList grid; // serial numbers, invoice order
    };
    // Record order follows invoice number (I-1 to I-4, serials 502, 503, 501, 504), and the grid
    // lists the current record's account's adjustments in invoice order: 502 and 504 for account
    // 20, 503 and 501 for account 10.
    const Step steps[] = {
        {"502", {"502", "504"}}, {"503", {"503", "501"}}, {"501", {"503", "501"}}, {"504", {"502", "504"}}};
    window->moveFirst();
    for (const Step &s : steps) {
        QCOMPARE(serial->text(), s.serial);
        QCOMPARE(gridColumn(window->accountGrid(), 0), s.grid);
        QVERIFY(s.grid.contains(serial->text())); // the current adjustment is always there
        window->moveNext();
    }
    // Four moveNext calls from the first record leave it on record 4, so the last call does not go
    // past the end.
    QCOMPARE(window->statusText(), QStringLiteral("Record: 4"));

    // Refresh reads both again.
    c->exec(QStringLiteral("INSERT INTO AdjustmentTable (ItemSerialNumber, AccountNumber, InvoiceNumber) "
                           "VALUES (?, ?, ?)"),
            {505, 20, QStringLiteral("I-5")});
    // The new row of account 20 is not in the grid until refresh reads both the records and the
    // grid again.
    QCOMPARE(gridColumn(window->accountGrid(), 0), (QStringList{"502", "504"}));
    window->refresh();
    // Refresh reads the records again, so the count goes from 4 to 5.
    QCOMPARE(window->recordSet().recordCount(), 5);
    const QString shown = serial->text();
    // After refresh the grid still matches whichever record is current.
    QVERIFY(gridColumn(window->accountGrid(), 0).contains(shown));
    window->moveLast();
    QCOMPARE(serial->text(), QStringLiteral("505"));
    // I-5 sorts last, so moveLast reaches 505, and account 20's grid grows to three serials.
    QCOMPARE(gridColumn(window->accountGrid(), 0), (QStringList{"502", "504", "505"}));
    window->close();
    QTRY_VERIFY(!window);
    QCOMPARE(f.services.messages(), QStringList());
}

void TestReportWindows::accountPrintHandsThePictureOver()
{
    QFETCH_GLOBAL(QString, backend);
    SKIP_UNAVAILABLE(backend);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    installReports(*f.screen);

    // Print on the account screen goes straight to the printer, not to preview.
    f.screen->menus().mnuPrint->trigger();
    QCOMPARE(f.services.count(FakeDesktopServices::Kind::Print), 1);
    const ReportDocument doc = *f.services.lastReport();
    QVERIFY(doc.landscape);
    QCOMPARE(doc.labels.value(QStringLiteral("lblAcc")), f.screen->shownAccount());
    QImage picture;
    QVERIFY(picture.loadFromData(doc.picture));
    // The document carries the screen's picture as encoded image data whose size equals a grab of
    // the screen.
    QCOMPARE(picture.size(), f.screen->grab().size());
    QCOMPARE(f.services.messages(), QStringList()); // printed: nothing else

    // No printer: the PDF's place is told; a failure is shown.
    f.services.setPrintSavedAs(QDir(f.folder()).filePath(QStringLiteral("Account Screen.pdf")));
    f.screen->menus().mnuPrint->trigger();
    QCOMPARE(f.services.messages().size(), 1);
    QVERIFY(f.services.messages().at(0).contains(QLatin1String("Account Screen.pdf")));
    f.services.setPrintSavedAs(QString());
    // A failure text from the report facility is shown as the only message, word for word.
    f.services.setReportResult(QStringLiteral("The printer is out of paper."));
    f.services.clear();
    f.screen->menus().mnuPrint->trigger();
    QCOMPARE(f.services.messages(), QStringList{QStringLiteral("The printer is out of paper.")});
}

void TestReportWindows::pictureReportPrintsThePicture()
{
    QFETCH_GLOBAL(QString, backend);
    // Runs once, on the sqlite row only, because it uses no database.
    if (backend != QLatin1String("sqlite"))
        QSKIP("No database involved");
    QWidget red;
    red.resize(400, 200);
    red.setAutoFillBackground(true);
    QPalette pal = red.palette();
    pal.setColor(QPalette::Window, Qt::red);
    red.setPalette(pal);
    // Builds the picture report of a plain red widget, with a fixed print time so the page has the
    // same header each run.
    const ReportDocument doc =
        windowPictureReport(&red, QStringLiteral("10"), QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    const ReportRenderer renderer(doc, doc.printedAt);
    // Page 1, in landscape, at 72 dots per inch; page 2 comes back null because the report has
    // only one page.
    const QImage page = renderer.pageImage(1, true, 72);
    QVERIFY(!page.isNull());
    QVERIFY(renderer.pageImage(2, true, 72).isNull()); // one page
    // The middle of the sheet is the picture.
    QCOMPARE(QColor(page.pixel(page.width() / 2, page.height() / 2)), QColor(Qt::red));
    // A report without a picture prints no red there.
    ReportDocument rows = doc;
    // Same document without the picture, so the check below shows the red came from the picture
    // itself.
    rows.picture.clear();
    const QImage plain = ReportRenderer(rows, doc.printedAt).pageImage(1, true, 72);
    QVERIFY(QColor(plain.pixel(plain.width() / 2, plain.height() / 2)) != QColor(Qt::red));
}

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
