// Filters, orders and collector assignment on the account screen: which
// list each choice puts in place, its name in status panel 2, the fallbacks
// to all accounts, the paths that must change nothing, and the failures that
// must leave the list or the account as they were.
#include "AccountFixture.h"
#include "support/DialogScript.h"
#include "support/StrayWindows.h"

#include "accounts/DialogResults.h"
#include "accounts/FilterCommands.h"
#include "accounts/FiltersDialog.h"
#include "accounts/RiskSummaryPanel.h"
#include "accounts/TimeZones.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>

using namespace torvale;

// Registers the order kind so failedOrderKeepsTheList_data can use it as a QTest column type.
Q_DECLARE_METATYPE(torvale::AccountListQuery::Kind)

namespace {

// Six accounts in number order; three collectors.
void fill(Connection &c)
{
    struct Row
    {
        int account;
        const char *company;
        const char *state;
        const char *collector;
        QVariant balance;
        QVariant lastWorked;
    };
    const QVariant none;
    const Row rows[] = {
        {7, "Alpha Air", "TX", "TRV", 500.0, QDateTime(QDate(2025, 11, 1), QTime(9, 30))},
        {42, "bravo Cargo", "CA", "abc", none, none},
        {108, "Alpha Air", "OR", "TRV", 9000.0, QDateTime(QDate(2025, 11, 1), QTime(9, 0))},
        {215, "Charlie", "FL", "MJK", 600.0, none},
        {300, "Zulu", "NY", "MJK", 250.0, QDateTime(QDate(2025, 9, 1), QTime(8, 0))},
        {520, "Delta", "AK", "ABC", 0.0, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
    };
    for (const Row &r : rows)
        c.exec(QStringLiteral("INSERT INTO account (account, company, state, collector, balance, lastworked) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {r.account, QString::fromLatin1(r.company), QString::fromLatin1(r.state),
                QString::fromLatin1(r.collector), r.balance, c.dialect().bindable(r.lastWorked)});
    // Three collectors go into Collectors; the chooser offers them after "Select One", and the
    // assign grid shows exactly these three rows.
    for (const char *id : {"ABC", "MJK", "TRV"})
        c.exec(QStringLiteral("INSERT INTO Collectors (COLID, CollectorName) VALUES (?, ?)"),
               {QString::fromLatin1(id), QStringLiteral("Collector %1").arg(QString::fromLatin1(id))});
    // Only accounts 7 and 42 get risk rows, so filterWindow expects "$150,000.00" when 7 is first,
    // "$4,242.00" when 42 is first, and an empty cell otherwise.
    const QString risk =
        QStringLiteral("INSERT INTO RiskHundredThous (accountnumber, totalbalance) VALUES (?, ?)");
    c.exec(risk, {7, 150000.0});
    c.exec(risk, {42, 4242.0});
}

// Makes every change of an account fail, as a locked row would.
void lockAccounts(Connection &c)
{
    // Every UPDATE on account is refused with a message containing "locked", which the lock tests
    // look for in the reported message.
    refuseChanges(c, QStringLiteral("lock_account"), QStringLiteral("account"), QStringLiteral("UPDATE"),
                  QStringLiteral("The account is locked."));
}

// "button", "close" (the close box), "Escape", or "combo=ENTRY" (choose the
// entry in cboSelectOne and press Enter there).
DialogScript::Act act(const QString &what)
{
    // The closure captures what by value, because the script runs it later, once the named dialog
    // opens.
    return [what](QDialog &d) {
        if (what == QLatin1String("close")) {
            d.close();
        } else if (what == QLatin1String("Escape")) {
            // Escape goes to the focused widget so it passes through the dialog's own key
            // handling; the dialog itself is the fallback when nothing has focus.
            QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
        } else if (what.startsWith(QLatin1String("combo="))) {
            auto *combo = d.findChild<QComboBox *>(QStringLiteral("cboSelectOne"));
            QVERIFY(combo && combo->isVisible());
            // mid(6) drops the six-character "combo=" prefix, so "combo=Select One" looks up the
            // entry "Select One".
            const int index = combo->findText(what.mid(6));
            QVERIFY2(index >= 0, qPrintable(what));
            combo->setCurrentIndex(index);
            QTest::keyClick(combo, Qt::Key_Return);
        } else {
            // Any other action is an object name; the button must be visible and enabled, so a
            // hidden or disabled control fails the row instead of being clicked.
            auto *b = d.findChild<QAbstractButton *>(what);
            QVERIFY2(b && b->isVisible() && b->isEnabled(), qPrintable(what));
            b->click();
        }
    };
}

struct FilterScreen
{
    // The accounts are inserted at construction, before start loads the screen, so the screen's
    // first list already holds all six.
    explicit FilterScreen(const QString &backend) : f(backend, false)
    {
        if (f.isValid())
            fill(*f.open());
    }
    bool start()
    {
        // False when the fixture has no usable database or the screen fails to load; each test
        // wraps start in QVERIFY.
        if (!f.isValid() || !f.loadScreen())
            return false;
        filters = installFilters(*f.screen);
        // Every dialog the filter commands open is handed to script.run, so the steps queued with
        // then and play act on it.
        filters->setDialogRunner([this](QDialog &d) { return script.run(d); });
        return true;
    }
    // Steps given as "window:action".
    void play(const QStringList &steps)
    {
        // "frmFilters:combo=PACIFIC" splits into window "frmFilters" and action "combo=PACIFIC";
        // section from field 1 onward keeps any further colons in the action.
        for (const QString &step : steps)
            script.then(step.section(u':', 0, 0), act(step.section(u':', 1)));
    }
    AccountScreen &screen() { return *f.screen; }
    // The record set the screen shows; accounts, shown and the field checks all read through it.
    RecordSet &list() { return *f.screen->adoPrimaryRS(); }
    QString shown() { return f.screen->shownAccount(); }
    QString panel() { return f.screen->panelText(2); }
    QList<int> accounts()
    {
        QList<int> result;
        for (int row = 0; row < list().recordCount(); ++row)
            result << list().valueAt(row, list().fieldIndex(QStringLiteral("Account"))).toInt();
        return result;
    }
    // Reads the stored collector from the database rather than the screen's list, so it shows what
    // was actually written.
    QString collectorOf(int account)
    {
        return f.open()
            ->scalar(QStringLiteral("select collector from account where account = ?"), {account})
            .toString();
    }

    AccountFixture f;
    DialogScript script;
    FilterCommands *filters = nullptr;
};

// The six accounts in number order, as ALL and Numeric Sort both expect them.
const QList<int> allAccounts{7, 42, 108, 215, 300, 520};

} // namespace

class TestFilters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase();
    void cleanup();
    void filterWindow_data();
    void filterWindow();
    void changeCollector();
    void closingChangesNothing_data();
    void closingChangesNothing();
    void selectOneChangesNothing_data();
    void selectOneChangesNothing();
    void failedOrderKeepsTheList_data();
    void failedOrderKeepsTheList();
    void pendingChangeGoesFirst_data();
    void pendingChangeGoesFirst();
    void assignmentShowsThroughACollectorFilter();
    void failedAssignmentChangesNothing();
    void filtersWindowModes();
    void zonesShareStates_data();
    void zonesShareStates();
};

