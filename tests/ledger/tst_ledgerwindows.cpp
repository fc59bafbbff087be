// The ledger book's windows with the fake desktop: entering checks into an
// empty and a filled ledger, the five checks in order, the return to the
// entry shown before; the search page, the result page and the update window
// with their messages; the cash-receipt dates; the account screen's entries.
#include "../accounts/AccountFixture.h"
#include "LedgerFixture.h"
#include "support/DialogScript.h"
#include "support/StrayWindows.h"

#include "accounts/AccountScreenMenus.h"
#include "ledger/CheckResultsWindow.h"
#include "ledger/DatesWindow.h"
#include "ledger/FindCheckWindow.h"
#include "ledger/LedgerCommands.h"
#include "ledger/LedgerWidgets.h"
#include "ledger/LedgerWindow.h"
#include "ledger/SearchCheckWindow.h"
#include "ledger/UpdateCheckWindow.h"
#include "ui/FlexGrid.h"
#include "ui/HelpWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;

// The ledger's fields in the order of LedgerRules::NewEntryTexts.
void fillEntry(LedgerWindow &w, const QStringList &texts)
{
    // Index 0 is the name, 1 the account number, 2 the check number and 3 the amount;
    // QStringList::value gives an empty string for a missing index, so a short list leaves the
    // rest blank.
    for (int i = 0; i < 4; ++i)
        w.txtReceived(i)->setText(texts.value(i));
    // The initial goes into the combo's edit text, so a value not yet in the list can be typed.
    w.cmbInitial()->setEditText(texts.value(4));
}

// The name box tells which entry the ledger is showing.
QString shownName(const LedgerWindow &w)
{
    return w.txtReceived(0)->text();
}

// Keeps only message boxes, dropping the busy-pointer, preview and other calls the fake also
// records.
QList<FakeDesktopServices::Call> messageCalls(const FakeDesktopServices &s)
{
    QList<FakeDesktopServices::Call> out;
    for (const auto &c : s.calls())
        if (c.kind == Kind::Message)
            out << c;
    return out;
}

// The fake desktop, noting the default answer of every question asked with one.
class DefaultsNoted final : public DesktopServices
{
public:
    // Holds the fake by reference, so the fake must outlive this object.
    explicit DefaultsNoted(FakeDesktopServices &fake) : m_fake(fake) {}
    QList<MessageAnswer> defaults;

    MessageAnswer message(const QString &text, const QString &title, MessageIcon icon,
                          MessageButtons buttons) override
    {
        return m_fake.message(text, title, icon, buttons);
    }
    MessageAnswer question(const QString &text, const QString &title, MessageButtons buttons,
                           MessageAnswer defaultAnswer, MessageIcon icon) override
    {
        // Records the default before answering; the question is then passed to the fake as a plain
        // message, so answers queued with expectMessage also serve questions, and the default
        // itself is not passed on.
        defaults << defaultAnswer;
        return m_fake.message(text, title, icon, buttons);
    }
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override
    {
        return m_fake.input(prompt, title, defaultText);
    }
    std::optional<QString> saveFileName(const QString &title, const QString &suggestedPath,
                                        const QString &filter) override
    {
        return m_fake.saveFileName(title, suggestedPath, filter);
    }
    void beep() override { m_fake.beep(); }
    void setBusyPointer(bool busy) override { m_fake.setBusyPointer(busy); }
    void processEvents() override { m_fake.processEvents(); }
    bool openInEditor(const QString &filePath) override { return m_fake.openInEditor(filePath); }
    bool openUrl(const QUrl &url) override { return m_fake.openUrl(url); }
    QString previewReport(const ReportDocument &report) override { return m_fake.previewReport(report); }
    PrintOutcome printReport(const ReportDocument &report) override { return m_fake.printReport(report); }

private:
    FakeDesktopServices &m_fake;
};

} // namespace

class TestLedgerWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    // Rows that switch to en_US would otherwise leak their locale into the next test; every window
    // a test opens must also be closed by then.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        QCOMPARE(visibleTopLevelWindows(), QStringList());
    }

    void emptyLedgerThenFirstEntry_data();
    void emptyLedgerThenFirstEntry();
    void checksInOrder_data();
    void checksInOrder();
    void returnsToTheEntryShownBefore_data();
    void returnsToTheEntryShownBefore();
    void navigationStopsAtTheEnds();
    void backDropsAnUnwrittenEntry();
    void searchPage_data();
    void searchPage();
    void searchPageListFollowsTheWindow();
    void resultPage_data();
    void resultPage();
    void updateBeforeChoosingWritesNothing_data();
    void updateBeforeChoosingWritesNothing();
    void identicalEntriesUpdatedAndDeletedTogether();
    void entryGoneMeanwhile_data();
    void entryGoneMeanwhile();
    void updateWindowChecksItsFields_data();
    void updateWindowChecksItsFields();
    void cashReceipts_data();
    void cashReceipts();
    void ledgerMenus();
    void typedAmountRefusedWhenAdding_data();
    void typedAmountRefusedWhenAdding();
    void updateActsOnTheFoundEntry_data();
    void updateActsOnTheFoundEntry();
    void deleteAsksFirst();
    void checkNumbersStoredTrimmed_data();
    void checkNumbersStoredTrimmed();
    void checkAlreadyInTheLedgerAsks();
    void listsShowNewValuesAfterUpdate();
    void questionsDefaultToNo();
    void accountScreenEntries();
    void helpInTheModalLedger();
};

void TestLedgerWindows::emptyLedgerThenFirstEntry_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typedAmount");
    QTest::addColumn<qlonglong>("cents");
    QTest::newRow("C") << "C"
                       << "1250.75" << 125075LL;
    // With en_US, the comma groups thousands: "1,250.75" is 125075 cents.
    QTest::newRow("en_US grouped") << "en_US"
                                   << "1,250.75" << 125075LL;
    // The trailing zero matters: 100.10 is 10010 cents, not 1001.
    QTest::newRow("C trailing zero") << "C"
                                     << "100.10" << 10010LL;
}

