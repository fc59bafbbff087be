// The supervisor's account maintenance on the account screen: new accounts
// and their checks, the edit window and renumbering, the "Edit Fields"
// dialogs, the restriction, deleting accounts and contacts, new collectors.
#include "AccountFixture.h"
#include "core/values/Money.h"
#include "support/StrayWindows.h"

#include "accounts/AccountMaintenance.h"
#include "accounts/AddAccountDialog.h"
#include "accounts/AddCollectorDialog.h"
#include "accounts/DialogResults.h"
#include "accounts/EditAccountDialog.h"
#include "accounts/EditColFieldsDialog.h"
#include "accounts/EditCollectorDialog.h"
#include "accounts/EditPhoneFaxDialog.h"
#include "accounts/EditStatusDialog.h"
#include "core/db/RecordSet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;
using FieldTexts = QMap<int, QString>;

// Notes, recalls and contacts for accounts 20 and 30, portfolios and collectors.
void seed(Connection &c)
{
    // Each seeded row refers to account 20 or 30, so the rows only make sense with the fixture's
    // accounts. Bench calls this only when the fixture was built with them.
    const Dialect &d = c.dialect();
    // The column name Date is a keyword in SQL, so it is quoted through the connection's dialect.
    // The same statement then runs on every backend row.
    const QString note = QStringLiteral("INSERT INTO Notes (Account, Note, Code, %1) VALUES (?, ?, ?, ?)")
                             .arg(d.ident(QStringLiteral("Date")));
    // Account 20's second note is dated one day later than its first. Account 30 gets one note, so
    // deletes and renumbering can be checked to leave it alone.
    const QDateTime when(QDate(2025, 12, 1), QTime(10, 0));
    c.exec(note, {20, QStringLiteral("GUEST - called"), QStringLiteral("Active Account"), when});
    c.exec(note,
           {20, QStringLiteral("GUEST - promised"), QStringLiteral("Partial Payment"), when.addDays(1)});
    c.exec(note, {30, QStringLiteral("GUEST - other"), QStringLiteral("Active Account"), when});
    // Account 20 gets a single recall. The renumbering and delete tests count it to see whether it
    // follows the account or stays.
    c.exec(QStringLiteral("INSERT INTO Recall (RecallDate, RecallTime, Collector, Account, Status, Task) "
                          "VALUES (?, ?, ?, ?, ?, ?)"),
           {QDate(2026, 1, 6), QTime(9, 30), QStringLiteral("GUEST"), 20, QStringLiteral("open"), QString()});
    const QString contact =
        QStringLiteral("INSERT INTO Contacts (Account, ContactName, MakeCall) VALUES (?, ?, ?)");
    // Account 20 has two contacts and account 30 has one, so a count of 2 or 1 shows which
    // account's contacts were touched.
    c.exec(contact, {20, QStringLiteral("Ann"), true});
    c.exec(contact, {20, QStringLiteral("Bob"), false});
    c.exec(contact, {30, QStringLiteral("Cid"), true});
    // The names include a case-only duplicate and a blank, so that the add-account dialog's
    // portfolio list has something to merge and skip.
    for (const char *name : {"Cargo", "cargo", " ", "Air"})
        c.exec(QStringLiteral("INSERT INTO Portfolio (PortfolioName) VALUES (?)"),
               {QString::fromLatin1(name)});
    // The two values are the collector ID and its name, in table order. addCollector reads them
    // back through COLID and CollectorName. Two collectors exist after seeding.
    c.exec(QStringLiteral("INSERT INTO Collectors VALUES (?, ?)"),
           {QStringLiteral("TRV"), QStringLiteral("TRAVIS")});
    c.exec(QStringLiteral("INSERT INTO Collectors VALUES (?, ?)"),
           {QStringLiteral("ABC"), QStringLiteral("ALICE")});
}

// The table name is pasted into the SQL text, so callers pass only the literal table names used in
// this file. Each call opens the fixture's connection and counts the rows whose Account column
// equals the given number.
int countOf(AccountFixture &f, const char *table, int account)
{
    return f.open()
        ->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE Account = ?").arg(QString::fromLatin1(table)),
                 {account})
        .toInt();
}

// Counts every row of Account. The fixture's accounts give 5 here, and an empty fixture gives 0.
int accountCount(AccountFixture &f)
{
    return f.open()->scalar(QStringLiteral("SELECT count(*) FROM Account")).toInt();
}

// Reads one column of one account straight from the database, bypassing the screen. A missing row
// or a NULL comes back as a null QVariant, which editFields tells apart from an empty string.
QVariant columnOf(AccountFixture &f, int account, const QString &column)
{
    return f.open()->scalar(QStringLiteral("SELECT %1 FROM Account WHERE Account = ?").arg(column),
                            {account});
}

// The screen with maintenance installed, and a dialog runner that shows each
// dialog, lets the test act on it, notes whether it stayed open and closes it.
struct Bench
{
    // With withAccounts false the fixture has no accounts and nothing is seeded. This is what the
    // proposed-number and no-account tests rely on.
    explicit Bench(const QString &backend, bool withAccounts = true) : f(backend, withAccounts)
    {
        if (f.isValid() && withAccounts)
            seed(*f.open());
    }

    // Returns false when the screen fails to load. Maintenance must be installed after the screen
    // exists, and the dialog runner must be set before any menu action is triggered.
    bool load()
    {
        if (!f.loadScreen())
            return false;
        // Keeps the pointer so that tests can call maintenance methods directly and compare
        // against a second installMaintenance call.
        maintenance = installMaintenance(*f.screen);
        // The runner replaces the usual modal exec: it shows the dialog, lets the test's act drive
        // it, then records whether it is still visible. A dialog that accepted or closed itself
        // counts as closed; one that refused input counts as still open.
        maintenance->setDialogRunner([this](QDialog &dialog) {
            // Records the dialog's object name, so a test can check which dialog opened and how
            // many times.
            opened << dialog.objectName();
            dialog.show();
            if (act)
                act(dialog);
            // This is read after act has clicked a button. A refusal leaves the dialog visible,
            // and a successful Add or Update hides it.
            stayedOpen = dialog.isVisible();
            // A dialog left open is rejected here. Otherwise it would stay visible and cleanup
            // would fail on the stray window.
            if (stayedOpen)
                dialog.reject();
            // The dialog's own result is handed back to maintenance, just as exec would return it.
            return dialog.result();
        });
        return true;
    }