void TestFilters::initTestCase()
{
    // Fixes the locale to US English so risk totals format as "$150,000.00" on any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestFilters::cleanup()
{
    // Fails the row that leaves any top-level window visible, so a dialog the script did not close
    // is caught where it happened.
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

void TestFilters::filterWindow_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QList<int>>("accounts");
    QTest::addColumn<QString>("risk"); // the first account's risk total, loaded with it
    QTest::addColumn<QString>("message");

    const QString r7 = QStringLiteral("$150,000.00");
    const QString r42 = QStringLiteral("$4,242.00");
    // button(3) gives "frmFilters:cmdFilter_3"; zone presses button 3 and then picks the zone
    // entry, collector presses button 4 and picks in the chooser.
    auto button = [](int index) { return QStringLiteral("frmFilters:cmdFilter_%1").arg(index); };
    auto zone = [&](const char *name) {
        return QStringList{button(3), QStringLiteral("frmFilters:combo=%1").arg(QString::fromLatin1(name))};
    };
    auto collector = [&](const char *entry) {
        return QStringList{button(4),
                           QStringLiteral("frmChooseCollector:combo=%1").arg(QString::fromLatin1(entry))};
    };

    // Every row starts from the balance order, whose first account (108) has no risk rows.
    QTest::newRow("ALL") << QStringList{button(0)} << "ALL" << allAccounts << r7 << "";
    QTest::newRow("alpha sort") << QStringList{button(5)} << "Alpha Sort"
                                << QList<int>{7, 108, 42, 215, 520, 300} << r7 << "";
    QTest::newRow("numeric sort") << QStringList{button(6)} << "Numeric Sort" << allAccounts << r7 << "";
    // Balances 9000, 600, 500, 250, 0 give 108, 215, 7, 300, 520, with 42 and its null balance
    // last; the first account is 108 again, so the risk cell stays empty.
    QTest::newRow("high to low balance")
        << QStringList{button(7)} << "High to Low Balance" << QList<int>{108, 215, 7, 300, 520, 42} << ""
        << "";
    QTest::newRow("oldest date first, never worked left out")
        << QStringList{button(8)} << "Oldest Date" << QList<int>{520, 300, 108, 7} << ""
        << "";
    QTest::newRow("collector") << collector("TRV") << "TRV" << QList<int>{7, 108} << r7 << "";
    // The ABC entry matches 42 stored as "abc" and 520 stored as "ABC"; 42 comes first and brings
    // its $4,242.00 risk total.
    QTest::newRow("collector stored in small letters")
        << collector("ABC") << "ABC" << QList<int>{42, 520} << r42 << "";
    // "Use Filter" on "Select One" asks for a collector, the window stays open
    // (the script then closes it), and the list stays as it was.
    QTest::newRow("Select One") << collector("Select One") << "High to Low Balance"
                                << QList<int>{108, 215, 7, 300, 520, 42} << ""
                                << "Choose a collector in the list first.";
    // PACIFIC matches CA (42) and OR (108); MOUNTAIN matches OR and TX, so 108 appears in both.
    QTest::newRow("pacific") << zone("PACIFIC") << "PACIFIC" << QList<int>{42, 108} << r42 << "";
    QTest::newRow("mountain shares OR with pacific")
        << zone("MOUNTAIN") << "MOUNTAIN" << QList<int>{7, 108} << r7 << "";
    QTest::newRow("central") << zone("CENTRAL") << "CENTRAL" << QList<int>{7, 215} << r7 << "";
    QTest::newRow("eastern shares FL with central")
        << zone("EASTERN") << "EASTERN" << QList<int>{215, 300} << ""
        << "";
    QTest::newRow("alaska") << zone("ALASKA") << "ALASKA" << QList<int>{520} << ""
                            << "";
    // HAWAII matches no state in the data, so the command reports it and falls back to ALL rather
    // than keeping the balance order.
    QTest::newRow("empty zone") << zone("HAWAII") << "ALL" << allAccounts << r7
                                << "Records with HAWAII time zone not found!";
}

void TestFilters::filterWindow()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, panel);
    QFETCH(QList<int>, accounts);
    QFETCH(QString, risk);
    QFETCH(QString, message);

    // Supplies the backend of the current data row, which FilterScreen opens.
    TORVALE_BACKEND();
    FilterScreen s(backend);
    QVERIFY(s.start());
    // Starting on balance order puts 108 first, an account with no risk rows, so any risk total
    // seen afterwards was loaded with the new first account.
    s.filters->BalanceSort();
    QCOMPARE(s.shown(), QStringLiteral("108"));
    s.play(steps);
    s.screen().menus().mnuFilter->trigger();

    QVERIFY(s.script.finished());
    QCOMPARE(s.panel(), panel);
    QCOMPARE(s.accounts(), accounts);
    QCOMPARE(s.shown(), QString::number(accounts.first()));
    // Field 10 shows the first account's collector; both sides are upper-cased because 42 stores
    // "abc".
    QCOMPARE(s.screen().txtFields(10)->text().toUpper(), s.collectorOf(accounts.first()).toUpper());
    QCOMPARE(s.screen().form().riskSummary->cellText(0, 0), risk);
    QCOMPARE(s.f.services.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    // Time-zone and "Choose a collector" messages must use the Information icon, and any other
    // message none.
    for (const FakeDesktopServices::Call &call : s.f.services.calls()) {
        if (call.kind == FakeDesktopServices::Kind::Message)
            QCOMPARE(call.icon, message.contains(QLatin1String("time zone")) ||
                                        message.startsWith(QLatin1String("Choose a collector"))
                                    ? MessageIcon::Information
                                    : MessageIcon::None);
    }
    // The status the windows set must be cleared once the command finishes, so the next command
    // does not read it as a choice.
    QVERIFY(s.screen().dialogResults().status().isEmpty());
}