void TestLedgerWindows::emptyLedgerThenFirstEntry()
{
    QFETCH(QString, locale);
    QFETCH(QString, typedAmount);
    QFETCH(qlonglong, cents);
    // cleanup puts the default locale back to C.
    QLocale::setDefault(QLocale(locale));
    // Without entries, the ledger starts empty; the count after adding is 1.
    TORVALE_LEDGER_FIXTURE(false);
    LedgerWindow w(*f.context);
    QVERIFY(w.load());
    // Loading still succeeds and tells the user how to begin.
    QCOMPARE(
        f.services.messages(),
        QStringList{"The Ledger has no Entries! Please use the 'Add New' button to add info to the Ledger."});
    w.show();
    // The fields stay locked until Add New is pressed.
    QVERIFY(!w.txtReceived(0)->isEnabled());
    QVERIFY(w.button(QStringLiteral("cmdAddNew"))->isVisible());
    QVERIFY(!w.button(QStringLiteral("cmdUpdDB"))->isVisible());
    // Moving in an empty ledger shows no further message; only the one above is counted later.
    w.moveNext(); // nothing happens in an empty ledger
    w.moveFirst();

    w.addNew();
    QVERIFY(w.isAdding());
    QVERIFY(w.txtReceived(0)->isEnabled());
    QVERIFY(w.button(QStringLiteral("cmdUpdDB"))->isVisible());
    QVERIFY(w.button(QStringLiteral("cmdCancel"))->isVisible());
    QVERIFY(!w.button(QStringLiteral("cmdAddNew"))->isVisible());
    QVERIFY(!w.txtProcessDt()->isVisible());
    QVERIFY(!w.txtSplit()->isVisible());
    // The date picker starts on the fixture's today, 2026-12-15, the same day cashReceipts
    // expects.
    QCOMPARE(w.dtReceived()->date(), QDate(2026, 12, 15)); // today
    w.dtReceived()->setDate(QDate(2026, 12, 10));          // the user picks another day
    fillEntry(w, {"Atlas Trading", "1000129", "5001", typedAmount, "BK"});
    QVERIFY(w.updateDb());

    // Storing the entry adds no message; the one from loading is still the only one.
    QCOMPARE(f.services.messages().size(), 1);
    QVERIFY(!w.isAdding());
    QVERIFY(!w.txtReceived(0)->isEnabled());
    QVERIFY(w.txtProcessDt()->isVisible());
    QCOMPARE(shownName(w), QStringLiteral("Atlas Trading"));
    auto c = f.open();
    QCOMPARE(f.count(), 1);
    const QVariantList row =
        c->query(QStringLiteral("SELECT datereceived, accountnumber, checkno, checkamount, "
                                "linitial, processdate FROM greenbook"))
            .rows.front();
    QCOMPARE(row.at(0).toDate(), QDate(2026, 12, 10));
    QCOMPARE(row.at(1).toString(), QStringLiteral("1000129"));
    QCOMPARE(row.at(2).toString(), QStringLiteral("5001"));
    QCOMPARE(Money::fromValue(row.at(3))->cents(), cents);
    QCOMPARE(row.at(4).toString(), QStringLiteral("BK"));
    // A new entry has no process date yet.
    QVERIFY(row.at(5).isNull());
    // The initial is offered from now on.
    QCOMPARE(w.cmbInitial()->findText(QStringLiteral("BK")), 0);
    w.close();
}

void TestLedgerWindows::checksInOrder_data()
{
    QTest::addColumn<QStringList>("texts");
    // An empty message means the entry is expected to be stored.
    QTest::addColumn<QString>("message"); // empty: stored
    QTest::addColumn<QString>("focus");
    // Only the first missing field is named: the name is checked before the check number, so only
    // "Enter Account Name !" appears.
    QTest::newRow("name and check no empty")
        << QStringList{"", "1000129", "", "10", "BK"} << "Enter Account Name !"
        << "txtReceived_0";
    // Several fields are missing; the account number comes first after the name.
    QTest::newRow("number") << QStringList{"Atlas", "", "", "", ""} << "Enter Account Number !"
                            << "txtReceived_1";
    QTest::newRow("check no") << QStringList{"Atlas", "1", "", "10", "BK"} << "Enter Check Number !"
                              << "txtReceived_2";
    QTest::newRow("amount") << QStringList{"Atlas", "1", "5001", "", "BK"} << "Enter Check Amount !"
                            << "txtReceived_3";
    QTest::newRow("initial") << QStringList{"Atlas", "1", "5001", "10", ""} << "Please Initial the Ledger !"
                             << "cmbInitial";
    // With every field filled, an amount that is not money gets its own message, and focus goes
    // back to the amount box.
    QTest::newRow("12A")
        << QStringList{"Atlas", "1", "5001", "12A", "BK"}
        << "\"12A\" is not an amount of money. Type the check amount with digits and a decimal "
           "point, for example 1250.75."
        << "txtReceived_3";
    // Fields holding only blanks count as filled; only the amount must be a real amount, and the
    // name is stored as a single blank.
    QTest::newRow("blanks pass") << QStringList{" ", " ", " ", "10", " "} << ""
                                 << "";
}

void TestLedgerWindows::checksInOrder()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TORVALE_LEDGER_FIXTURE(true);
    LedgerWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    // The window must be active so that the focus check below sees where the cursor was put.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.addNew();
    fillEntry(w, texts);
    const bool stored = w.updateDb();
    if (message.isEmpty()) {
        QVERIFY(stored);
        QVERIFY(f.services.messages().isEmpty());
        QCOMPARE(f.count(), 8);
        QCOMPARE(f.count(QStringLiteral("accountname = ' '")), 1);
    } else {
        QVERIFY(!stored);
        QCOMPARE(f.services.messages(), QStringList{message});
        QVERIFY(w.isAdding());
        QCOMPARE(f.count(), 7);
        // When focus sits in the line edit of a combo, the combo's object name is the one
        // compared.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        const QString name = qobject_cast<QComboBox *>(focused->parentWidget())
                                 ? focused->parentWidget()->objectName()
                                 : focused->objectName();
        QCOMPARE(name, focus);
    }
    w.close();
}

void TestLedgerWindows::returnsToTheEntryShownBefore_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("after saving") << true;
    QTest::newRow("after cancelling") << false;
}

void TestLedgerWindows::returnsToTheEntryShownBefore()
{
    QFETCH(bool, save);
    TORVALE_LEDGER_FIXTURE(true);
    LedgerWindow w(*f.context);
    QVERIFY(w.load());
    // Account-name order: Alpha, Bravo, Bravo, Charlie, Charlie, Delta, Echo.
    QCOMPARE(shownName(w), QStringLiteral("Alpha Air"));
    // Last then previous lands on Delta Freight, one before Echo Express.
    w.moveLast();
    w.movePrevious();
    QCOMPARE(shownName(w), QStringLiteral("Delta Freight"));
    w.addNew();
    // "Aardvark Air" sorts before "Alpha Air", so after saving it becomes the first entry.
    fillEntry(w, {"Aardvark Air", "1000009", "1", "5", "BK"});
    if (save) {
        QVERIFY(w.updateDb());
        QCOMPARE(f.count(), 8);
    } else {
        w.cancelAdd();
        QCOMPARE(f.count(), 7);
    }
    QVERIFY(!w.isAdding());
    // Saving and cancelling both go back to the entry shown before Add New, not to the new one.
    QCOMPARE(shownName(w), QStringLiteral("Delta Freight"));
    QVERIFY(!w.txtReceived(0)->isEnabled());
    // The new entry takes its place in name order.
    w.moveFirst();
    QCOMPARE(shownName(w), save ? QStringLiteral("Aardvark Air") : QStringLiteral("Alpha Air"));
    QVERIFY(f.services.messages().isEmpty());
}

void TestLedgerWindows::navigationStopsAtTheEnds()
{
    TORVALE_LEDGER_FIXTURE(true);
    LedgerWindow w(*f.context);
    QVERIFY(w.load());
    // Previous on the first entry stays there.
    w.movePrevious();
    QCOMPARE(shownName(w), QStringLiteral("Alpha Air"));
    w.moveNext();
    QCOMPARE(shownName(w), QStringLiteral("Bravo Cargo"));
    w.moveLast();
    QCOMPARE(shownName(w), QStringLiteral("Echo Express"));
    // Echo Express's entry carries the process date 12/04/26.
    QCOMPARE(w.txtProcessDt()->text(), QStringLiteral("12/04/26"));
    w.moveNext();
    QCOMPARE(shownName(w), QStringLiteral("Echo Express"));
    // Positions start at 1: with 7 entries, Next on the last one stays at 7.
    QCOMPARE(w.recordSet().absolutePosition(), 7);
    w.moveFirst();
    QCOMPARE(w.recordSet().absolutePosition(), 1);
    QVERIFY(f.services.messages().isEmpty());
}

