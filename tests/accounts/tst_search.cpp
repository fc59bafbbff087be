// The account search on the account screen: the chooser, the search windows
// and the searches in the screen's current list, driven through the windows
// the way a collector uses them.
#include "AccountFixture.h"
#include "support/DialogScript.h"
#include "support/StrayWindows.h"

#include "accounts/DialogResults.h"
#include "accounts/FilterCommands.h"
#include "accounts/GetSearchDialog.h"
#include "accounts/RiskSummaryPanel.h"
#include "accounts/SearchAccountDialog.h"
#include "accounts/SearchCommands.h"
#include "accounts/SearchCompaniesDialog.h"
#include "accounts/SearchKinds.h"
#include "accounts/SearchOthersDialog.h"
#include "core/db/RecordSet.h"
#include "ui/FlexGrid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace torvale;

namespace {

// Five accounts in number order, the database's order of the full list.
void fill(Connection &c)
{
    // One account row. Null pointers stand for columns left NULL, and company names, phones and
    // balances are chosen so that individual searches and sort orders tell the accounts apart.
    struct Row
    {
        int account;
        const char *company;
        const char *address1;
        const char *address2;
        const char *phone;
        const char *fax;
        const char *email;
        qint64 balance; // whole dollars
    };
    // 108 and 215 share a company name, so the order of the list decides which one is found. 42's
    // name has an apostrophe and its phone is bare digits. Only 108 has a fax and a second line of
    // "PO Box 12". 300's name holds a percent sign. 215 has the highest balance and 300 the
    // lowest.
    const Row rows[] = {
        {7, "Alpha Air Freight", "1 Runway Road", nullptr, "(281) 555-0107", nullptr, "ap@alpha.test", 500},
        {42, "O'Brien Cargo", "9 Hangar Lane", "Suite 4", "7135550142", nullptr, "Billing@OBrien.test", 2500},
        {108, "Shared Name Inc", "55 Dock St", "PO Box 12", "(206) 555-0108", "(713) 555-0199", nullptr, 100},
        {215, "Shared Name Inc", "77 Gate Ave", "Building 9", "(713) 555-0101", nullptr, "ar@shared.test",
         9000},
        {300, "Zulu 100% Freight", "3 Tower Rd", nullptr, nullptr, nullptr, "ap@zulu.test", 50},
    };
    // A null pointer becomes a null QVariant, so the column is stored as NULL rather than as an
    // empty string.
    auto text = [](const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
    for (const Row &r : rows)
        c.exec(QStringLiteral(
                   "INSERT INTO account (account, company, address1, address2, phone, fax, email, balance, "
                   "collector) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'TRV')"),
               {r.account, text(r.company), text(r.address1), text(r.address2), text(r.phone), text(r.fax),
                text(r.email), r.balance});
    // Only 7 and 108 get a risk row. The risk cell then reads $150,000.00 for 7, $999.00 for 108,
    // and is empty for every other account.
    const QString risk =
        QStringLiteral("INSERT INTO RiskHundredThous (accountnumber, totalbalance) VALUES (?, ?)");
    c.exec(risk, {7, 150000});
    c.exec(risk, {108, 999});
}

// Requires the button to be visible and enabled, as a user could only click such a button;
// otherwise the test fails with the button's name.
void press(QDialog &d, const QString &name)
{
    auto *b = d.findChild<QAbstractButton *>(name);
    QVERIFY2(b, qPrintable(name));
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(name));
    b->click();
}

// The name is captured by value because the act runs later, when the script reaches its window.
DialogScript::Act pressing(const QString &name)
{
    return [name](QDialog &d) { press(d, name); };
}

// Checks radio optSearch_N and then presses cmdSearch. N runs from 0 to 5 in the chooser's order:
// account, company, phone, fax, email, street.
DialogScript::Act choosing(int option)
{
    return [option](QDialog &d) {
        press(d, QStringLiteral("optSearch_%1").arg(option));
        press(d, QStringLiteral("cmdSearch"));
    };
}

// Types into Text1 and presses Enter there.
DialogScript::Act typing(const QString &text)
{
    return [text](QDialog &d) {
        auto *edit = d.findChild<QLineEdit *>(QStringLiteral("Text1"));
        QVERIFY(edit);
        // keyClicks sends one key event per character, so leading and trailing blanks reach the
        // edit as a user would type them.
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// Closes the window as its close box would, without pressing any of its buttons.
DialogScript::Act closing()
{
    return [](QDialog &d) { d.close(); };
}

// Holds one account screen with its search and filter commands. Every search window those commands
// open is played by the script instead of by a real modal loop.
struct SearchScreen
{
    explicit SearchScreen(const QString &backend, bool withAccounts = true) : f(backend, false)
    {
        // Skipped when withAccounts is false, which leaves the account table empty for the
        // emptyList test.
        if (f.isValid() && withAccounts)
            fill(*f.open());
    }
    // The commands can be installed only after loadScreen has built f.screen. Returns false if the
    // fixture is invalid or the screen fails to load.
    bool start()
    {
        if (!f.isValid() || !f.loadScreen())
            return false;
        search = installSearch(*f.screen);
        // Every dialog opened by the search commands goes to the script, which plays the act
        // queued for it and returns the dialog result in place of exec.
        search->setDialogRunner([this](QDialog &d) { return script.run(d); });
        filters = installFilters(*f.screen);
        return true;
    }
    AccountScreen &screen() { return *f.screen; }
    QString shown() { return f.screen->shownAccount(); }
    // Positions are 1-based: position 5 shows 300, the last of the five accounts, and position 4
    // shows 215.
    void goTo(int position) { f.screen->adoPrimaryRS()->setAbsolutePosition(position); }

    AccountFixture f;
    DialogScript script;
    SearchCommands *search = nullptr;
    FilterCommands *filters = nullptr;
};

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase();
    void cleanup();
    void searches_data();
    void searches();
    void foundAccountBringsItsLists_data();
    void foundAccountBringsItsLists();
    void cancelPathsChangeNothing_data();
    void cancelPathsChangeNothing();
    void sharedCompanyFollowsTheOrder_data();
    void sharedCompanyFollowsTheOrder();
    void emptyList();
    void notFoundInAFilteredList_data();
    void notFoundInAFilteredList();
    void apostropheFindsTheStoredBacktick();
    void windowsNameTheirControls();
    void chooserTakesEveryWayOfChoosing_data();
    void chooserTakesEveryWayOfChoosing();
};

void TestSearch::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestSearch::cleanup()
{
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

// Each row picks a chooser option, names the window and texts expected, types a value, and gives
// the expected account, message and status word. An empty message column means no message is
// expected.
void TestSearch::searches_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // the account shown afterwards
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QString>("status");  // the status word the window handed back

    const QString account = QStringLiteral("Find Account Number...");
    const QString company = QStringLiteral("Find Company...");
    const QString phone = QStringLiteral("Search Phone Number...\nFormat:(###) ###-####");
    const QString fax = QStringLiteral("Search Fax Number...\nFormat:(###) ###-####");
    const QString email = QStringLiteral("Search Email Address...");
    const QString street = QStringLiteral("Search Street Address...");

    // Every search starts on the last account, 300.
    QTest::newRow("account") << 0 << "frmSearchAccount"
                             << "Account Search" << account << "42"
                             << "42"
                             << ""
                             << "Account Search";
    // "00042" finds account 42, so the typed number is compared as a number rather than as text.
    QTest::newRow("account with leading zeros") << 0 << "frmSearchAccount"
                                                << "Account Search" << account << "00042"
                                                << "42"
                                                << ""
                                                << "Account Search";
    // A non-numeric entry leaves the screen on 300, where the search started.
    QTest::newRow("account with a letter") << 0 << "frmSearchAccount"
                                           << "Account Search" << account << "4A2"
                                           << "300"
                                           << "Account search number must be numeric!"
                                           << "Account Search";
    // A miss moves to the first account, 7, and the message quotes the text exactly as typed,
    // zeros included.
    QTest::newRow("account not found") << 0 << "frmSearchAccount"
                                       << "Account Search" << account << "0999"
                                       << "7"
                                       << "Account 0999 not found!"
                                       << "Account Search";
    QTest::newRow("company with an apostrophe") << 1 << "frmSearchCompanies"
                                                << "Company Search" << company << "O'Brien Cargo"
                                                << "42"
                                                << ""
                                                << "Company Search";
    // A company that is not found is quoted in single quotes, its own apostrophes kept.
    QTest::newRow("company with an apostrophe, not found") << 1 << "frmSearchCompanies"
                                                           << "Company Search" << company << "O'Neil's"
                                                           << "7"
                                                           << "'O'Neil's' not found!"
                                                           << "Company Search";
    // The typed text is trimmed and compared without regard to case. Of the two "Shared Name Inc"
    // accounts, the first in list order, 108, is found.
    QTest::newRow("company in other case, with blanks") << 1 << "frmSearchCompanies"
                                                        << "Company Search" << company << "  shared NAME inc "
                                                        << "108"
                                                        << ""
                                                        << "Company Search";
    // "Zulu%" does not find "Zulu 100% Freight", so the percent sign is matched literally and the
    // search is not a prefix search.
    QTest::newRow("company: percent is no wildcard") << 1 << "frmSearchCompanies"
                                                     << "Company Search" << company << "Zulu%"
                                                     << "7"
                                                     << "'Zulu%' not found!"
                                                     << "Company Search";
    QTest::newRow("phone in the stored shape") << 2 << "frmSearchOthers"
                                               << "Phone Search" << phone << "(713) 555-0101"
                                               << "215"
                                               << ""
                                               << "Phone Search";
    // 215's phone is stored as "(713) 555-0101". Its bare digits find nothing, so the typed phone
    // is compared with the stored text unchanged.
    QTest::newRow("phone as bare digits") << 2 << "frmSearchOthers"
                                          << "Phone Search" << phone << "7135550101"
                                          << "7"
                                          << "'7135550101' not found!"
                                          << "Phone Search";
    QTest::newRow("fax") << 3 << "frmSearchOthers"
                         << "Fax Search" << fax << "(713) 555-0199"
                         << "108"
                         << ""
                         << "Fax Search";
    QTest::newRow("email in other case") << 4 << "frmSearchOthers"
                                         << "Email Search" << email << "BILLING@obrien.TEST"
                                         << "42"
                                         << ""
                                         << "Email Search";
    // The status word is "Street Search" even though the window's caption reads "Street Address
    // Search". A lower-case entry still matches the first address line.
    QTest::newRow("street, first line") << 5 << "frmSearchOthers"
                                        << "Street Address Search" << street << "77 gate ave"
                                        << "215"
                                        << ""
                                        << "Street Search";
    // The second address line is searched too: 108's "PO Box 12" appears only there.
    QTest::newRow("street only on the second line") << 5 << "frmSearchOthers"
                                                    << "Street Address Search" << street << "PO Box 12"
                                                    << "108"
                                                    << ""
                                                    << "Street Search";
    QTest::newRow("street nowhere") << 5 << "frmSearchOthers"
                                    << "Street Address Search" << street << "1 Nowhere Rd"
                                    << "7"
                                    << "'1 Nowhere Rd' not found!"
                                    << "Street Search";
}

void TestSearch::searches()
{
    QFETCH(int, option);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(QString, status);

    TORVALE_BACKEND();
    SearchScreen s(backend);
    QVERIFY(s.start());
    // Every row starts on 300, so reaching account 7 after a miss shows that the search moved to
    // the first account rather than staying put.
    s.goTo(5);
    QCOMPARE(s.shown(), QStringLiteral("300"));
    // Acts are queued in the order the windows open: the chooser first, then the search window
    // that the chosen option opens.
    s.script.then(QStringLiteral("frmGetSearch"), choosing(option));
    s.script.then(window, [&](QDialog &d) {
        QCOMPARE(d.windowTitle(), caption);
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("Label1"))->text(), label);
        typing(typed)(d);
    });
    // Clicking the screen's real cmdSearch button runs the whole chooser-to-search path through
    // the script.
    QTest::mouseClick(s.screen().form().cmdSearch, Qt::LeftButton);