void TestFilters::changeCollector()
{
    TORVALE_BACKEND();
    FilterScreen s(backend);
    QVERIFY(s.start());
    QStringList offered;
    // In the change-collector window, button 4 opens the chooser; the next custom step records
    // what it offers before choosing.
    s.play({QStringLiteral("frmChangeCollector:cmdFilter_4")});
    s.script.then(QStringLiteral("frmChooseCollector"), [&](QDialog &d) {
        auto *combo = d.findChild<QComboBox *>(QStringLiteral("cboSelectOne"));
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        // The chooser must open on "Select One", not on a collector.
        QCOMPARE(combo->currentText(), QStringLiteral("Select One"));
        act(QStringLiteral("combo=MJK"))(d);
    });
    s.screen().menus().mnuChangeCollector->trigger();
    QVERIFY(s.script.finished());
    QCOMPARE(offered, (QStringList{"Select One", "ABC", "MJK", "TRV"}));
    // A chosen collector becomes the list in force: panel MJK, accounts 215 and 300, the first one
    // shown.
    QCOMPARE(s.panel(), QStringLiteral("MJK"));
    QCOMPARE(s.accounts(), (QList<int>{215, 300}));
    QCOMPARE(s.shown(), QStringLiteral("215"));
    QVERIFY(s.f.services.messages().isEmpty());
}