void TestLedgerWindows::backDropsAnUnwrittenEntry()
{
    TORVALE_LEDGER_FIXTURE(true);
    {
        LedgerWindow w(*f.context);
        QVERIFY(w.load());
        w.show();
        w.addNew();
        fillEntry(w, {"Atlas", "1", "5001", "10", "BK"});
        // Going back rejects the dialog and drops the entry being added.
        w.button(QStringLiteral("cmdGoBack"))->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
    QCOMPARE(f.count(), 7);
}

void TestLedgerWindows::searchPage_data()
{
    QTest::addColumn<QString>("checkNo");
    QTest::addColumn<QString>("typedDate"); // typed into the masked box, digits only
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    // Check 5001 was received twice, on December 1 and December 2.
    QTest::newRow("only a number") << "5001"
                                   << "" << 2 << ""
                                   << "";
    QTest::newRow("only a date") << ""
                                 << "120226" << 3 << ""
                                 << "";
    QTest::newRow("both") << "5001"
                          << "120226" << 1 << ""
                          << "";
    QTest::newRow("neither") << ""
                             << "" << 0 << "Enter Check Number or Date Received"
                             << "";
    QTest::newRow("number not found") << "404"
                                      << "" << 0 << "No data found for Check No: 404"
                                      << "Search By Check Number";
    QTest::newRow("date not found") << ""
                                    << "120926" << 0 << "No data found for Date: 12/09/26"
                                    << "Search by Date Received";
    // 5002 was received on December 1, so together with December 2 nothing matches.
    QTest::newRow("both not found") << "5002"
                                    << "120226" << 0 << "No data found for Check No: 5002 and Date: 12/02/26"
                                    << "Search By Check No and Date Received";
    // February has no 30th: the date is refused before any search, with the title of the date
    // search.
    QTest::newRow("a day that does not exist") << ""
                                               << "023026" << 0
                                               << "02/30/26 is not a date. Type the month, the day and the "
                                                  "year with two digits each (mm/dd/yy), a day "
                                                  "that exists in that month."
                                               << "Search by Date Received";
}

void TestLedgerWindows::searchPage()
{
    QFETCH(QString, checkNo);
    QFETCH(QString, typedDate);
    QFETCH(int, rows);
    QFETCH(QString, message);
    QFETCH(QString, title);
    TORVALE_LEDGER_FIXTURE(true);
    SearchCheckWindow w(*f.context);
    w.show();
    // An empty masked box shows only its placeholders.
    QCOMPARE(w.mskSearchDt()->maskedText(), QStringLiteral("__/__/__"));
    QCOMPARE(w.lvwResults()->headerItem()->text(0), QStringLiteral("Dt Received"));
    QCOMPARE(w.lvwResults()->columnCount(), 10);
    w.txtSearchChk()->setText(checkNo);
    w.mskSearchDt()->setFocus();
    // Starting from the first position, the typed digits fill the mask from the left.
    w.mskSearchDt()->home(false);
    QTest::keyClicks(w.mskSearchDt(), typedDate);
    // Taken before the search, so a failed search can be shown to leave the box as typed.
    const QString typedMask = w.mskSearchDt()->maskedText();
    // Enter in the check-number box starts the search, with the date box filled too.
    QTest::keyClick(w.txtSearchChk(), Qt::Key_Return); // Enter in the check-number box searches
    QCOMPARE(w.lvwResults()->topLevelItemCount(), rows);
    if (rows > 0) {
        QVERIFY(f.services.messages().isEmpty());
        // Found: both boxes emptied.
        QCOMPARE(w.txtSearchChk()->text(), QString());
        QCOMPARE(w.mskSearchDt()->maskedText(), QStringLiteral("__/__/__"));
        for (const QStringList &row : w.lvwResults()->rowTexts()) {
            if (!checkNo.isEmpty())
                QCOMPARE(row.at(3), checkNo);
            if (!typedDate.isEmpty())
                QCOMPARE(row.at(0), QStringLiteral("12/2/26"));
        }
    } else {
        const auto calls = messageCalls(f.services);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().text, message);
        QCOMPARE(calls.first().title, title);
        // Not found: what was typed stays.
        QCOMPARE(w.txtSearchChk()->text(), checkNo);
        QCOMPARE(w.mskSearchDt()->maskedText(), typedMask);
    }
    // The busy pointer is off again once the search is done, found or not.
    QVERIFY(!f.services.isBusy());
    w.close();
}

void TestLedgerWindows::searchPageListFollowsTheWindow()
{
    TORVALE_LEDGER_FIXTURE(true);
    SearchCheckWindow w(*f.context);
    w.show();
    // Checked at two sizes, so the layout follows both a smaller and a larger window.
    for (const QSize size : {QSize(900, 400), QSize(1200, 600)}) {
        w.resize(size);
        QApplication::processEvents();
        const int left = w.lvwResults()->x();
        // The list keeps the same margin on the left and right.
        QCOMPARE(w.lvwResults()->width(), w.width() - 2 * left);
        // geometry().bottom() is the last pixel row, hence the + 1; the bottom margin equals the
        // left one.
        QCOMPARE(w.lvwResults()->geometry().bottom() + 1, w.height() - left);
        QVERIFY(w.lvwResults()->y() > w.txtSearchChk()->geometry().bottom());
    }
    w.close();
}

void TestLedgerWindows::resultPage_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("checks"); // check numbers found, sorted
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    // Account 1000001 holds checks 5001 and 5003.
    QTest::newRow("account") << "Account Number"
                             << "Enter Account No"
                             << "1000001" << QStringList{"5001", "5003"} << ""
                             << "";
    QTest::newRow("account not found") << "Account Number"
                                       << "Enter Account No"
                                       << "77" << QStringList{} << "No data found for this Account No: 77"
                                       << "";
    QTest::newRow("check number") << "Check Number"
                                  << "Enter Check No"
                                  << "7007" << QStringList{"7007", "7007"} << ""
                                  << "";
    QTest::newRow("check number not found") << "Check Number"
                                            << "Enter Check No"
                                            << "1" << QStringList{} << "No data found for Check No: 1"
                                            << "Search By Check Number";
    // 100.10 and 100.1 are the same amount, 10010 cents, and find both 5001 entries.
    QTest::newRow("amount with trailing zero") << "Check Amount"
                                               << "Enter Check Amt"
                                               << "100.10" << QStringList{"5001", "5001"} << ""
                                               << "";
    QTest::newRow("amount without") << "Check Amount"
                                    << "Enter Check Amt"
                                    << "100.1" << QStringList{"5001", "5001"} << ""
                                    << "";
    // A whole number is taken as dollars: 1500 is 150000 cents, check 9009.
    QTest::newRow("whole amount") << "Check Amount"
                                  << "Enter Check Amt"
                                  << "1500" << QStringList{"9009"} << ""
                                  << "";
    QTest::newRow("amount not found") << "Check Amount"
                                      << "Enter Check Amt"
                                      << "100.01" << QStringList{} << "No data found for Check Amt: 100.01"
                                      << "";
    // Text that is not money is refused with a warning and no title.
    QTest::newRow("amount not money") << "Check Amount"
                                      << "Enter Check Amt"
                                      << "12A" << QStringList{}
                                      << "\"12A\" is not an amount of money. Type the check amount with "
                                         "digits and a decimal point, for example "
                                         "1250.75."
                                      << "";
    // No search runs, so the list from before stays.
    QTest::newRow("another mode searches nothing") << "Invoice"
                                                   << "Account Number"
                                                   << "5001" << QStringList{"old"} << "<none>"
                                                   << "";
}