    AccountScreen &screen() { return *f.screen; }
    // QVERIFY inside a void helper returns only from the helper. A failure is still recorded for
    // the running test, which then checks a wrong account.
    void showAccount(int account)
    {
        RecordSet *list = f.screen->adoPrimaryRS();
        // The search starts from the first record, so an earlier move does not affect which
        // account is found.
        list->moveFirst();
        QVERIFY(list->find(QStringLiteral("Account"), account));
    }

    AccountFixture f;
    // Remains null until load succeeds.
    AccountMaintenance *maintenance = nullptr;
    // Left empty, the runner only shows and rejects each dialog. Tests set it before triggering an
    // action so they can type into the dialog and click one of its buttons.
    std::function<void(QDialog &)> act;
    QStringList opened;
    // This is overwritten by each dialog the runner shows, so it describes the last one.
    bool stayedOpen = false;
};

// Finds the button by object name. A missing button fails the check and skips the click.
void click(QDialog &dialog, const char *button)
{
    auto *b = dialog.findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    b->click();
}

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per backend row that the test database adds. The test functions read the
    // row's backend before building a fixture.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase();
    void cleanup();

    void proposedNumber_data();
    void proposedNumber();
    void addAccountStoresTheRow_data();
    void addAccountStoresTheRow();
    void addAccountRefusals_data();
    void addAccountRefusals();

    void editAccountRefusals_data();
    void editAccountRefusals();
    void editAccountWrites_data();
    void editAccountWrites();
    void editAccountStartDate_data();
    void editAccountStartDate();
    void renumbering_data();
    void renumbering();
    void failedRenumberingMovesNothing();

    void editFields_data();
    void editFields();
    void restrictionToggle_data();
    void restrictionToggle();

    void deleteAccount_data();
    void deleteAccount();
    void deleteContacts();
    void commandsWithoutAnAccount_data();
    void commandsWithoutAnAccount();

    void textBoxesHoldTheirColumns_data();
    void textBoxesHoldTheirColumns();
    void addCollector_data();
    void addCollector();
};

// Fixes number and date formats to US English. Typed texts such as 1,250.50 and 10/10/03 are then
// read the same way on any machine.
void TestMaintenance::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Runs after every test row. It fails if any top-level window is still visible, which catches a
// dialog that neither the code nor the runner closed.
void TestMaintenance::cleanup()
{
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

// ---------------------------------------------------------------------------
// New accounts

void TestMaintenance::proposedNumber_data()
{
    QTest::addColumn<QList<int>>("accounts");
    QTest::addColumn<QString>("proposed");
    // With no accounts the dialog proposes 1. Otherwise it proposes the highest number plus one,
    // whatever the order of insertion: 1005 and 1001 give 1006.
    QTest::newRow("empty table") << QList<int>{} << "1";
    QTest::newRow("1001 and 1005") << QList<int>{1005, 1001} << "1006";
}

void TestMaintenance::proposedNumber()
{
    QFETCH(QList<int>, accounts);
    QFETCH(QString, proposed);
    TORVALE_BACKEND();
    // A fixture without accounts, so that only this row's accounts are in the table.
    AccountFixture f(backend, false);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    auto c = f.open();
    // Only account 1001 has a collector, and it is written in lower case. This checks that the
    // collector list is upper-cased and leaves out the empty collector of 1005.
    for (int account : accounts)
        c->exec(QStringLiteral("INSERT INTO Account (Account, Collector) VALUES (?, ?)"),
                {account, account == 1001 ? QStringLiteral("abc") : QString()});
    // Air is inserted last but listed first below, so the list does not keep the table's order.
    for (const char *name : {"Cargo", "cargo", "", "Air"})
        c->exec(QStringLiteral("INSERT INTO Portfolio (PortfolioName) VALUES (?)"),
                {QString::fromLatin1(name)});

    // This dialog is built directly and not through the runner. prepare fills the number and the
    // lists before the dialog is shown.
    AddAccountDialog dialog(f.context());
    dialog.prepare();
    QCOMPARE(dialog.txtFields(0)->text(), proposed);
    // The lists: in capitals, empty values skipped, each once, the first chosen.
    QStringList portfolios;
    for (int i = 0; i < dialog.cboSelectPortfolio()->count(); ++i)
        portfolios << dialog.cboSelectPortfolio()->itemText(i);
    QCOMPARE(portfolios, (QStringList{"AIR", "CARGO"}));
    QCOMPARE(dialog.cboSelectPortfolio()->currentText(), QStringLiteral("AIR"));
    // The empty table gives no collector at all. The two accounts give the single entry ABC.
    QCOMPARE(dialog.cboSelectCollector()->count(), accounts.isEmpty() ? 0 : 1);
    QCOMPARE(dialog.cboSelectCollector()->currentText(),
             accounts.isEmpty() ? QString() : QStringLiteral("ABC"));

    // A second activation does not overwrite what the user typed.
    dialog.txtFields(0)->setText(QStringLiteral("777"));
    // Showing the dialog after prepare must leave the typed 777 untouched.
    dialog.show();
    QCOMPARE(dialog.txtFields(0)->text(), QStringLiteral("777"));
    dialog.close();
}

void TestMaintenance::addAccountStoresTheRow_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("placed");
    QTest::addColumn<QString>("storedCompany");
    QTest::addColumn<qint64>("balanceCents");
    // Empty company and amount fields are stored as the text 0 and a zero balance, not as NULL.
    QTest::newRow("optional fields empty store 0") << "mnuEnterNewAccount"
                                                   << "60"
                                                   << ""
                                                   << ""
                                                   << "0" << qint64(0);
    // The apostrophe is expected back as a backtick. The amount uses the en_US grouping comma:
    // 1,250.50 becomes 125050 cents.
    QTest::newRow("O'Neil Freight") << "mnuAddAccount"
                                    << "61"
                                    << "O'Neil Freight"
                                    << "1,250.50"
                                    << "O`Neil Freight" << qint64(125050);
    // A number below the fixture's highest, 5 where 51 was proposed, is still accepted and shown
    // on the screen.
    QTest::newRow("a number below the others is shown") << "mnuAddAccount"
                                                        << "5"
                                                        << "Fox Air"
                                                        << "12"
                                                        << "Fox Air" << qint64(1200);
}