    // True only if every queued act ran, so a window that never opened fails here.
    QVERIFY(s.script.finished());
    QCOMPARE(s.shown(), shown);
    QCOMPARE(s.f.services.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(s.screen().dialogResults().status(), status);
    // Slot 0 holds the trimmed typed text for found, failed and rejected searches alike.
    QCOMPARE(s.screen().dialogResults().value(0), typed.trimmed());
}

void TestSearch::foundAccountBringsItsLists_data()
{
    // 1-based list position shown before the search; the screen is moved there with Next moves so
    // that the lists of that account are loaded.
    QTest::addColumn<int>("startPosition"); // the list position shown before the search
    QTest::addColumn<QString>("kind");      // "account", "company" or "phone"
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("note");    // the first note shown, "" for none
    QTest::addColumn<QString>("recalls"); // the recall panel
    QTest::addColumn<QString>("risk");    // the first risk cell
    // Moving from 7 to 108 brings 108's note, its empty recall panel and its $999.00 risk row.
    QTest::newRow("account 108 from 7") << 1 << "account"
                                        << "108"
                                        << "108"
                                        << "on 108"
                                        << "No recalls"
                                        << "$999.00";
    // 42 has the two recalls inserted below and no risk row, so the risk cell is empty.
    QTest::newRow("company of 42 from 108") << 3 << "company"
                                            << "O'Brien Cargo"
                                            << "42"
                                            << "on 42"
                                            << "2 recalls"
                                            << "";
    // 215 has no note, so the note column is expected to be empty.
    QTest::newRow("phone of 215 from 42") << 2 << "phone"
                                          << "(713) 555-0101"
                                          << "215"
                                          << ""
                                          << "No recalls"
                                          << "";
    // A company that matches nothing lands back on 7, whose risk row shows $150,000.00 and which
    // has no note.
    QTest::newRow("nothing found, back on 7 from 108") << 3 << "company"
                                                       << "Nobody Inc"
                                                       << "7"
                                                       << ""
                                                       << "No recalls"
                                                       << "$150,000.00";
}

void TestSearch::foundAccountBringsItsLists()
{
    QFETCH(int, startPosition);
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, note);
    QFETCH(QString, recalls);
    QFETCH(QString, risk);
    TORVALE_BACKEND();
    SearchScreen s(backend);
    {
        auto c = s.f.open();
        // The column named Date is passed through the backend dialect's ident, since DATE is an
        // SQL reserved word.
        const QString insertNote =
            QStringLiteral("INSERT INTO Notes (Account, Note, Code, %1) VALUES (?, ?, ?, ?)")
                .arg(c->dialect().ident(QStringLiteral("Date")));
        c->exec(insertNote, {42, QStringLiteral("on 42"), QStringLiteral("Active Account"),
                             QDateTime(QDate(2025, 12, 1), QTime(10, 0))});
        c->exec(insertNote, {108, QStringLiteral("on 108"), QStringLiteral("Active Account"),
                             QDateTime(QDate(2025, 12, 2), QTime(11, 0))});
        // Both recalls are for 42 and fall on the fixture clock's today, so 42's panel reads "2
        // recalls".
        for (const QTime &time : {QTime(10, 0), QTime(11, 30)})
            c->exec(QStringLiteral("INSERT INTO Recall (RecallDate, RecallTime, Collector, Account, Status) "
                                   "VALUES (?, ?, 'Guest', 42, 'open')"),
                    {s.f.clock.today(), time});
    }
    QVERIFY(s.start());
    // A move to the starting account loads its lists.
    for (int i = 1; i < startPosition; ++i)
        s.screen().moveList(ListMove::Next);
    // Guards that each row really starts on another account, so the checks below prove that the
    // search moved the screen.
    QVERIFY(s.shown() != shown);