void TestLedgerWindows::resultPage()
{
    QFETCH(QString, mode);
    QFETCH(QString, prompt);
    QFETCH(QString, typed);
    QFETCH(QStringList, checks);
    QFETCH(QString, message);
    QFETCH(QString, title);
    TORVALE_LEDGER_FIXTURE(true);
    CheckResultsWindow w(*f.context, mode);
    w.show();
    QCOMPARE(w.Label1()->text(), prompt);
    // A list from an earlier search is cleared by the next.
    w.lvwResults()->showEntries({LedgerStore::Entry(10, QStringLiteral("old"))});
    w.txtSearch()->setText(typed);
    QTest::keyClick(w.txtSearch(), Qt::Key_Return);
    QStringList found;
    for (const QStringList &row : w.lvwResults()->rowTexts())
        found << row.at(3);
    found.sort();
    QCOMPARE(found, checks);
    const auto calls = messageCalls(f.services);
    if (message.isEmpty() || message == QLatin1String("<none>")) {
        QVERIFY(calls.isEmpty());
    } else {
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().text, message);
        QCOMPARE(calls.first().title, title);
        QCOMPARE(calls.first().icon, MessageIcon::Warning);
    }
    // Emptied after every search, found or not.
    QCOMPARE(w.txtSearch()->text(), QString());
    QVERIFY(!f.services.isBusy());
    // Two busy calls on every row, including the mode that searches nothing.
    QCOMPARE(f.services.count(Kind::Busy), 2); // the hourglass, then the arrow
    w.close();
}

void TestLedgerWindows::updateBeforeChoosingWritesNothing_data()
{
    QTest::addColumn<bool>("searched");
    QTest::addColumn<bool>("deleting");
    QTest::newRow("update before a search") << false << false;
    QTest::newRow("delete before a search") << false << true;
    QTest::newRow("update with no row chosen") << true << false;
    QTest::newRow("delete with no row chosen") << true << true;
}

void TestLedgerWindows::updateBeforeChoosingWritesNothing()
{
    QFETCH(bool, searched);
    QFETCH(bool, deleting);
    TORVALE_LEDGER_FIXTURE(true);
    UpdateCheckWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    if (searched) {
        w.txtCheckNo()->setText(QStringLiteral("7007"));
        w.mskRDate()->setText(QStringLiteral("12/02/26"));
        w.find();
        // The grid's row count includes its header row: header plus the two 7007 entries.
        QCOMPARE(w.grdUpdate()->rows(), 3);
    }
    // Fields typed by hand name an entry that exists; still nothing is written.
    w.txtReceived(2)->setText(QStringLiteral("7007"));
    w.txtReceived(3)->setText(QStringLiteral("1"));
    // Update and delete alike refuse until a row of the list is chosen.
    QVERIFY(!(deleting ? w.deleteEntry() : w.updateEntry()));
    QCOMPARE(f.services.messages(),
             QStringList{
                 "Choose the check first: search by its check number and date received, then click its row "
                 "in the list. Nothing was changed."});
    QCOMPARE(f.count(), 7);
    // Both 7007 entries still carry 12.34.
    QCOMPARE(f.count(QStringLiteral("checkamount = ?"), {Money::fromCents(1234).toVariant()}), 2);
    w.close();
}

void TestLedgerWindows::identicalEntriesUpdatedAndDeletedTogether()
{
    TORVALE_LEDGER_FIXTURE(true);
    // A staff list configured in the settings file starts the "Initial" list.
    QFile ini(f.context->settingsFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The initials are written in the settings file's own order, ZZ before AB, not sorted.
    ini.write("[Ledger]\r\nInitials=ZZ, AB\r\n");
    ini.close();
    UpdateCheckWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    QCOMPARE(w.cmbLinitial()->itemText(0), QStringLiteral("ZZ"));
    QCOMPARE(w.cmbLinitial()->itemText(1), QStringLiteral("AB"));
    QCOMPARE(w.cmbLinitial()->count(), 5); // and BK, LM, PR from the book
    // No entry has a processing initial yet, so that list starts empty.
    QCOMPARE(w.cmbPInitial()->count(), 0);
    QCOMPARE(w.mskPDate()->maskedText(), QStringLiteral("__/__/__"));

    w.txtCheckNo()->setText(QStringLiteral("7007"));
    w.mskRDate()->setText(QStringLiteral("12/02/26"));
    w.find();
    QCOMPARE(w.grdUpdate()->rows(), 3);
    // Column 3 of grid row 1 is the account name.
    QCOMPARE(w.grdUpdate()->textMatrix(1, 3), QStringLiteral("Charlie Lines"));
    // Row 2 is the second of the two identical entries; choosing either fills the same fields.
    w.chooseRow(2);
    QCOMPARE(w.dtReceived()->date(), QDate(2026, 12, 2));
    QCOMPARE(w.txtReceived(0)->text(), QStringLiteral("Charlie Lines"));
    QCOMPARE(w.txtReceived(1)->text(), QStringLiteral("1000004"));
    QCOMPARE(w.txtReceived(2)->text(), QStringLiteral("7007"));
    QCOMPARE(w.txtReceived(3)->text(), QStringLiteral("12.34"));
    QCOMPARE(w.cmbLinitial()->currentText(), QStringLiteral("BK"));
    w.txtReceived(3)->setText(QStringLiteral("12.43"));
    w.mskPDate()->setText(QStringLiteral("12/05/26"));
    w.cmbPInitial()->setEditText(QStringLiteral("LM"));
    w.txtReceived(5)->setText(QStringLiteral("261205-01"));
    // The split flag is typed in lower case and written as "N".
    w.txtSplit()->setText(QStringLiteral("n"));
    QVERIFY(w.updateEntry());
    // Said with what was written.
    QCOMPARE(f.services.messages(), QStringList{"Record was Updated!! \n"
                                                "Written to 2 identical entries:\n"
                                                "Date Received: 12/2/26\n"
                                                "Account Name: Charlie Lines\n"
                                                "Account Number: 1000004\n"
                                                "Check No.: 7007\n"
                                                "Check Amount: 12.43\n"
                                                "Initial: BK\n"
                                                "Process Date: 12/05/26\n"
                                                "Initials (Process Date): LM\n"
                                                "Batch Number: 261205-01\n"
                                                "Split Check: N"});
    // Both identical entries carry every new value, compared against 1243 cents.
    QCOMPARE(f.count(QStringLiteral("checkno = '7007' AND checkamount = ? AND processdate = '12/05/26' AND "
                                    "pinitial = 'LM' AND batchnumber = '261205-01' AND splitcheck = 'N'"),
                     {Money::fromCents(1243).toVariant()}),
             2);
    // Cleared: the boxes, the grid, the date picker on today.
    QCOMPARE(w.grdUpdate()->rows(), 1);
    QCOMPARE(w.txtCheckNo()->text(), QString());
    QCOMPARE(w.mskRDate()->maskedText(), QStringLiteral("__/__/__"));
    QCOMPARE(w.mskPDate()->maskedText(), QStringLiteral("__/__/__"));
    QCOMPARE(w.txtReceived(3)->text(), QString());
    QCOMPARE(w.cmbPInitial()->currentText(), QString());
    QCOMPARE(w.dtReceived()->date(), QDate(2026, 12, 15));
    QCOMPARE(w.cmbLinitial()->count(), 5); // the lists stay
    // The processing-initial list now offers the initial just written.
    QCOMPARE(w.cmbPInitial()->count(), 1); // with the initials just written
    QCOMPARE(w.cmbPInitial()->itemText(0), QStringLiteral("LM"));

    w.txtCheckNo()->setText(QStringLiteral("7007"));
    w.mskRDate()->setText(QStringLiteral("12/02/26"));
    w.find();
    // Found again, the chosen entry shows the process date written above.
    w.chooseRow(1);
    QCOMPARE(w.mskPDate()->maskedText(), QStringLiteral("12/05/26"));
    f.services.clear();
    // Yes answers the delete question that comes first.
    f.services.expectMessage(MessageAnswer::Yes);
    QVERIFY(w.deleteEntry());
    QCOMPARE(f.services.messages(),
             (QStringList{
                 "Delete check 7007 of account 1000004, received 12/2/26, from the ledger? This removes 2 "
                 "identical entries.",
                 "Record Deleted!"}));
    // 7 entries less the 2 identical ones leaves 5.
    QCOMPARE(f.count(), 5);
    QCOMPARE(f.count(QStringLiteral("checkno = '7007'")), 0);

    // Searching again finds nothing and empties both boxes.
    f.services.clear();
    w.txtCheckNo()->setText(QStringLiteral("7007"));
    w.mskRDate()->setText(QStringLiteral("12/02/26"));
    w.find();
    // A search that finds nothing empties both boxes as well.
    QCOMPARE(f.services.messages(), QStringList{"No Data found for this Check No and Date Received!"});
    QCOMPARE(w.txtCheckNo()->text(), QString());
    QCOMPARE(w.mskRDate()->maskedText(), QStringLiteral("__/__/__"));
    w.close();
}

void TestLedgerWindows::entryGoneMeanwhile_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("message");
    QTest::newRow("update")
        << false
        << "Nothing was updated: this check is no longer in the ledger as it was found (it was "
           "changed or removed at another workstation). Search for it again.";
    QTest::newRow("delete")
        << true
        << "Nothing was deleted: this check is no longer in the ledger as it was found (it was "
           "changed or removed at another workstation). Search for it again.";
}