void TestMaintenance::addAccountStoresTheRow()
{
    QFETCH(QString, menu);
    QFETCH(QString, account);
    QFETCH(QString, company);
    QFETCH(QString, placed);
    QFETCH(QString, storedCompany);
    QFETCH(qint64, balanceCents);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    // The shared connection is taken before the add. After a successful add the context is
    // expected to hold a different one.
    const std::shared_ptr<Connection> sharedBefore = b.f.context().sharedConnection();
    b.act = [&](QDialog &d) {
        auto &dialog = static_cast<AddAccountDialog &>(d);
        // With the fixture's accounts the proposed number is 51, which the test then overwrites
        // with the row's number.
        QCOMPARE(dialog.txtFields(0)->text(), QStringLiteral("51"));
        dialog.txtFields(0)->setText(account);
        dialog.txtFields(1)->setText(company);
        // Field 13 is the amount placed, which becomes the Balance column.
        dialog.txtFields(13)->setText(placed);
        click(d, "cmdAdd");
    };
    auto *action = b.screen().findChild<QAction *>(menu);
    QVERIFY(action);
    action->trigger();

    // Both menu entries open the same dialog, exactly once.
    QCOMPARE(b.opened, QStringList{QStringLiteral("frmAddAccount")});
    // A successful Add closes the dialog itself, so the runner finds it hidden.
    QVERIFY(!b.stayedOpen);
    QVERIFY(b.f.services.messages().isEmpty());
    QVERIFY(b.f.context().sharedConnection() != sharedBefore);
    const int number = account.toInt();
    QCOMPARE(columnOf(b.f, number, QStringLiteral("Company")).toString(), storedCompany);
    QCOMPARE(columnOf(b.f, number, QStringLiteral("Balance")), Money::fromCents(balanceCents).toVariant());
    // The new row gets status AD and today's date from the fixture's clock. It takes the first
    // listed portfolio, AIR, and the collector TRV.
    QCOMPARE(columnOf(b.f, number, QStringLiteral("Status")).toString(), QStringLiteral("AD"));
    QCOMPARE(columnOf(b.f, number, QStringLiteral("Start")).toDate(), b.f.clock.today());
    QCOMPARE(columnOf(b.f, number, QStringLiteral("COM")).toString(), QStringLiteral("AIR"));
    QCOMPARE(columnOf(b.f, number, QStringLiteral("Collector")).toString(), QStringLiteral("TRV"));
    // Only the row with an empty company checks that the address and contact columns were filled
    // with 0.
    if (company.isEmpty()) {
        for (const char *column : {"ADDRESS1", "ADDRESS2", "CITY", "STATE", "ZIP", "Email", "Contact"})
            QCOMPARE(columnOf(b.f, number, QString::fromLatin1(column)).toString(), QStringLiteral("0"));
    }
    // The screen shows the new account.
    QCOMPARE(b.screen().shownAccount(), account);
    // The company box shows the stored text, backtick included, and not the text as typed.
    QCOMPARE(b.screen().txtFields(1)->text(), storedCompany);
}

void TestMaintenance::addAccountRefusals_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("portfolios");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fieldAfter");
    // An empty or blank number is refused with the same message, and the blank text stays in the
    // field.
    QTest::newRow("empty number") << "" << true << "The field Account: can not be empty!"
                                  << "";
    QTest::newRow("blank number") << "  " << true << "The field Account: can not be empty!"
                                  << "  ";
    // A non-numeric number is refused and the field is cleared.
    QTest::newRow("12A") << "12A" << true << "The field Account: is numeric only!"
                         << "";
    // A valid number with no portfolio to choose is refused. The number stays for the user to
    // retry.
    QTest::newRow("no portfolio") << "70" << false << "The field Portfolio can not be empty!"
                                  << "70";
    // A number already in use is refused before anything is written. Account 30's row is checked
    // afterwards to be unchanged.
    QTest::newRow("a number already taken")
        << "30" << true << "Account number 30 already exists. Enter a number no other account has."
        << "30";
}

void TestMaintenance::addAccountRefusals()
{
    QFETCH(QString, account);
    QFETCH(bool, portfolios);
    QFETCH(QString, message);
    QFETCH(QString, fieldAfter);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    // The portfolios are removed before load, so the dialog's list is empty when it opens.
    if (!portfolios)
        b.f.open()->exec(QStringLiteral("DELETE FROM Portfolio"));
    QVERIFY(b.load());
    QString shownAfter;
    b.act = [&](QDialog &d) {
        auto &dialog = static_cast<AddAccountDialog &>(d);
        dialog.txtFields(0)->setText(account);
        click(d, "cmdAdd");
        // Read straight after the click, because the runner rejects the dialog once act returns.
        shownAfter = dialog.txtFields(0)->text();
    };
    b.screen().menus().mnuAddAccount->trigger();

    // Every refusal keeps the dialog open.
    QVERIFY(b.stayedOpen);
    QCOMPARE(b.f.services.messages(), QStringList{message});
    const FakeDesktopServices::Call &call = b.f.services.calls().constLast();
    QCOMPARE(call.title, QStringLiteral("Add Account Error"));
    // Every refusal uses the Information icon and the Add Account Error title.
    QCOMPARE(call.icon, MessageIcon::Information);
    QCOMPARE(shownAfter, fieldAfter);
    // Still five accounts: a refused add writes no row. The screen stays on its first account, 10.
    QCOMPARE(accountCount(b.f), 5);
    QCOMPARE(columnOf(b.f, 30, QStringLiteral("Company")).toString(), QStringLiteral("Charlie Logistics"));
    QCOMPARE(b.screen().shownAccount(), QStringLiteral("10"));
}