void TestFilters::closingChangesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("filters close box") << "filter" << QStringList{"frmFilters:close"};
    QTest::newRow("filters Escape") << "filter" << QStringList{"frmFilters:Escape"};
    QTest::newRow("zone window close box")
        << "filter" << QStringList{"frmFilters:cmdFilter_3", "frmFilters:close"};
    QTest::newRow("collector chooser close box")
        << "filter" << QStringList{"frmFilters:cmdFilter_4", "frmChooseCollector:close"};
    QTest::newRow("change collector Cancel") << "change" << QStringList{"frmChangeCollector:cmdCancel"};
    QTest::newRow("change collector, chooser closed")
        << "change" << QStringList{"frmChangeCollector:cmdFilter_4", "frmChooseCollector:close"};
    QTest::newRow("assign Back") << "assign" << QStringList{"frmAssignCollector:cmdBack"};
    QTest::newRow("assign Escape") << "assign" << QStringList{"frmAssignCollector:Escape"};
    QTest::newRow("assign close box") << "assign" << QStringList{"frmAssignCollector:close"};
}

void TestFilters::closingChangesNothing()
{
    QFETCH(QString, command);
    QFETCH(QStringList, steps);
    TORVALE_BACKEND();
    FilterScreen s(backend);
    QVERIFY(s.start());
    // Status "collector" before SetFilter makes it filter by collector TRV, giving 7 and 108;
    // positions count from 1, so position 2 is 108.
    s.screen().dialogResults().setStatus(QStringLiteral("collector"));
    s.filters->SetFilter(QStringLiteral("TRV"));
    s.list().setAbsolutePosition(2);
    // Words an earlier window left behind must not be taken for a choice.
    s.screen().dialogResults().setStatus(QStringLiteral("time zone"));
    s.screen().dialogResults().setValue(0, QStringLiteral("PACIFIC"));
    s.play(steps);
    const AccountScreenMenus &m = s.screen().menus();
    (command == QLatin1String("filter")   ? m.mnuFilter
     : command == QLatin1String("change") ? m.mnuChangeCollector
                                          : m.mnuAssignAccounts)
        ->trigger();

    QVERIFY(s.script.finished());
    // Each step's window opened once and no other window appeared, so nothing reopened a dialog
    // after it was closed.
    QCOMPARE(s.script.opened().size(), steps.size());
    // Panel, list, current account and the stored collector all stay as they were before the menu.
    QCOMPARE(s.panel(), QStringLiteral("TRV"));
    QCOMPARE(s.accounts(), (QList<int>{7, 108}));
    QCOMPARE(s.shown(), QStringLiteral("108"));
    QCOMPARE(s.collectorOf(108), QStringLiteral("TRV"));
    QVERIFY(s.f.services.messages().isEmpty());
}