void TestLedgerWindows::entryGoneMeanwhile()
{
    QFETCH(bool, deleting);
    QFETCH(QString, message);
    TORVALE_LEDGER_FIXTURE(true);
    UpdateCheckWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    w.txtCheckNo()->setText(QStringLiteral("9009"));
    w.mskRDate()->setText(QStringLiteral("12/03/26"));
    w.find();
    w.chooseRow(1);
    // Another workstation removes the entry.
    f.open()->exec(QStringLiteral("DELETE FROM greenbook WHERE checkno = '9009'"));
    QVERIFY(!(deleting ? w.deleteEntry() : w.updateEntry()));
    QCOMPARE(f.services.messages(), QStringList{message});
    // Only the other connection's delete took effect: 7 - 1 = 6.
    QCOMPARE(f.count(), 6);
    // The fields stay for another try.
    QCOMPARE(w.txtReceived(2)->text(), QStringLiteral("9009"));
    w.close();
}

void TestLedgerWindows::updateWindowChecksItsFields_data()
{
    QTest::addColumn<QString>("checkNo");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("processDate");
    QTest::addColumn<QString>("message");
    // The first three rows are refused by the search itself; the last two find 9009 and are
    // refused on update.
    QTest::newRow("no check number") << ""
                                     << "12/03/26"
                                     << ""
                                     << ""
                                     << "Enter Check Number";
    QTest::newRow("no date") << "9009"
                             << ""
                             << ""
                             << ""
                             << "Enter Date Received!";
    QTest::newRow("no such day")
        << "9009"
        << "02/30/26"
        << ""
        << ""
        << "02/30/26 is not a date. Type the month, the day and the year with two digits "
           "each (mm/dd/yy), a day that exists in that month.";
    QTest::newRow("amount not money")
        << "9009"
        << "12/03/26"
        << "12A"
        << ""
        << "\"12A\" is not an amount of money. Type the check amount with digits and "
           "a decimal point, for example 1250.75.";
    // April has 30 days, so 04/31/26 does not exist.
    QTest::newRow("process date that does not exist")
        << "9009"
        << "12/03/26"
        << "1500"
        << "04/31/26"
        << "04/31/26 is not a date. Type the month, the day and the year with two digits each (mm/dd/yy), a "
           "day "
           "that exists in that month.";
}

void TestLedgerWindows::updateWindowChecksItsFields()
{
    QFETCH(QString, checkNo);
    QFETCH(QString, received);
    QFETCH(QString, amount);
    QFETCH(QString, processDate);
    QFETCH(QString, message);
    TORVALE_LEDGER_FIXTURE(true);
    UpdateCheckWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    w.txtCheckNo()->setText(checkNo);
    w.mskRDate()->setText(received);
    w.find();
    // Only when the search found the entry (header plus at least one row) is the update tried with
    // the typed amount and process date.
    if (w.grdUpdate()->rows() > 1) {
        w.chooseRow(1);
        w.txtReceived(3)->setText(amount);
        w.mskPDate()->setText(processDate);
        QVERIFY(!w.updateEntry());
    }
    QCOMPARE(f.services.messages(), QStringList{message});
    // Check 9009 keeps its 1500.00 and its process date 12/04/26 in every row.
    QCOMPARE(f.count(QStringLiteral("processdate = '12/04/26' AND checkamount = ?"),
                     {Money::fromCents(150000).toVariant()}),
             1);
    w.close();
}

void TestLedgerWindows::cashReceipts_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<qlonglong>("total");
    // 10010 + 1234 + 1234 + 150000 = 162478 cents for 5001, the two 7007 entries and 9009.
    QTest::newRow("both ends") << QDate(2026, 12, 2) << QDate(2026, 12, 3)
                               << QStringList{"5001", "7007", "7007", "9009"} << 162478LL;
    // 10010 + 7500 = 17510 cents for 5001 and 5002 of December 1.
    QTest::newRow("one day") << QDate(2026, 12, 1) << QDate(2026, 12, 1) << QStringList{"5001", "5002"}
                             << 17510LL;
    // No checks in the range: the report still comes with a zero total.
    QTest::newRow("empty") << QDate(2026, 12, 5) << QDate(2026, 12, 15) << QStringList{} << 0LL;
}