// ---------------------------------------------------------------------------
// Editing the account

void TestMaintenance::editAccountRefusals_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fieldAfter");
    // A non-numeric account number in the edit dialog gets a message with an empty title. The
    // typed text stays in the field.
    QTest::newRow("account 12A") << 0 << "12A"
                                 << "Account Number is numeric field only"
                                 << ""
                                 << "12A";
    // A zip with a hyphen or an empty zip is refused, and the zip field is cleared.
    QTest::newRow("nine-digit zip with hyphen") << 6 << "77001-1234"
                                                << "The field Zip is numeric only!"
                                                << "Add Account Error"
                                                << "";
    QTest::newRow("empty zip") << 6 << ""
                               << "The field Zip is numeric only!"
                               << "Add Account Error"
                               << "";
    // An empty balance is refused, not taken as zero.
    QTest::newRow("empty balance") << 15 << ""
                                   << "The field Balance is numeric only!"
                                   << "Add Account Error"
                                   << "";
    // A start that is not a date gets the date message, and the field is cleared.
    QTest::newRow("start not a date") << 11 << "someday"
                                      << "Must be a date such as 10/10/03"
                                      << ""
                                      << "";
}

void TestMaintenance::editAccountRefusals()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, fieldAfter);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    // Account 20 starts with city Houston. The edit types Dallas into the city as well, to show
    // that a refusal of another field stores neither change.
    b.showAccount(20);
    QString after;
    b.act = [&](QDialog &d) {
        auto &dialog = static_cast<EditAccountDialog &>(d);
        QCOMPARE(dialog.txtFields(0)->text(), QStringLiteral("20"));
        dialog.txtFields(4)->setText(QStringLiteral("Dallas"));
        // This goes after the city so that the refused field is the only one wrong.
        dialog.txtFields(field)->setText(typed);
        click(d, "cmdUpdate");
        after = dialog.txtFields(field)->text();
    };
    b.screen().menus().mnuEditAccount->trigger();

    QVERIFY(b.stayedOpen);
    QCOMPARE(b.f.services.messages(), QStringList{message});
    QCOMPARE(b.f.services.calls().constLast().title, title);
    QCOMPARE(after, fieldAfter);
    // The database and the screen both still show Houston.
    QCOMPARE(columnOf(b.f, 20, QStringLiteral("CITY")).toString(), QStringLiteral("Houston"));
    QCOMPARE(b.screen().txtFields(4)->text(), QStringLiteral("Houston"));
    // Leaving the dialog reports Cancel through the result slot.
    QCOMPARE(b.screen().dialogResults().value(0), QStringLiteral("Cancel"));
}

void TestMaintenance::editAccountWrites_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // The city is stored upper-cased.
    QTest::newRow("city in capitals") << 4 << "chicago"
                                      << "CITY"
                                      << "CHICAGO";
    // The grouping comma is removed before the balance is stored.
    QTest::newRow("balance without its comma") << 15 << "12,345.67"
                                               << "Balance"
                                               << "12345.67";
    // The company is upper-cased, and its apostrophe becomes a backtick.
    QTest::newRow("O'Neil Freight") << 1 << "O'Neil Freight"
                                    << "Company"
                                    << "O`NEIL FREIGHT";
}

void TestMaintenance::editAccountWrites()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    b.showAccount(20);
    b.act = [&](QDialog &d) {
        static_cast<EditAccountDialog &>(d).txtFields(field)->setText(typed);
        click(d, "cmdUpdate");
    };
    b.screen().menus().mnuEditAccount->trigger();

    // A successful Update closes the dialog without any message, and the screen stays on account
    // 20.
    QVERIFY(!b.stayedOpen);
    QVERIFY(b.f.services.messages().isEmpty());
    QCOMPARE(columnOf(b.f, 20, column).toString(), stored);
    QCOMPARE(b.screen().shownAccount(), QStringLiteral("20"));
}

void TestMaintenance::editAccountStartDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    // Each case runs under both the C locale and en_US. The date must be read month first,
    // whatever the default locale.
    QTest::addColumn<QDate>("stored"); // invalid: refused with the date message
    QTest::addColumn<QString>("shown");
    for (const char *locale : {"C", "en_US"}) {
        // addRow returns the new row's data, so each call below adds one named row per locale.
        const auto row = [locale](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", locale, name);
        };
        // Two-digit years split between centuries: 26 gives 2026 and 45 gives 1945.
        row("the message's example") << locale << "10/10/03" << QDate(2003, 10, 10) << "10/10/03";
        row("two-digit year 26") << locale << "3/30/26" << QDate(2026, 3, 30) << "3/30/26";
        row("two-digit year 45") << locale << "3/30/45" << QDate(1945, 3, 30) << "3/30/45";
        // The screen then shows month and day without leading zeros, so 07/04/2035 comes back as
        // 7/4/2035.
        row("four-digit year") << locale << "07/04/2035" << QDate(2035, 7, 4) << "7/4/2035";
        // February 30 does not exist, and 30/3/26 would need month 30. Both are refused.
        row("no such day") << locale << "2/30/26" << QDate() << "";
        row("day first") << locale << "30/3/26" << QDate() << "";
    }
}