void TestFilters::selectOneChangesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("first"); // the step before the chooser
    QTest::newRow("filter") << "filter"
                            << "frmFilters:cmdFilter_4";
    QTest::newRow("change collector") << "change"
                                      << "frmChangeCollector:cmdFilter_4";
}

void TestFilters::selectOneChangesNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, first);
    TORVALE_BACKEND();
    FilterScreen s(backend);
    QVERIFY(s.start());
    s.screen().dialogResults().setStatus(QStringLiteral("collector"));
    s.filters->SetFilter(QStringLiteral("TRV"));
    s.list().setAbsolutePosition(2);
    s.play({first});
    // Records whether Enter and then "Use Filter" on "Select One" each leave the chooser open.
    bool stayedOpen = false;
    s.script.then(QStringLiteral("frmChooseCollector"), [&](QDialog &d) {
        act(QStringLiteral("combo=Select One"))(d);
        stayedOpen = d.isVisible();
        // "Use Filter" as well as Enter in the list
        auto *use = d.findChild<QAbstractButton *>(QStringLiteral("cmdDoFilter"));
        QVERIFY(use);
        use->click();
        stayedOpen = stayedOpen && d.isVisible();
        // Neither press closes the chooser, so the step closes it, which must change nothing.
        d.close();
    });
    (command == QLatin1String("filter") ? s.screen().menus().mnuFilter
                                        : s.screen().menus().mnuChangeCollector)
        ->trigger();
    QVERIFY(s.script.finished());
    QVERIFY(stayedOpen);
    const QString ask = QStringLiteral("Choose a collector in the list first.");
    // One "Choose a collector" message per press: Enter and "Use Filter".
    QCOMPARE(s.f.services.messages(), (QStringList{ask, ask}));
    QCOMPARE(s.panel(), QStringLiteral("TRV"));
    QCOMPARE(s.accounts(), (QList<int>{7, 108}));
    QCOMPARE(s.shown(), QStringLiteral("108"));
}

void TestFilters::failedOrderKeepsTheList_data()
{
    using K = AccountListQuery::Kind;
    QTest::addColumn<K>("kind");
    QTest::newRow("alpha") << K::Alpha;
    QTest::newRow("numeric") << K::Numeric;
    QTest::newRow("balance") << K::Balance;
    QTest::newRow("oldest") << K::Oldest;
}