void TestLedgerWindows::cashReceipts()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, checks);
    QFETCH(qlonglong, total);
    TORVALE_LEDGER_FIXTURE(true);
    DatesWindow w(*f.context);
    QCOMPARE(w.windowTitle(), QStringLiteral("Enter Report Dates"));
    // The first of the month and today.
    QCOMPARE(w.dteStart()->date(), QDate(2026, 12, 1));
    QCOMPARE(w.dteEnd()->date(), QDate(2026, 12, 15));
    w.setWindowTitle(DatesWindow::cashReceiptCaption());
    w.show();
    w.dteStart()->setDate(first);
    w.dteEnd()->setDate(last);
    // OK produces one preview of the report and accepts the dialog.
    w.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(f.services.count(Kind::Preview), 1);
    const ReportDocument report = *f.services.lastReport();
    QStringList printed;
    // Column 3 of each printed row is the check number.
    for (const QVariantList &row : report.rows)
        printed << row.at(3).toString();
    QCOMPARE(printed, checks);
    QVERIFY(report.landscape);
    // Column 4 of the total row holds the sum of the amounts.
    QCOMPARE(Money::fromValue(report.totalRow.at(4))->cents(), total);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void TestLedgerWindows::ledgerMenus()
{
    TORVALE_LEDGER_FIXTURE(true);
    DialogScript script;
    LedgerWindow w(*f.context);
    // Each dialog the ledger opens is handed to the script instead of being run modally, so the
    // steps below act on it.
    w.setDialogRunner([&script](QDialog &d) { return script.run(d); });
    QVERIFY(w.load());
    w.show();
    // The processing menus are hidden in this window.
    QVERIFY(!w.menuAction(QStringLiteral("mniProcessDate"))->isVisible());
    QVERIFY(!w.menuAction(QStringLiteral("mniBatchNumber"))->isVisible());
    QVERIFY(!w.menuAction(QStringLiteral("mniRpProcessDt"))->isVisible());
    QVERIFY(w.menuAction(QStringLiteral("mniUpdateRecord"))->isEnabled());

    // Cancelling the dates dialog prints nothing: no preview is counted.
    script.then(QStringLiteral("frmDates"), [](QDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Cash Receipt Report"));
        d.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    });
    w.menuAction(QStringLiteral("mniRPDReceived"))->trigger();
    QCOMPARE(f.services.count(Kind::Preview), 0);

    script.then(QStringLiteral("frmSearchCheck"), [](QDialog &d) {
        auto &search = static_cast<SearchCheckWindow &>(d);
        search.txtSearchChk()->setText(QStringLiteral("5002"));
        search.search();
        QCOMPARE(search.lvwResults()->topLevelItemCount(), 1);
        d.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    });
    w.menuAction(QStringLiteral("mnuSearch"))->trigger();

    // The update window removes Alpha Air's check; the ledger shows it gone.
    QCOMPARE(shownName(w), QStringLiteral("Alpha Air"));
    // Deletes check 5002 of account 1000002, which is Alpha Air's entry, through the update window
    // opened from the menu.
    script.then(QStringLiteral("frmUpdateCheck"), [&f](QDialog &d) {
        auto &update = static_cast<UpdateCheckWindow &>(d);
        update.txtCheckNo()->setText(QStringLiteral("5002"));
        update.mskRDate()->setText(QStringLiteral("12/01/26"));
        update.find();
        update.chooseRow(1);
        f.services.expectMessage(MessageAnswer::Yes); // "Delete check 5002 ...?"
        QVERIFY(update.deleteEntry());
        d.findChild<QPushButton *>(QStringLiteral("cmdExit"))->click();
    });
    w.menuAction(QStringLiteral("mniUpdateRecord"))->trigger();
    QVERIFY(script.finished());
    // The script ran each window once, in the order the menus were triggered.
    QCOMPARE(script.opened(), (QStringList{"frmDates", "frmSearchCheck", "frmUpdateCheck"}));
    // After the update window closes, the ledger reloads: 6 entries, and Bravo Cargo is first in
    // name order.
    QCOMPARE(w.recordSet().recordCount(), 6);
    QCOMPARE(shownName(w), QStringLiteral("Bravo Cargo"));

    // While an entry is being added the other windows stay closed.
    w.addNew();
    QVERIFY(!w.menuAction(QStringLiteral("mnuSearch"))->isEnabled());
    w.cancelAdd();
    QVERIFY(w.menuAction(QStringLiteral("mnuSearch"))->isEnabled());
    w.close();
}

void TestLedgerWindows::typedAmountRefusedWhenAdding_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: stored as `cents`
    QTest::addColumn<qlonglong>("cents");
    // %1 is replaced by the typed text of each row.
    const QString notMoney = QStringLiteral("\"%1\" is not an amount of money. Type the check amount with "
                                            "digits and a decimal point, for example 1250.75.");
    // Each case runs in both locales, so C accepts the same thousands commas as en_US.
    for (const char *locale : {"C", "en_US"}) {
        const QByteArray l(locale);
        // A comma that does not group three digits before the point is refused, whatever the
        // locale.
        for (const char *typed : {"125,50", "12,50", "1,2,3", "1250,75"})
            QTest::newRow(l + " " + typed) << locale << typed << notMoney.arg(QLatin1String(typed)) << 0LL;
        // One cent above the largest amount the field takes.
        QTest::newRow(l + " too large") << locale << "10,000,000,000,000.00"
                                        << "\"10,000,000,000,000.00\" is too large; Check Amount takes "
                                           "amounts up to 9,999,999,999,999.99."
                                        << 0LL;
        // The largest amount is accepted and read back as 999999999999999 cents.
        QTest::newRow(l + " largest") << locale << "9,999,999,999,999.99"
                                      << "" << 999999999999999LL;
        // "12,550" is read as twelve thousand five hundred fifty: 1255000 cents.
        QTest::newRow(l + " grouped") << locale << "12,550"
                                      << "" << 1255000LL;
    }
}

// A misplaced comma or an amount the database could not give back exactly
// is refused with a message naming the field, and nothing is stored.
void TestLedgerWindows::typedAmountRefusedWhenAdding()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(qlonglong, cents);
    // The C row uses QLocale::c() itself.
    QLocale::setDefault(locale == QLatin1String("C") ? QLocale::c() : QLocale(locale));
    TORVALE_LEDGER_FIXTURE(true);
    LedgerWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    w.addNew();
    // Check number 6001 is not in the book, so the stored row can be read back by it.
    fillEntry(w, {"Atlas Trading", "1000129", "6001", typed, "BK"});
    const bool stored = w.updateDb();
    if (!message.isEmpty()) {
        QVERIFY(!stored);
        QCOMPARE(f.services.messages(), QStringList{message});
        QVERIFY(w.isAdding());
        QCOMPARE(f.count(), 7);
    } else {
        QVERIFY(stored);
        QVERIFY(f.services.messages().isEmpty());
        // Read back exactly as typed.
        const QVariant amount =
            f.open()->scalar(QStringLiteral("SELECT checkamount FROM greenbook WHERE checkno = '6001'"));
        QCOMPARE(Money::fromValue(amount)->cents(), cents);
    }
    w.close();
}

void TestLedgerWindows::updateActsOnTheFoundEntry_data()
{
    QTest::addColumn<QString>("typedCheckNo");
    QTest::addColumn<QString>("storedCheckNo");
    // Another check of the same account and day, and a new number with blanks.
    QTest::newRow("number of another check") << "5004"
                                             << "5004";
    // The typed blanks are dropped, so 5005 is stored.
    QTest::newRow("new number with blanks") << " 5005 "
                                            << "5005";
}

// The update writes the entry that was found, every field the window shows,
// whatever the Check No. box was changed to.
void TestLedgerWindows::updateActsOnTheFoundEntry()
{
    QFETCH(QString, typedCheckNo);
    QFETCH(QString, storedCheckNo);
    TORVALE_LEDGER_FIXTURE(true);
    // Adds a second check, 5004 of 40.00, for account 1000001 on December 1, making 8 entries.
    addEntry(*f.open(), QDate(2026, 12, 1), QStringLiteral("1000001"), QStringLiteral("Bravo Cargo"),
             QStringLiteral("5004"), 4000, QStringLiteral("BK"));
    UpdateCheckWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    w.txtCheckNo()->setText(QStringLiteral("5001"));
    w.mskRDate()->setText(QStringLiteral("12/01/26"));
    w.find();
    // Only one entry, 5001 of December 1, matches: header plus one row.
    QCOMPARE(w.grdUpdate()->rows(), 2);
    w.chooseRow(1);
    w.dtReceived()->setDate(QDate(2026, 12, 5));
    w.txtReceived(0)->setText(QStringLiteral("Bravo Cargo Ltd"));
    w.txtReceived(1)->setText(QStringLiteral("1000011"));
    // The check number is changed to the row's value, either the other check's number or a new
    // one.
    w.txtReceived(2)->setText(typedCheckNo);
    w.txtReceived(3)->setText(QStringLiteral("101.10"));
    w.cmbLinitial()->setEditText(QStringLiteral("LM"));
    QVERIFY(w.updateEntry());
    const QStringList messages = f.services.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.front().startsWith(QLatin1String("Record was Updated!! \n")),
             qPrintable(messages.front()));
    QVERIFY2(messages.front().contains(QLatin1String("Account Name: Bravo Cargo Ltd")),
             qPrintable(messages.front()));
    QVERIFY2(messages.front().contains(QLatin1String("Check No.: ") + storedCheckNo),
             qPrintable(messages.front()));
    // Still 8 entries: the found entry is rewritten, not added again.
    QCOMPARE(f.count(), 8);
    QCOMPARE(
        f.count(QStringLiteral("datereceived = ? AND accountname = 'Bravo Cargo Ltd' AND accountnumber = "
                               "'1000011' AND checkno = ? AND checkamount = ? AND linitial = 'LM'"),
                {QDate(2026, 12, 5), storedCheckNo, Money::fromCents(10110).toVariant()}),
        1);
    // The found entry is gone from its old place; the other check is untouched.
    QCOMPARE(f.count(QStringLiteral("accountnumber = '1000001' AND checkno = '5001'")), 0);
    // The 5004 entry added above is untouched even when the updated entry takes its number.
    QCOMPARE(f.count(QStringLiteral("datereceived = ? AND accountname = 'Bravo Cargo' AND accountnumber = "
                                    "'1000001' AND checkno = '5004' AND checkamount = ? AND linitial = 'BK'"),
                     {QDate(2026, 12, 1), Money::fromCents(4000).toVariant()}),
             1);
    w.close();
}