// The Start date reads the same under every locale, and the screen shows it
// in a form that reads back to the same date.
void TestMaintenance::editAccountStartDate()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    QFETCH(QString, shown);
    // The guard restores en_US even when a check returns early. Later tests depend on that locale.
    QLocale::setDefault(QLocale(locale));
    const auto restore =
        qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    b.showAccount(20);
    // Kept so that a refused date can be checked to leave the stored Start exactly as it was.
    const QVariant before = columnOf(b.f, 20, QStringLiteral("Start"));
    QString after;
    b.act = [&](QDialog &d) {
        auto &dialog = static_cast<EditAccountDialog &>(d);
        // What the dialog shows of the stored date reads back as it is.
        QCOMPARE(dialog.txtFields(11)->text(), b.screen().txtFields(11)->text());
        dialog.txtFields(11)->setText(typed);
        click(d, "cmdUpdate");
        after = dialog.txtFields(11)->text();
    };
    b.screen().menus().mnuEditAccount->trigger();

    // An invalid expected date marks a refusal. The dialog stays open, the field is cleared and
    // the column keeps its old value.
    if (!stored.isValid()) {
        QVERIFY(b.stayedOpen);
        QCOMPARE(b.f.services.messages(), QStringList{QStringLiteral("Must be a date such as 10/10/03")});
        QCOMPARE(after, QString());
        QCOMPARE(columnOf(b.f, 20, QStringLiteral("Start")), before);
        return;
    }
    QVERIFY(!b.stayedOpen);
    QVERIFY2(b.f.services.messages().isEmpty(), qPrintable(b.f.services.messages().join(QLatin1Char('|'))));
    QCOMPARE(columnOf(b.f, 20, QStringLiteral("Start")).toDate(), stored);
    // The shown text must equal the row's expected text. For the four-digit case this is the short
    // month/day form.
    QCOMPARE(b.screen().txtFields(11)->text(), shown);
}

void TestMaintenance::renumbering_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("messages");
    // Moving to a free number takes account 20's notes, recall and contacts along to 25.
    QTest::newRow("to a free number") << "25" << true << QStringList{};
    // Moving onto an existing number is refused. Account 20 and its rows stay as they were, and
    // the dialog stays open.
    QTest::newRow("to a number another account has")
        << "30" << false
        << QStringList{"Account number 30 already belongs to another account. Account 20 keeps its number."};
}

void TestMaintenance::renumbering()
{
    QFETCH(QString, number);
    QFETCH(bool, moved);
    QFETCH(QStringList, messages);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    b.showAccount(20);
    b.act = [&](QDialog &d) {
        static_cast<EditAccountDialog &>(d).txtFields(0)->setText(number);
        click(d, "cmdUpdate");
    };
    b.screen().menus().mnuEditAccount->trigger();

    QCOMPARE(b.stayedOpen, !moved);
    QCOMPARE(b.f.services.messages(), messages);
    const int to = number.toInt();
    // The account that should own the child rows after the edit: 25 when moved, 20 when refused.
    const int holder = moved ? to : 20;
    // The old row is gone after a move, so the renumbering does not leave a copy under 20.
    QCOMPARE(countOf(b.f, "Account", 20), moved ? 0 : 1);
    QCOMPARE(countOf(b.f, "Notes", holder), 2);
    QCOMPARE(countOf(b.f, "Recall", holder), 1);
    QCOMPARE(countOf(b.f, "Contacts", holder), 2);
    // The other account keeps what it had.
    QCOMPARE(countOf(b.f, "Notes", 30), 1);
    QCOMPARE(countOf(b.f, "Contacts", 30), 1);
    QCOMPARE(columnOf(b.f, 30, QStringLiteral("Company")).toString(), QStringLiteral("Charlie Logistics"));
    // The screen follows the account to its new number.
    QCOMPARE(b.screen().shownAccount(), QString::number(holder));
}

void TestMaintenance::failedRenumberingMovesNothing()
{
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    b.showAccount(20);
    QStringList fields;
    // The current values of all sixteen screen fields, so the write gets a full set of fields.
    for (int i = 0; i <= 15; ++i)
        fields << b.screen().txtFields(i)->text();
    // A new number together with a start that is not a date: the renumbering is asked for, but the
    // row write must fail.
    fields[0] = QStringLiteral("25");
    fields[11] = QStringLiteral("someday"); // no date: the row write fails
    // Called directly, without the dialog, to reach the write path behind Update.
    QVERIFY(!b.maintenance->writeEditedAccount(fields));

    QCOMPARE(b.f.services.messages().size(), 2); // the screen's two failure messages
    // No row under 25, and the notes, recall and contacts all still under 20. Nothing from the
    // renumbering survives the failed row write.
    QCOMPARE(countOf(b.f, "Account", 25), 0);
    QCOMPARE(countOf(b.f, "Notes", 20), 2);
    QCOMPARE(countOf(b.f, "Recall", 20), 1);
    QCOMPARE(countOf(b.f, "Contacts", 20), 2);
    QCOMPARE(b.screen().shownAccount(), QStringLiteral("20"));
    // No transaction is left open on the connection the account list writes through.
    const std::shared_ptr<Connection> &listConnection = b.screen().adoPrimaryRS()->connection();
    QVERIFY(listConnection);
    QCOMPARE(listConnection->transactionDepth(), 0);
}

// ---------------------------------------------------------------------------
// The "Edit Fields" dialogs and the restriction