    // What the screen shows behind a message while the user reads it.
    const FlexGrid &notes = *s.screen().form().msfNotes;
    // The shown account, the first data row's note cell (empty when the grid has only its header
    // row), the recall panel text and the first risk cell.
    auto lists = [&] {
        return QStringList{s.shown(), notes.rows() > 1 ? notes.textMatrix(1, 2) : QString(),
                           s.screen().panelText(4), s.screen().form().riskSummary->cellText(0, 0)};
    };
    QStringList behindTheMessage;
    // The screen must be the active window, or the move of focus into the message box would not be
    // reported.
    QVERIFY(QTest::qWaitForWindowActive(s.f.screen.get()));
    // Takes one snapshot of the lists when focus first enters the window named FakeModalBox, so it
    // shows what is on screen while a message is open.
    const QMetaObject::Connection watch =
        connect(qApp, &QApplication::focusChanged, this, [&](QWidget *, QWidget *now) {
            if (now && now->window()->objectName() == QLatin1String("FakeModalBox") &&
                behindTheMessage.isEmpty())
                behindTheMessage = lists();
        });

    if (kind == QLatin1String("account"))
        s.search->FindAccount(value);
    else if (kind == QLatin1String("company"))
        s.search->FindCompany(value);
    else
        s.search->FindOthers(QStringLiteral("Phone"), value);
    // The lambda captures locals by reference, so it is disconnected before any later focus change
    // could run it.
    disconnect(watch);