void TestFilters::failedOrderKeepsTheList()
{
    QFETCH(AccountListQuery::Kind, kind);
    TORVALE_BACKEND();
    FilterScreen s(backend);
    QVERIFY(s.start());
    AppContext &context = s.f.context();
    // Replaces how lists are opened: only the chosen order kind throws, every other query opens
    // normally on the shared connection, so the MJK filter before it still works.
    s.filters->setListOpener([&context, kind](RecordSet &list, const AccountListQuery &query) {
        if (query.kind == kind)
            throw DbError(QStringLiteral("The list cannot be sorted."));
        list.open(context.sharedConnection(), query.sql(), query.params(), LockType::Optimistic,
                  QStringLiteral("Account"));
    });
    s.screen().dialogResults().setStatus(QStringLiteral("collector"));
    s.filters->SetFilter(QStringLiteral("MJK"));
    // Position 2 of the MJK list (215, 300) is 300.
    s.list().setAbsolutePosition(2);
    QCOMPARE(s.shown(), QStringLiteral("300"));

    switch (kind) {
    case AccountListQuery::Kind::Alpha:
        s.filters->AlphaSort();
        break;
    case AccountListQuery::Kind::Numeric:
        s.filters->NumericSort();
        break;
    case AccountListQuery::Kind::Balance:
        s.filters->BalanceSort();
        break;
    default:
        s.filters->OldestSort();
        break;
    }
    // The error is reported and the panel, the list, the shown account and currentList all stay on
    // the MJK filter.
    QCOMPARE(s.f.services.messages(), QStringList{QStringLiteral("The list cannot be sorted.")});
    QCOMPARE(s.panel(), QStringLiteral("MJK"));
    QCOMPARE(s.accounts(), (QList<int>{215, 300}));
    QCOMPARE(s.shown(), QStringLiteral("300"));
    QVERIFY(s.filters->currentList() == AccountListQuery::collector(QStringLiteral("MJK")));
    // Moving back to 215 shows the list is still open and usable after the failed order.
    s.screen().moveList(ListMove::Previous); // still usable
    QCOMPARE(s.shown(), QStringLiteral("215"));
}

void TestFilters::pendingChangeGoesFirst_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("written") << false;
    QTest::newRow("cannot be written") << true;
}

void TestFilters::pendingChangeGoesFirst()
{
    QFETCH(bool, locked);
    TORVALE_BACKEND();
    FilterScreen s(backend);
    QVERIFY(s.start());
    // The lock goes in before the note is typed, so the write that BalanceSort attempts first is
    // refused.
    if (locked)
        lockAccounts(*s.f.open());
    // An unsaved note on account 7, the first account of the starting ALL list.
    s.screen().form().txtMessageNote->setPlainText(QStringLiteral("Call back Monday"));
    s.filters->BalanceSort();
    // Reads the note back from account 7 in the database to see whether it was written.
    const QString stored =
        s.f.open()->scalar(QStringLiteral("select hvnotes from account where account = 7")).toString();
    // When locked: one message mentioning "locked", the sort is abandoned (panel ALL, account 7
    // still shown), the typed note stays in the editor and nothing is stored.
    if (locked) {
        QCOMPARE(s.f.services.messages().size(), 1);
        QVERIFY2(s.f.services.messages().first().contains(QLatin1String("locked")),
                 qPrintable(s.f.services.messages().first()));
        QCOMPARE(s.panel(), QStringLiteral("ALL"));
        QCOMPARE(s.shown(), QStringLiteral("7"));
        QCOMPARE(s.screen().form().txtMessageNote->toPlainText(), QStringLiteral("Call back Monday"));
        QVERIFY(stored.isEmpty());
    } else {
        QVERIFY(s.f.services.messages().isEmpty());
        QCOMPARE(s.panel(), QStringLiteral("High to Low Balance"));
        QCOMPARE(stored, QStringLiteral("Call back Monday"));
    }
}