void TestMaintenance::editFields_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("update");
    // One Case describes a dialog, the values it should show for account 10, what the test types
    // and the columns that should store the typed values.
    struct Case
    {
        const char *name;
        int item;
        QStringList shown;
        QStringList typed;
        QStringList columns;
        QStringList stored;
    };
    // The item value indexes the items list in editFields, so these enum values must run in the
    // order contact, collector, phone, address, status.
    const QList<Case> cases{
        {"Edit Contact/EMail",
         AccountMaintenance::EditContact,
         {"", ""},
         {"Jane Roe", "jane@roe.example"},
         {"Contact", "Email"},
         {"Jane Roe", "jane@roe.example"}},
        {"Edit CollectorID", AccountMaintenance::EditCollectorId, {"TRV"}, {"ABC"}, {"Collector"}, {"ABC"}},
        {"Edit Phone/Fax, fax mask left empty",
         AccountMaintenance::EditPhoneFax,
         {"(713) 555-0100", "(713) 555-0199"},
         {"7135550123", ""},
         {"Phone", "Fax"},
         {"(713) 555-0123", ""}},
        {"Edit Address",
         AccountMaintenance::EditAddress,
         {"1 Runway Road", "", "Houston", "TX", "77000"},
         {"9 Dock St", "Unit 4", "Austin", "TX", "78701"},
         {"ADDRESS1", "ADDRESS2", "CITY", "STATE", "ZIP"},
         {"9 Dock St", "Unit 4", "Austin", "TX", "78701"}},
        {"Edit Status, empty shows AD", AccountMaintenance::EditStatus, {"AD"}, {"PIF"}, {"Status"}, {"PIF"}},
    };
    // Each case runs twice: Update stores the typed values, and Cancel must leave every column as
    // it was. stored is unused in the Cancel rows.
    for (const Case &c : cases) {
        QTest::addRow("%s, Update", c.name) << c.item << c.shown << c.typed << c.columns << c.stored << true;
        QTest::addRow("%s, Cancel", c.name)
            << c.item << c.shown << c.typed << c.columns << QStringList() << false;
    }
}

void TestMaintenance::editFields()
{
    QFETCH(int, item);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, stored);
    QFETCH(bool, update);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    // The columns' values before the dialog, which the Cancel rows compare against.
    QVariantList before;
    for (const QString &column : columns)
        before << columnOf(b.f, 10, column);

    QStringList seen;
    // Each kind of dialog exposes its values differently. The test records what it showed, types
    // the new values and clicks Update or Cancel.
    b.act = [&](QDialog &d) {
        if (auto *cols = qobject_cast<EditColFieldsDialog *>(&d)) {
            seen = cols->values();
            cols->setValues(typed);
        } else if (auto *collector = qobject_cast<EditCollectorDialog *>(&d)) {
            seen << collector->collector();
            // The collector list holds the two seeded collectors.
            QCOMPARE(collector->cboCollectors()->count(), 2); // ABC, TRV
            collector->cboCollectors()->setEditText(typed.at(0));
        } else if (auto *phone = qobject_cast<EditPhoneFaxDialog *>(&d)) {
            seen << phone->phone() << phone->fax();
            phone->mskPhone()->setText(typed.at(0));
            phone->mskFax()->setText(typed.at(1));
        } else if (auto *status = qobject_cast<EditStatusDialog *>(&d)) {
            seen << status->status();
            status->cboStatus()->setEditText(typed.at(0));
        }
        click(d, update ? "cmdUpdate" : "cmdCancel");
    };
    const AccountScreenMenus &m = b.screen().menus();
    const QList<QAction *> items{m.mnuEditContact, m.mnuEditCollectorID, m.mnuEditPhone, m.mnuEditAddress,
                                 m.mnuEditStatus};
    // No showAccount here: the screen stays on its first account, 10, which is the one read back
    // below.
    items.at(item)->trigger();

    QCOMPARE(b.opened.size(), 1);
    QCOMPARE(seen, shown);
    QVERIFY(b.f.services.messages().isEmpty());
    // The result slot stays empty after Update and holds Cancel after Cancel.
    QCOMPARE(b.screen().dialogResults().value(0), update ? QString() : QStringLiteral("Cancel"));
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant now = columnOf(b.f, 10, columns.at(i));
        if (update) {
            // Checked first because toString turns a NULL into an empty string. That would wrongly
            // pass for the empty fax.
            QVERIFY2(!now.isNull(), qPrintable(columns.at(i)));
            QCOMPARE(now.toString(), stored.at(i));
        } else {
            QCOMPARE(now, before.at(i));
        }
    }
}

void TestMaintenance::restrictionToggle_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Account 10 starts restricted. Account 20 has a blank status and account 30 has none. The
    // first toggle flips each one, and the second flips it back.
    QTest::newRow("restricted account") << 10 << " "
                                        << "Cash Restricted";
    QTest::newRow("blank status") << 20 << "Cash Restricted"
                                  << " ";
    QTest::newRow("no status") << 30 << "Cash Restricted"
                               << " ";
}

void TestMaintenance::restrictionToggle()
{
    QFETCH(int, account);
    QFETCH(QString, first);
    QFETCH(QString, second);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    b.showAccount(account);
    // The label's background shows the restriction: red for Cash Restricted, grey otherwise.
    auto colour = [&b] { return b.screen().form().lblWatchStatus->palette().color(QPalette::Window); };
    auto expectedColour = [](const QString &status) {
        return status == QLatin1String("Cash Restricted") ? QColor(255, 0, 0) : QColor(192, 192, 192);
    };

    // The menu entry toggles at once, without a dialog.
    b.screen().menus().mnuChangeRestriction->trigger();
    QCOMPARE(columnOf(b.f, account, QStringLiteral("WatchStatus")).toString(), first);
    // Any toggle sets the reason to a single space.
    QCOMPARE(columnOf(b.f, account, QStringLiteral("WatchReason")).toString(), QStringLiteral(" "));
    QCOMPARE(colour(), expectedColour(first));

    // The screen's Restrict button toggles the same way as the menu entry.
    b.screen().form().cmdRestrict->click();
    QCOMPARE(columnOf(b.f, account, QStringLiteral("WatchStatus")).toString(), second);
    QCOMPARE(colour(), expectedColour(second));
    QVERIFY(b.f.services.messages().isEmpty());
    QCOMPARE(b.screen().shownAccount(), QString::number(account));
}

// ---------------------------------------------------------------------------
// Deleting