    const QStringList expected{shown, note, recalls, risk};
    QCOMPARE(lists(), expected);
    // A search that finds nothing says so over the account it went back to,
    // whose lists are already shown.
    QCOMPARE(behindTheMessage.isEmpty(), s.f.services.messages().isEmpty());
    if (!behindTheMessage.isEmpty())
        QCOMPARE(behindTheMessage, expected);
}

void TestSearch::cancelPathsChangeNothing_data()
{
    // how holds the name of a button to press, or "close" for the close box, or "blank" for typing
    // only spaces and pressing Enter.
    QTest::addColumn<int>("option"); // -1: the chooser itself is left
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("opened");
    const QStringList chooser{QStringLiteral("frmGetSearch")};
    // Command1 is the chooser's Back button, as this row's name says.
    QTest::newRow("chooser Back") << -1 << "Command1" << chooser;
    QTest::newRow("chooser close box") << -1 << "close" << chooser;
    QTest::newRow("account Cancel") << 0 << "cmdCancel" << (chooser + QStringList{"frmSearchAccount"});
    QTest::newRow("account, nothing typed") << 0 << "blank" << (chooser + QStringList{"frmSearchAccount"});
    QTest::newRow("company close box") << 1 << "close" << (chooser + QStringList{"frmSearchCompanies"});
    QTest::newRow("company, nothing typed") << 1 << "blank" << (chooser + QStringList{"frmSearchCompanies"});
    QTest::newRow("phone Cancel") << 2 << "cmdCancel" << (chooser + QStringList{"frmSearchOthers"});
    QTest::newRow("street, nothing typed") << 5 << "blank" << (chooser + QStringList{"frmSearchOthers"});
}