// "&Delete" asks first, saying how many entries go; No removes nothing.
void TestLedgerWindows::deleteAsksFirst()
{
    TORVALE_LEDGER_FIXTURE(true);
    UpdateCheckWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    w.txtCheckNo()->setText(QStringLiteral("7007"));
    w.mskRDate()->setText(QStringLiteral("12/02/26"));
    w.find();
    w.chooseRow(1);
    // No answers the question, so nothing is deleted and the row stays chosen.
    f.services.expectMessage(MessageAnswer::No);
    QVERIFY(!w.deleteEntry());
    QCOMPARE(f.count(), 7);
    QCOMPARE(
        f.services.messages(),
        QStringList{"Delete check 7007 of account 1000004, received 12/2/26, from the ledger? This removes "
                    "2 identical entries."});
    // The question offers Yes and No.
    QCOMPARE(f.services.calls().back().buttons, MessageButtons::YesNo);
    QCOMPARE(w.txtReceived(2)->text(), QStringLiteral("7007")); // still chosen

    f.services.clear();
    f.services.expectMessage(MessageAnswer::Yes);
    QVERIFY(w.deleteEntry());
    // The queued Yes was used to answer the question.
    QVERIFY(f.services.scriptUsed());
    // The question, then "Record Deleted!".
    QCOMPARE(f.services.messages().size(), 2);
    QCOMPARE(f.services.messages().back(), QStringLiteral("Record Deleted!"));
    QCOMPARE(f.count(), 5);
    QCOMPARE(f.count(QStringLiteral("checkno = '7007'")), 0);
    w.close();
}

void TestLedgerWindows::checkNumbersStoredTrimmed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sought");
    // Blanks typed on entry are dropped before storing.
    QTest::newRow("blank after") << "6010 "
                                 << "6010";
    QTest::newRow("blanks around") << "  6010  "
                                   << "6010";
    // Blanks typed in a search are dropped before searching.
    QTest::newRow("sought with a blank") << "6010"
                                         << "6010 ";
}

// A check number is stored without surrounding blanks, and found so.
void TestLedgerWindows::checkNumbersStoredTrimmed()
{
    QFETCH(QString, typed);
    QFETCH(QString, sought);
    TORVALE_LEDGER_FIXTURE(true);
    LedgerWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    w.addNew();
    fillEntry(w, {"Atlas Trading", "1000129", typed, "10", "BK"});
    QVERIFY(w.updateDb());
    QCOMPARE(f.count(QStringLiteral("checkno = '6010'")), 1);

    SearchCheckWindow search(*f.context);
    search.show();
    search.txtSearchChk()->setText(sought);
    search.search();
    QCOMPARE(search.lvwResults()->topLevelItemCount(), 1);
    search.close();

    UpdateCheckWindow update(*f.context);
    QVERIFY(update.load());
    update.show();
    update.txtCheckNo()->setText(sought);
    // The entry was received today, 12/15/26, the default date when adding.
    update.mskRDate()->setText(QStringLiteral("12/15/26"));
    update.find();
    // Header plus the one entry found.
    QCOMPARE(update.grdUpdate()->rows(), 2);
    update.close();
    w.close();
}

// A check already in the ledger (same account, number and amount) is added
// again only when the user says so.
void TestLedgerWindows::checkAlreadyInTheLedgerAsks()
{
    TORVALE_LEDGER_FIXTURE(true);
    LedgerWindow w(*f.context);
    QVERIFY(w.load());
    w.show();
    // Another amount is another check.
    w.addNew();
    // One cent more than the stored 100.10 is another check, so no question is asked.
    fillEntry(w, {"Bravo Cargo", "1000001", "5001", "100.11", "BK"});
    QVERIFY(w.updateDb());
    QVERIFY(f.services.messages().isEmpty());
    QCOMPARE(f.count(), 8);

    w.addNew();
    // "5001 " and "100.1" are the stored 5001 of 10010 cents on account 1000001, received 12/1/26,
    // so the question is asked.
    fillEntry(w, {"Bravo Cargo", "1000001", "5001 ", "100.1", "BK"});
    f.services.expectMessage(MessageAnswer::No);
    // No keeps the window in adding mode and writes nothing.
    QVERIFY(!w.updateDb());
    QCOMPARE(f.services.messages(),
             QStringList{"Check 5001 of account 1000001 for 100.10 is already in the ledger (received "
                         "12/1/26). Add it again?"});
    QCOMPARE(f.services.calls().back().buttons, MessageButtons::YesNo);
    QVERIFY(w.isAdding());
    QCOMPARE(f.count(), 8);

    f.services.clear();
    f.services.expectMessage(MessageAnswer::Yes);
    // Yes stores the same check a second time.
    QVERIFY(w.updateDb());
    QVERIFY(f.services.scriptUsed());
    QVERIFY(!w.isAdding());
    QCOMPARE(f.count(QStringLiteral("accountnumber = '1000001' AND checkno = '5001' AND checkamount = ?"),
                     {Money::fromCents(10010).toVariant()}),
             2);
    w.close();
}