void TestFilters::assignmentShowsThroughACollectorFilter()
{
    TORVALE_BACKEND();
    FilterScreen s(backend);
    QVERIFY(s.start());
    s.filters->NumericSort();
    // Numeric order starts 7, 42, so position 2 is 42.
    s.list().setAbsolutePosition(2); // account 42
    QCOMPARE(s.shown(), QStringLiteral("42"));
    s.script.then(QStringLiteral("frmAssignCollector"), [](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Assign collector"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblAccount"))->text(), QStringLiteral("42"));
        auto *grid = d.findChild<QTableView *>(QStringLiteral("grdDataGrid"));
        QVERIFY(grid);
        // The grid holds the three collectors; End reaches the last row (TRV) and Up moves to MJK,
        // which depends on the grid order ABC, MJK, TRV.
        QCOMPARE(grid->model()->rowCount(), 3);
        QTest::keyClick(grid, Qt::Key_End); // TRV
        QTest::keyClick(grid, Qt::Key_Up);  // MJK
        act(QStringLiteral("cmdSetCollector"))(d);
    });
    s.screen().menus().mnuAssignAccounts->trigger();

    QVERIFY(s.script.finished());
    QCOMPARE(s.f.services.messages(), QStringList{QStringLiteral("collector MJK is assigned to account 42")});
    QCOMPARE(s.collectorOf(42), QStringLiteral("MJK"));
    // The list in force is read again and shows its first account.
    QCOMPARE(s.panel(), QStringLiteral("Numeric Sort"));
    // After the assignment the numeric list is reopened at its first account, 7, not at 42.
    QCOMPARE(s.shown(), QStringLiteral("7"));
    s.list().setAbsolutePosition(2);
    // The reread list carries the new collector for 42.
    QCOMPARE(s.screen().txtFields(10)->text(), QStringLiteral("MJK"));

    // Filtering by MJK now includes 42 alongside 215 and 300, so the assignment reached the
    // database.
    s.play({QStringLiteral("frmFilters:cmdFilter_4"), QStringLiteral("frmChooseCollector:combo=MJK")});
    s.screen().menus().mnuFilter->trigger();
    QCOMPARE(s.panel(), QStringLiteral("MJK"));
    QCOMPARE(s.accounts(), (QList<int>{42, 215, 300}));
}

void TestFilters::failedAssignmentChangesNothing()
{
    TORVALE_BACKEND();
    FilterScreen s(backend);
    QVERIFY(s.start());
    // Position 3 of the starting list is 108.
    s.list().setAbsolutePosition(3); // account 108
    lockAccounts(*s.f.open());
    // AssignCollectorAccount reports failure by returning false when the update is refused.
    QVERIFY(!s.filters->AssignCollectorAccount(QStringLiteral("ABC"), QStringLiteral("108")));
    QCOMPARE(s.f.services.messages().size(), 1);
    QVERIFY2(s.f.services.messages().first().contains(QLatin1String("locked")),
             qPrintable(s.f.services.messages().first()));
    QCOMPARE(s.collectorOf(108), QStringLiteral("TRV"));
    QCOMPARE(s.shown(), QStringLiteral("108"));
    QCOMPARE(s.panel(), QStringLiteral("ALL"));
    // Field 10 still shows TRV, so the screen did not take the refused value.
    QCOMPARE(s.screen().txtFields(10)->text(), QStringLiteral("TRV"));
}