void TestSearch::cancelPathsChangeNothing()
{
    QFETCH(int, option);
    QFETCH(QString, how);
    QFETCH(QStringList, opened);

    TORVALE_BACKEND();
    SearchScreen s(backend);
    QVERIFY(s.start());
    // Position 4 shows 215, which every cancel path must leave unchanged.
    s.goTo(4);
    // Words left in the slots by an earlier window must not start a search.
    s.screen().dialogResults().setStatus(QStringLiteral("Company Name"));
    s.screen().dialogResults().setValue(0, QStringLiteral("Shared Name Inc"));
    // Picks the way out: close box, blanks plus Enter, or pressing the named button.
    const DialogScript::Act leave = how == QLatin1String("close")   ? closing()
                                    : how == QLatin1String("blank") ? typing(QStringLiteral("   "))
                                                                    : pressing(how);
    if (option < 0) {
        s.script.then(QStringLiteral("frmGetSearch"), leave);
    } else {
        s.script.then(QStringLiteral("frmGetSearch"), choosing(option));
        s.script.then(opened.last(), leave);
    }
    QTest::mouseClick(s.screen().form().cmdSearch, Qt::LeftButton);

    // The windows opened, in order, must be exactly the expected ones, so no search window follows
    // a cancel.
    QCOMPARE(s.script.opened(), opened);
    QVERIFY(s.script.finished());
    QCOMPARE(s.shown(), QStringLiteral("215"));
    QVERIFY(s.f.services.messages().isEmpty());
}

void TestSearch::sharedCompanyFollowsTheOrder_data()
{
    QTest::addColumn<bool>("byBalance");
    QTest::addColumn<QString>("found");
    // In account order, 108 comes before 215. In high-to-low balance order, 215 (9000) comes
    // before 108 (100).
    QTest::newRow("numeric sort") << false << "108";
    QTest::newRow("high to low balance") << true << "215";
}

void TestSearch::sharedCompanyFollowsTheOrder()
{
    QFETCH(bool, byBalance);
    QFETCH(QString, found);
    TORVALE_BACKEND();
    SearchScreen s(backend);
    QVERIFY(s.start());
    if (byBalance)
        s.filters->BalanceSort();
    else
        s.filters->NumericSort();
    // Starting from the last position, the first match in the current order is found, not the next
    // match after the current account.
    s.goTo(5);
    QVERIFY(s.search->FindCompany(QStringLiteral("Shared Name Inc")));
    QCOMPARE(s.shown(), found);
    QVERIFY(s.f.services.messages().isEmpty());
}