// After "Record was Updated!!" the ledger and the initials lists show what
// was written.
void TestLedgerWindows::listsShowNewValuesAfterUpdate()
{
    TORVALE_LEDGER_FIXTURE(true);
    DialogScript script;
    LedgerWindow w(*f.context);
    w.setDialogRunner([&script](QDialog &d) { return script.run(d); });
    QVERIFY(w.load());
    w.show();
    QCOMPARE(shownName(w), QStringLiteral("Alpha Air"));
    script.then(QStringLiteral("frmUpdateCheck"), [&f](QDialog &d) {
        auto &update = static_cast<UpdateCheckWindow &>(d);
        update.txtCheckNo()->setText(QStringLiteral("5002"));
        update.mskRDate()->setText(QStringLiteral("12/01/26"));
        update.find();
        update.chooseRow(1);
        // "Aaron Air" sorts before "Alpha Air", so the updated entry becomes the first one the
        // ledger shows.
        update.txtReceived(0)->setText(QStringLiteral("Aaron Air"));
        update.txtReceived(3)->setText(QStringLiteral("76"));
        update.cmbLinitial()->setEditText(QStringLiteral("QX"));
        update.mskPDate()->setText(QStringLiteral("12/06/26"));
        update.cmbPInitial()->setEditText(QStringLiteral("RZ"));
        QVERIFY(update.updateEntry());
        QVERIFY(f.services.messages().front().startsWith(QLatin1String("Record was Updated!! ")));
        // Both initial lists offer the initials just written.
        QVERIFY(update.cmbLinitial()->findText(QStringLiteral("QX")) >= 0);
        QVERIFY(update.cmbPInitial()->findText(QStringLiteral("RZ")) >= 0);
        d.findChild<QPushButton *>(QStringLiteral("cmdExit"))->click();
    });
    w.menuAction(QStringLiteral("mniUpdateRecord"))->trigger();
    QVERIFY(script.finished());
    // Once the update window closes, the ledger shows the entry with its new values.
    QCOMPARE(shownName(w), QStringLiteral("Aaron Air"));
    QCOMPARE(w.txtReceived(3)->text(), QStringLiteral("76"));
    QCOMPARE(w.cmbInitial()->currentText(), QStringLiteral("QX"));
    QCOMPARE(w.txtProcessDt()->text(), QStringLiteral("12/06/26"));
    QCOMPARE(w.txtPInitial()->text(), QStringLiteral("RZ"));
    QVERIFY(w.cmbInitial()->findText(QStringLiteral("QX")) >= 0);
    w.close();
}

// A careless Enter neither deletes nor enters a check twice.
void TestLedgerWindows::questionsDefaultToNo()
{
    TORVALE_LEDGER_FIXTURE(true);
    // Wraps the fixture's fake, so the questions' defaults are noted while the scripted answers
    // still come from the fake.
    DefaultsNoted noted(f.services);
    // Windows built on this context ask their questions through the wrapper.
    AppContext context(noted, f.clock, f.folder(), f.context->connectionString());
    UpdateCheckWindow update(context);
    QVERIFY(update.load());
    update.show();
    update.txtCheckNo()->setText(QStringLiteral("9009"));
    update.mskRDate()->setText(QStringLiteral("12/03/26"));
    update.find();
    update.chooseRow(1);
    // No declines the delete question.
    f.services.expectMessage(MessageAnswer::No);
    QVERIFY(!update.deleteEntry());
    update.close();

    LedgerWindow w(context);
    QVERIFY(w.load());
    w.show();
    w.addNew();
    // The same account, number and amount as the stored 9009, so the duplicate question is asked.
    fillEntry(w, {"Echo Express", "1000005", "9009", "1500", "LM"});
    f.services.expectMessage(MessageAnswer::No);
    QVERIFY(!w.updateDb());
    QVERIFY(f.services.scriptUsed());
    // Both questions, delete and duplicate, default to No.
    QCOMPARE(noted.defaults, (QList<MessageAnswer>{MessageAnswer::No, MessageAnswer::No}));
    QCOMPARE(f.count(), 7);
    w.close();
}

void TestLedgerWindows::accountScreenEntries()
{
    TORVALE_BACKEND();
    AccountFixture a(backend);
    QVERIFY2(a.isValid(), qPrintable(a.error()));
    fillLedger(*a.open());
    QVERIFY(a.loadScreen());
    // Installing twice returns the object from the first call.
    LedgerCommands *commands = installLedgerCommands(*a.screen);
    QCOMPARE(installLedgerCommands(*a.screen), commands);
    DialogScript script;
    commands->setDialogRunner([&script](QDialog &d) { return script.run(d); });
    const AccountScreenMenus &menus = a.screen->menus();
    QVERIFY(menus.mnuLedgerBook->isEnabled());
    QVERIFY(menus.mnuFindCheck->isEnabled());

    script.then(QStringLiteral("frmLedger"), [](QDialog &d) {
        auto &ledger = static_cast<LedgerWindow &>(d);
        QCOMPARE(ledger.windowTitle(), QStringLiteral("Check Ledger"));
        QCOMPARE(ledger.txtReceived(0)->text(), QStringLiteral("Alpha Air"));
        ledger.goBack();
    });
    menus.mnuLedgerBook->trigger();

    // The chooser stays open without blocking the account screen.
    menus.mnuFindCheck->trigger();
    FindCheckWindow *chooser = commands->findCheckWindow();
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    QVERIFY(!chooser->isModal());
    script.then(QStringLiteral("frmShowCheck"), [](QDialog &d) {
        auto &show = static_cast<CheckResultsWindow &>(d);
        QCOMPARE(show.Label1()->text(), QStringLiteral("Enter Check Amt"));
        // 75.00 matches only check 5002.
        show.txtSearch()->setText(QStringLiteral("75"));
        show.findChecks();
        QCOMPARE(show.lvwResults()->topLevelItemCount(), 1);
        d.findChild<QPushButton *>(QStringLiteral("cmdBack"))->click();
    });
    // Choosing the amount sets the search field and opens the result window with the amount
    // prompt.
    chooser->findChild<QPushButton *>(QStringLiteral("cmdCheckAmt"))->click();
    QCOMPARE(commands->checkSearchField(), QStringLiteral("Check Amount"));
    QVERIFY(!chooser->isVisible()); // hidden after a choice
    menus.mnuFindCheck->trigger();
    // Triggering the menu again shows the hidden chooser rather than making a new one.
    QCOMPARE(commands->findCheckWindow(), chooser); // the same chooser, shown again
    QVERIFY(chooser->isVisible());
    chooser->findChild<QPushButton *>(QStringLiteral("cmdBack"))->click();
    QVERIFY(!chooser->isVisible());
    QVERIFY(script.finished());
    QCOMPARE(script.opened(), (QStringList{"frmLedger", "frmShowCheck"}));
    a.screen->close();
    // The screen is destroyed here, before the fixture.
    a.screen.reset();
}

// F1 in the ledger, a modal dialog, opens the bookkeeper's page of the guide
// in a help window that can be used while the ledger waits.
void TestLedgerWindows::helpInTheModalLedger()
{
    TORVALE_BACKEND();
    AccountFixture a(backend);
    QVERIFY2(a.isValid(), qPrintable(a.error()));
    fillLedger(*a.open());
    QVERIFY(a.loadScreen());
    installLedgerCommands(*a.screen); // the program's own runner: QDialog::exec()
    bool helped = false;
    // The callback runs once the ledger is shown modally by exec(); the checks then act on it
    // while exec() waits.
    whenModal([&](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("frmLedger"));
        auto *ledger = static_cast<LedgerWindow *>(modal);
        // F1 opens the help window.
        QTest::keyClick(ledger, Qt::Key_F1);
        HelpWindow *help = a.help->window();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->txtPage()->source(), QUrl(QStringLiteral("qrc:/guide/bookkeeper.md")));
        // The help window becomes the active modal widget above the ledger, so it can be used
        // while the ledger waits.
        QCOMPARE(QApplication::activeModalWidget(), help);
        help->close();
        // Closing the help gives the ledger back its place as the active modal widget.
        QCOMPARE(QApplication::activeModalWidget(), modal);
        helped = true;
        // Closing the ledger ends its exec(), so the menu trigger below returns.
        ledger->close();
    });
    a.screen->menus().mnuLedgerBook->trigger();
    // Makes sure the callback ran at all, since the checks inside it prove nothing otherwise.
    QVERIFY(helped);
    QVERIFY(a.services.messages().isEmpty());
    a.screen->close();
}

QTEST_MAIN(TestLedgerWindows)
#include "tst_ledgerwindows.moc"