void TestFilters::filtersWindowModes()
{
    // Shared with both dialogs; its status chooses button mode or zone mode, and the zone dialog
    // writes its choice into it.
    DialogResults results;
    {
        FiltersDialog buttons(results);
        buttons.show();
        QList<QAbstractButton *> shown;
        for (QAbstractButton *b : buttons.findChildren<QAbstractButton *>()) {
            if (b->isVisible())
                shown << b;
        }
        // Sorting the visible buttons by y gives their top-to-bottom order, which the two lists
        // below check.
        std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        QStringList names;
        QStringList captions;
        for (QAbstractButton *b : shown) {
            names << b->objectName();
            captions << b->text();
        }
        QCOMPARE(names, (QStringList{"cmdFilter_0", "cmdFilter_5", "cmdFilter_6", "cmdFilter_4",
                                     "cmdFilter_3", "cmdFilter_7", "cmdFilter_8"}));
        QCOMPARE(captions, (QStringList{"ALL", "ALPHA SORT", "NUMERIC SORT", "COLLECTOR", "TIME ZONE",
                                        "HIGH TO LOW BALANCE", "OLDEST DATE FIRST"}));
        // The zone combo box stays hidden in button mode.
        QVERIFY(!buttons.zoneBox()->isVisible());
        QCOMPARE(buttons.windowTitle(), QStringLiteral("Filters"));
        buttons.close();
    }
    // Status "time zone" opens the dialog in zone mode.
    results.setStatus(QStringLiteral("time zone"));
    FiltersDialog zones(results);
    zones.show();
    QVERIFY(zones.isZoneMode());
    // Filter buttons 0 and 3 to 8 are hidden in zone mode; only the zone box and the FILTER button
    // are checked as visible.
    for (int index : {0, 3, 4, 5, 6, 7, 8})
        QVERIFY(!zones.filterButton(index)->isVisible());
    QStringList entries;
    for (int i = 0; i < zones.zoneBox()->count(); ++i)
        entries << zones.zoneBox()->itemText(i);
    QCOMPARE(entries, TimeZones::names());
    // The zone box opens on HAWAII.
    QCOMPARE(zones.zoneBox()->currentText(), QStringLiteral("HAWAII"));
    QVERIFY(zones.doFilterButton()->isVisible());
    QCOMPARE(zones.doFilterButton()->text(), QStringLiteral("FILTER"));
    // Index 4 is CENTRAL; Enter in the box accepts the dialog and writes the zone into value 0.
    zones.zoneBox()->setCurrentIndex(4);
    QTest::keyClick(zones.zoneBox(), Qt::Key_Return);
    QCOMPARE(zones.result(), int(QDialog::Accepted));
    QCOMPARE(results.value(0), QStringLiteral("CENTRAL"));
    QVERIFY(!zones.isZoneMode()); // closing puts it back into button mode
}

void TestFilters::zonesShareStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("zones");
    // FL, IN, KY, MI and TN each belong to both CENTRAL and EASTERN; ID and OR to PACIFIC and
    // MOUNTAIN.
    for (const char *state : {"FL", "IN", "KY", "MI", "TN"})
        QTest::newRow(state) << state << QStringList{"CENTRAL", "EASTERN"};
    for (const char *state : {"ID", "OR"})
        QTest::newRow(state) << state << QStringList{"PACIFIC", "MOUNTAIN"};
    QTest::newRow("TX") << "TX" << QStringList{"MOUNTAIN", "CENTRAL"};
    QTest::newRow("HI") << "HI" << QStringList{"HAWAII"};
    QTest::newRow("NY") << "NY" << QStringList{"EASTERN"};
    // PR belongs to no zone, so found stays empty.
    QTest::newRow("PR") << "PR" << QStringList{};
}

void TestFilters::zonesShareStates()
{
    QFETCH(QString, state);
    QFETCH(QStringList, zones);
    QStringList found;
    // Walking names() in order makes found follow that order, e.g. TX gives MOUNTAIN before
    // CENTRAL.
    for (const QString &zone : TimeZones::names()) {
        if (TimeZones::states(zone).contains(state))
            found << zone;
    }
    QCOMPARE(found, zones);
}

QTEST_MAIN(TestFilters)
#include "tst_filters.moc"