void TestSearch::emptyList()
{
    TORVALE_BACKEND();
    SearchScreen s(backend, false);
    QVERIFY(s.start());
    // With no accounts, each find returns false and adds its own message. The account message is
    // unquoted, while the company and address messages are quoted.
    QVERIFY(!s.search->FindCompany(QStringLiteral("Alpha")));
    QVERIFY(!s.search->FindAccount(QStringLiteral("7")));
    QVERIFY(!s.search->FindAddress(QStringLiteral("1 Runway Road")));
    QCOMPARE(s.f.services.messages(),
             (QStringList{QStringLiteral("'Alpha' not found!"), QStringLiteral("Account 7 not found!"),
                          QStringLiteral("'1 Runway Road' not found!")}));
}

void TestSearch::notFoundInAFilteredList_data()
{
    QTest::addColumn<QString>("list"); // "collector MJK", "zone PACIFIC" or "balance"
    QTest::addColumn<QString>("kind"); // "account" or "company"
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message"); // empty: found
    // Appended on a new line after the not-found message; %1 names what the active filter shows.
    const QString filtered = QStringLiteral(
        "\nThe list is filtered: it shows only %1. Choose ALL under Filter to search every account.");
    QTest::newRow("account outside the collector's list")
        << "collector MJK"
        << "account"
        << "7"
        << QStringLiteral("Account 7 not found!") + filtered.arg(QStringLiteral("collector MJK's accounts"));
    QTest::newRow("company outside the collector's list")
        << "collector MJK"
        << "company"
        << "Alpha Air Freight"
        << QStringLiteral("'Alpha Air Freight' not found!") +
               filtered.arg(QStringLiteral("collector MJK's accounts"));
    QTest::newRow("account outside the zone's list")
        << "zone PACIFIC"
        << "account"
        << "7"
        << QStringLiteral("Account 7 not found!") +
               filtered.arg(QStringLiteral("the accounts in the PACIFIC time zone"));
    // 42 belongs to MJK, so it is found, and an empty message means the find returns true.
    QTest::newRow("account in the collector's list") << "collector MJK"
                                                     << "account"
                                                     << "42"
                                                     << "";
    // A sort is not a filter, so the not-found message carries no filter note.
    QTest::newRow("another order holds every account") << "balance"
                                                       << "account"
                                                       << "999" << QStringLiteral("Account 999 not found!");
    // Setting the filter back to ALL removes the filter note from later messages.
    QTest::newRow("the filter taken off again") << "collector MJK, then ALL"
                                                << "account"
                                                << "999" << QStringLiteral("Account 999 not found!");
}

void TestSearch::notFoundInAFilteredList()
{
    QFETCH(QString, list);
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QString, message);
    TORVALE_BACKEND();
    SearchScreen s(backend);
    // Makes 42 collector MJK's account with state CA before the screen loads; account 7 lies
    // outside both the collector filter and the zone filter.
    s.f.open()->exec(QStringLiteral("UPDATE account SET collector = 'MJK', state = 'CA' WHERE account = 42"));
    QVERIFY(s.start());
    DialogResults &results = s.screen().dialogResults();
    if (list.startsWith(QLatin1String("collector"))) {
        // The status slot is set to "collector" before this SetFilter call and to "filter" before
        // the ALL call below, so each call runs with its own status word.
        results.setStatus(QStringLiteral("collector"));
        s.filters->SetFilter(QStringLiteral("MJK"));
    } else if (list.startsWith(QLatin1String("zone"))) {
        s.filters->ZoneFilter(QStringLiteral("PACIFIC"));
    } else {
        s.filters->BalanceSort();
    }
    if (list.endsWith(QLatin1String("ALL"))) {
        results.setStatus(QStringLiteral("filter"));
        s.filters->SetFilter(QStringLiteral("ALL"));
    }
    // Applying filters and sorts must not show any message, so every message counted afterwards
    // comes from the find.
    QVERIFY(s.f.services.messages().isEmpty());
    const bool found =
        kind == QLatin1String("account") ? s.search->FindAccount(value) : s.search->FindCompany(value);
    QCOMPARE(found, message.isEmpty());
    QCOMPARE(s.f.services.messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

void TestSearch::apostropheFindsTheStoredBacktick()
{
    TORVALE_BACKEND();
    SearchScreen s(backend);
    // As the add-account window stores it.
    s.f.open()->exec(QStringLiteral("UPDATE account SET company = 'O`Brien Cargo' WHERE account = 42"));
    QVERIFY(s.start());
    s.goTo(5);
    s.script.then(QStringLiteral("frmGetSearch"), choosing(1));
    s.script.then(QStringLiteral("frmSearchCompanies"), typing(QStringLiteral("O'Brien Cargo")));
    QTest::mouseClick(s.screen().form().cmdSearch, Qt::LeftButton);
    QVERIFY(s.script.finished());
    QCOMPARE(s.shown(), QStringLiteral("42"));
    QVERIFY(s.f.services.messages().isEmpty());
}

void TestSearch::windowsNameTheirControls()
{
    // The dialogs are only constructed, never shown; each must already carry an object name, a
    // title and no minimise or maximise buttons.
    DialogResults results;
    GetSearchDialog chooser(results);
    SearchAccountDialog account(results);
    SearchCompaniesDialog company(results);
    SearchOthersDialog others(results);
    // SearchOthersDialog is given the third search kind before it is checked.
    others.setKind(SearchKinds::all().at(2));
    for (QDialog *d : std::initializer_list<QDialog *>{&chooser, &account, &company, &others}) {
        QVERIFY(!d->objectName().isEmpty());
        QVERIFY2(!d->windowTitle().isEmpty(), qPrintable(d->objectName()));
        QVERIFY2(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)),
                 qPrintable(d->objectName()));
        for (QWidget *w : d->findChildren<QWidget *>()) {
            // Every button and line edit needs an accessible name; a failure names it as
            // dialog.control.
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w))
                QVERIFY2(!w->accessibleName().isEmpty(),
                         qPrintable(d->objectName() + u'.' + w->objectName()));
        }
    }
    QStringList options;
    for (int i = 0; i < 6; ++i)
        options << chooser.option(i)->text();
    QCOMPARE(options, (QStringList{"Account Number", "Company Name", "Phone Number", "Fax Number",
                                   "Email Address", "Street Address"}));
    // With nothing chosen, the first option is checked and the chosen kind is "Account Number".
    QVERIFY(chooser.option(0)->isChecked());
    QCOMPARE(chooser.chosenKind(), QStringLiteral("Account Number"));
}