void TestMaintenance::deleteAccount_data()
{
    QTest::addColumn<bool>("ok");
    // Set up with refuseChanges before the screen loads, so deleting account 20's row fails in the
    // database.
    QTest::addColumn<bool>("refused"); // the database refuses to remove the account row
    QTest::addColumn<bool>("gone");
    // A * entry matches any text. The database's own error wording varies between backends.
    QTest::addColumn<QStringList>("messages"); // "*" stands for the database's own text
    QTest::newRow("Cancel changes nothing") << false << false << false << QStringList{"Delete this account?"};
    // OK first removes the notes, then the contacts, then the account, each with its own message.
    QTest::newRow("OK removes notes, contacts and the account")
        << true << false << true
        << QStringList{"Delete this account?", "Notes Deleted!", "Contacts Deleted!", "Deleted"};
    // A refused delete shows the question and the database error, and leaves the notes and
    // contacts in place.
    QTest::newRow("a refused delete removes nothing")
        << true << true << false << QStringList{"Delete this account?", "*"};
}

void TestMaintenance::deleteAccount()
{
    QFETCH(bool, ok);
    QFETCH(bool, refused);
    QFETCH(bool, gone);
    QFETCH(QStringList, messages);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    if (refused)
        refuseChanges(*b.f.open(), QStringLiteral("keep_twenty"), QStringLiteral("account"),
                      QStringLiteral("DELETE"), QStringLiteral("account 20 is kept"),
                      QStringLiteral("old.account = 20"));
    QVERIFY(b.load());
    b.showAccount(20);
    // Scripts the answer to the confirmation question before the menu entry is triggered.
    b.f.services.expectMessage(ok ? MessageAnswer::Ok : MessageAnswer::Cancel);
    b.screen().menus().mnuDeleteAccount->trigger();

    // Confirms that the scripted answer was used by a question.
    QVERIFY(b.f.services.scriptUsed());
    const QStringList shown = b.f.services.messages();
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        if (messages.at(i) != QLatin1String("*"))
            QCOMPARE(shown.at(i), messages.at(i));
    }
    // Only the first message is checked for OK and Cancel buttons. The later notices are not.
    for (const FakeDesktopServices::Call &call : b.f.services.calls()) {
        if (call.kind == Kind::Message) {
            QCOMPARE(call.buttons, MessageButtons::OkCancel); // the question comes first
            break;
        }
    }
    QCOMPARE(countOf(b.f, "Account", 20), gone ? 0 : 1);
    QCOMPARE(countOf(b.f, "Notes", 20), gone ? 0 : 2);
    QCOMPARE(countOf(b.f, "Contacts", 20), gone ? 0 : 2);
    // Recalls are never deleted with the account, not even on OK.
    QCOMPARE(countOf(b.f, "Recall", 20), 1); // recalls stay
    QCOMPARE(countOf(b.f, "Notes", 30), 1);
    QCOMPARE(countOf(b.f, "Contacts", 30), 1);
    // After OK the screen stands on account 10, and this also holds when the delete was refused.
    QCOMPARE(accountCount(b.f), gone ? 4 : 5);
    // After a delete the screen stands on the first account; after a
    // failure it lists all accounts again.
    QCOMPARE(b.screen().shownAccount(), ok ? QStringLiteral("10") : QStringLiteral("20"));
    // The screen's list loses the account only when the row is really gone.
    QCOMPARE(b.screen().adoPrimaryRS()->recordCount(), gone ? 4 : 5);
    if (refused)
        QCOMPARE(b.screen().panelText(2), QStringLiteral("ALL"));
}

// Deleting contacts asks no question. It removes only account 20's contacts and leaves its notes
// and the other account untouched.
void TestMaintenance::deleteContacts()
{
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    b.showAccount(20);
    b.screen().menus().mnuDeleteContacts->trigger();
    QCOMPARE(b.f.services.messages(), QStringList{QStringLiteral("Contacts Deleted!")});
    QCOMPARE(countOf(b.f, "Contacts", 20), 0);
    QCOMPARE(countOf(b.f, "Contacts", 30), 1);
    QCOMPARE(countOf(b.f, "Notes", 20), 2);
    QCOMPARE(b.screen().shownAccount(), QStringLiteral("20"));
}

void TestMaintenance::commandsWithoutAnAccount_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("messages");
    // With no account, only Delete Account and Edit Account show a message. The other commands do
    // nothing, and none of them opens a dialog.
    QTest::newRow("Delete Account") << "mnuDeleteAccount" << QStringList{"No accounts to delete"};
    QTest::newRow("Delete Contacts") << "mnuDeleteContacts" << QStringList{};
    QTest::newRow("Change Restriction") << "mnuChangeRestriction" << QStringList{};
    QTest::newRow("Edit Account") << "mnuEditAccount" << QStringList{"No account to edit"};
    QTest::newRow("Edit Status") << "mnuEditStatus" << QStringList{};
}

void TestMaintenance::commandsWithoutAnAccount()
{
    QFETCH(QString, command);
    QFETCH(QStringList, messages);
    TORVALE_BACKEND();
    // No accounts and no seed.
    Bench b(backend, false);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    // Drops whatever loading put into the message log, so only the command's own messages are
    // compared.
    b.f.services.clear();
    // Installing again keeps one set of commands: each runs once.
    QCOMPARE(installMaintenance(b.screen()), b.maintenance);
    // Commands are looked up by object name. They stay enabled with no account, so the command
    // itself must handle the empty case.
    auto *action = b.screen().findChild<QAction *>(command);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(b.f.services.messages(), messages);
    QVERIFY(b.opened.isEmpty());
    // No command creates an account.
    QCOMPARE(accountCount(b.f), 0);
}

// ---------------------------------------------------------------------------
// Collectors