void TestSearch::chooserTakesEveryWayOfChoosing_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("how");   // how the option is set
    QTest::addColumn<QString>("leave"); // how the window is left
    QTest::newRow("click, Enter") << 1 << "click"
                                  << "Enter";
    // Each Down press moves the check one option on from the first one, which has focus when the
    // window opens.
    QTest::newRow("arrow keys, keypad Enter") << 2 << "keys"
                                              << "keypad Enter";
    QTest::newRow("screen reader toggle, Enter") << 4 << "toggle"
                                                 << "Enter";
    QTest::newRow("set checked, Search") << 5 << "set"
                                         << "cmdSearch";
    // An empty how changes nothing, so option 0, checked by default, is the one accepted.
    QTest::newRow("first option kept, Enter") << 0 << ""
                                              << "Enter";
}

void TestSearch::chooserTakesEveryWayOfChoosing()
{
    QFETCH(int, option);
    QFETCH(QString, how);
    QFETCH(QString, leave);
    DialogResults results;
    GetSearchDialog chooser(results);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    QRadioButton *target = chooser.option(option);
    if (how == QLatin1String("click")) {
        QTest::mouseClick(target, Qt::LeftButton);
    } else if (how == QLatin1String("keys")) {
        // Sends Down to whichever widget has focus, relying on focus starting on option 0 and
        // moving the check with it.
        for (int i = 0; i < option; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    } else if (how == QLatin1String("set")) {
        target->setChecked(true);
    } else if (how == QLatin1String("toggle")) {
        // Uses the accessibility toggle action a screen reader would call. The check is then
        // polled because the action may take effect only after the event loop runs.
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(target);
        QVERIFY(button && button->actionInterface());
        const QString action = QAccessibleActionInterface::toggleAction();
        QVERIFY2(button->actionInterface()->actionNames().contains(action), qPrintable(action));
        button->actionInterface()->doAction(action);
        QTRY_VERIFY(target->isChecked());
    }
    QVERIFY(target->isChecked());
    QCOMPARE(chooser.chosenKind(), target->text());

    if (leave == QLatin1String("cmdSearch"))
        chooser.searchButton()->click();
    else
        QTest::keyClick(QApplication::focusWidget(),
                        leave == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Enter,
                        leave == QLatin1String("Enter") ? Qt::NoModifier : Qt::KeypadModifier);
    // Leaving by any route must hide and accept the chooser and put the chosen option's text into
    // the status slot.
    QVERIFY(!chooser.isVisible());
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QCOMPARE(results.status(), target->text());
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