void TestMaintenance::textBoxesHoldTheirColumns_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    // The TORVALE rows match none of the dialog branches below, so they check the account screen's
    // own boxes.
    QTest::addColumn<int>("length"); // that of the column the box is stored in
    // Each window and box name is paired with the column length its text must fit. The same field
    // number can appear in several windows.
    const QList<std::tuple<const char *, const char *, int>> rows{
        {"frmAddAccount", "txtFields_5", 2},
        {"frmAddAccount", "txtFields_6", 10},
        {"frmAddAccount", "txtFields_9", 30},
        {"frmAddAccount", "txtFields_8", 35},
        {"frmEditAccount", "txtFields_5", 2},
        {"frmEditAccount", "txtFields_6", 10},
        {"frmEditAccount", "txtFields_9", 30},
        {"frmEditAccount", "txtFields_8", 35},
        {"frmEditAccount", "txtFields_10", 3},
        {"contact and e-mail", "txtFields_0", 30},
        {"contact and e-mail", "txtFields_1", 35},
        {"address", "txtFields_3", 2},
        {"address", "txtFields_4", 10},
        {"frmEditCollector", "cboCollectors", 3},
        {"frmEditStatus", "cboStatus", 5},
        {"frmAddCollector", "txtCollector_0", 3},
        {"frmAddCollector", "txtCollector_1", 50},
        {"TORVALE", "txtFields_5", 2},
        {"TORVALE", "txtFields_6", 10},
        {"TORVALE", "txtFields_8", 35},
        {"TORVALE", "txtFields_9", 30},
        {"TORVALE", "txtFields_10", 3},
        {"TORVALE", "txtFields_14", 5},
    };
    for (const auto &[window, box, length] : rows)
        QTest::addRow("%s %s", window, box)
            << QString::fromLatin1(window) << QString::fromLatin1(box) << length;
}

void TestMaintenance::textBoxesHoldTheirColumns()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(int, length);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    // The results object only has to outlive the dialogs built here.
    DialogResults results;
    std::unique_ptr<QWidget> owned;
    QWidget *w = &b.screen();
    if (window == QLatin1String("frmAddAccount"))
        owned = std::make_unique<AddAccountDialog>(b.f.context());
    else if (window == QLatin1String("frmEditAccount"))
        owned = std::make_unique<EditAccountDialog>(b.f.services, results);
    else if (window == QLatin1String("contact and e-mail"))
        owned = std::make_unique<EditColFieldsDialog>(EditColFieldsDialog::Layout::ContactEmail, results);
    else if (window == QLatin1String("address"))
        owned = std::make_unique<EditColFieldsDialog>(EditColFieldsDialog::Layout::Address, results);
    else if (window == QLatin1String("frmEditCollector"))
        owned = std::make_unique<EditCollectorDialog>(results);
    else if (window == QLatin1String("frmEditStatus"))
        owned = std::make_unique<EditStatusDialog>(results);
    else if (window == QLatin1String("frmAddCollector"))
        owned = std::make_unique<AddCollectorDialog>(b.f.context());
    // With no dialog built, w stays the account screen.
    if (owned)
        w = owned.get();
    auto *widget = w->findChild<QWidget *>(box);
    QVERIFY2(widget, qPrintable(box));
    auto *edit = qobject_cast<QLineEdit *>(widget);
    // For an editable combo box the length limit sits on its line edit.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        edit = combo->lineEdit();
    QVERIFY(edit);
    QCOMPARE(edit->maxLength(), length);
    // A longer text is cut to the column's length as it is typed.
    edit->setEnabled(true);
    edit->clear();
    // One character more than allowed. The box must keep exactly length characters.
    QTest::keyClicks(edit, QString(length + 1, QLatin1Char('W')));
    QCOMPARE(edit->text().size(), length);
}

void TestMaintenance::addCollector_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("added");
    // An ID of a single space counts as no ID.
    QTest::newRow("no ID") << " "
                           << "Jane Roe"
                           << "Please, enter Collector ID"
                           << "Enter ColID" << false;
    // An empty name is refused with its own message, under the same title.
    QTest::newRow("no name") << "jr"
                             << ""
                             << "Please, enter Collector Name"
                             << "Enter ColID" << false;
    // The ID is trimmed and upper-cased before the list is checked, so trv with a trailing space
    // matches TRV.
    QTest::newRow("an ID already listed") << "trv "
                                          << "Tom Vance"
                                          << "The Collector ID TRV is already on the Collector's List."
                                          << "Enter ColID" << false;
    // The stored ID is trimmed and upper-cased to JR, and the name is stored as JANE ROE. The
    // message quotes the name as it was typed.
    QTest::newRow("trimmed and in capitals") << " jr "
                                             << "Jane Roe "
                                             << "Jane Roe  was added to the Collector's List!"
                                             << "Collector was added!" << true;
}

void TestMaintenance::addCollector()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(bool, added);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load());
    b.act = [&](QDialog &d) {
        auto &dialog = static_cast<AddCollectorDialog &>(d);
        dialog.txtCollector(0)->setText(id);
        dialog.txtCollector(1)->setText(name);
        click(d, "cmdAdd");
    };
    b.screen().menus().mnuAddCollector->trigger();

    // One add-collector dialog opens. It closes only when the collector was added.
    QCOMPARE(b.opened, QStringList{QStringLiteral("frmAddCollector")});
    QCOMPARE(b.stayedOpen, !added);
    QCOMPARE(b.f.services.messages(), QStringList{message});
    QCOMPARE(b.f.services.calls().constLast().title, title);
    // Whichever path was taken, the services must no longer report busy.
    QVERIFY(!b.f.services.isBusy());
    auto c = b.f.open();
    // Two seeded collectors, and one more when the add succeeded.
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Collectors")).toInt(), added ? 3 : 2);
    if (added)
        QCOMPARE(
            c->scalar(QStringLiteral("SELECT CollectorName FROM Collectors WHERE COLID = 'JR'")).toString(),
            QStringLiteral("JANE ROE"));
    // TRV keeps its name TRAVIS, so the refused duplicate did not overwrite it.
    QCOMPARE(c->scalar(QStringLiteral("SELECT CollectorName FROM Collectors WHERE COLID = 'TRV'")).toString(),
             QStringLiteral("TRAVIS"));
}

QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
