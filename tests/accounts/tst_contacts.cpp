// The contacts of the shown account: the contacts window's grid, "&New"
// handing over to the add window, "&Add Contact", and leaving without adding.
#include "AccountFixture.h"
#include "support/StrayWindows.h"

#include "accounts/AddContactsWindow.h"
#include "accounts/ContactsCommands.h"
#include "accounts/ContactsWindow.h"
#include "core/db/RecordSet.h"
#include "ui/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;

// Account 20 has three contacts, entered out of name order; account 30 none.
void seed(Connection &c)
{
    // One insert with eight placeholders, filled positionally in the column order listed, is
    // reused for every seeded row.
    const QString sql =
        QStringLiteral("INSERT INTO Contacts (Account, ContactName, Email, Phone, Fax, MakeCall, "
                       "SendEmail, SendFax) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Zoe Park goes in first so the grid's name order is tested against insertion order; she has
    // Email ticked only.
    c.exec(sql, {20, QStringLiteral("Zoe Park"), QStringLiteral("zoe@bravo.example"),
                 QStringLiteral("555-0101"), QStringLiteral("555-0102"), false, true, false});
    c.exec(sql, {20, QStringLiteral("Adam Cole"), QStringLiteral("adam@bravo.example"),
                 QStringLiteral("555-0201"), QString(), true, false, true});
    // Every column but the name is NULL, so the grid must turn NULL text and NULL flags into empty
    // cells.
    c.exec(sql, {20, QStringLiteral("Mia Ford"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                 QVariant()});
    // A contact of account 10 makes four rows in all; it must never show for account 20, and
    // leavingStoresNothing counts it in the total of 4.
    c.exec(sql, {10, QStringLiteral("Other Account"), QString(), QString(), QString(), true, true, true});
}

// Counts through a freshly opened connection, so it sees only what the windows actually stored.
int contactsOf(AccountFixture &f, int account)
{
    return f.open()
        ->scalar(QStringLiteral("SELECT count(*) FROM Contacts WHERE Account = ?"), {account})
        .toInt();
}

// Collects the text of every cell row by row, starting at row 1 so the heading row 0 is left out;
// a grid holding only its heading gives an empty list, which is how the account-30 row of
// grid_data expects no rows.
QList<QStringList> gridRows(const FlexGrid &grid)
{
    QList<QStringList> rows;
    for (int r = 1; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c)
            cells << grid.textMatrix(r, c);
        rows << cells;
    }
    return rows;
}

// The screen with the contact commands, and a runner that shows each window,
// lets the test act on it, and closes what the test left open.
struct Bench
{
    // The data is seeded only when the fixture came up valid; every test checks isValid before
    // loading, so a failed fixture is reported rather than crashing in seed.
    explicit Bench(const QString &backend) : f(backend)
    {
        if (f.isValid())
            seed(*f.open());
        // Every reading of the clock moves it on, so the two-second pause ends at once.
        f.clock.setAutoAdvanceMs(500);
    }

    // Returns false if the screen does not load or no record has that Account. The contact
    // commands are installed only after the record is found, and the grid test confirms the window
    // then shows that account's number.
    bool load(int account)
    {
        if (!f.loadScreen())
            return false;
        RecordSet *list = f.screen->adoPrimaryRS();
        list->moveFirst();
        if (!list->find(QStringLiteral("Account"), account))
            return false;
        commands = installContacts(*f.screen);
        // Each window the commands open goes through this runner: its objectName is recorded, and
        // the oldest queued act is taken and run on it. Acts are therefore consumed one per window
        // in opening order, and a nested window (Contacts, then &New, then Add) takes the next act
        // in the queue.
        commands->setDialogRunner([this](QDialog &dialog) {
            opened << dialog.objectName();
            dialog.show();
            if (!acts.isEmpty())
                acts.takeFirst()(dialog);
            // Any window the act left open is rejected, so the runner never waits for a user, and
            // a window without an act simply returns Rejected.
            if (dialog.isVisible())
                dialog.reject();
            return dialog.result();
        });
        return true;
    }

    AccountFixture f;
    ContactsCommands *commands = nullptr;
    // Queue of actions, one taken per window opened, first in first out.
    QList<std::function<void(QDialog &)>> acts;
    // The objectName of each window in the order the runner saw them.
    QStringList opened;
    // Grid rows captured by an act so they can be compared after the window is gone.
    QList<QStringList> listed;
};

// Finds the button by objectName and fails the test, with the name as message, if it is missing or
// hidden; the QVERIFY2 returns from click only, so the calling act goes on afterwards.
void click(QDialog &dialog, const char *button)
{
    auto *b = dialog.findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY2(b && b->isVisible(), button);
    b->click();
}

} // namespace

class TestContacts : public QObject
{
    Q_OBJECT

private slots:
    // As Qt global data, each backend row makes every test function run once per backend.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase();
    void cleanup();

    void grid_data();
    void grid();
    void gridWithoutAConnection();
    void addWindowOpensIntoAnAdd();
    void addWindowReadsContactsInPages();
    void newContact_data();
    void newContact();
    void leavingStoresNothing_data();
    void leavingStoresNothing();
    void typingStartsInTheName();
    void contactWithoutANameIsRefused_data();
    void contactWithoutANameIsRefused();
};

void TestContacts::initTestCase()
{
    // Fixes the default locale so any locale-dependent text comes out the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Fails a test that left any top-level window visible and names those windows, so an unclosed
// dialog cannot leak into the next test.
void TestContacts::cleanup()
{
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

void TestContacts::grid_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::newRow("an account without contacts shows the heading row only") << 30 << QList<QStringList>{};
    // The rows come out sorted by name (Adam, Mia, Zoe) although they were entered Zoe, Adam, Mia.
    // A true flag shows as "  X", while false or NULL shows empty: Adam has MakeCall true,
    // SendEmail false and SendFax true, giving "  X", "", "  X".
    QTest::newRow("contacts by name, with their marks")
        << 20
        << QList<QStringList>{
               {"Adam Cole", "adam@bravo.example", "555-0201", "", "  X", "", "  X"},
               {"Mia Ford", "", "", "", "", "", ""},
               {"Zoe Park", "zoe@bravo.example", "555-0101", "555-0102", "", "  X", ""},
           };
}

void TestContacts::grid()
{
    QFETCH(int, account);
    QFETCH(QList<QStringList>, rows);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load(account));
    QString shownNumber;
    QStringList titles;
    QList<double> widths;
    // The act reads the account label, the rows, the titles and the widths while the window is
    // open, then leaves through Back.
    b.acts << [&](QDialog &d) {
        auto &window = static_cast<ContactsWindow &>(d);
        shownNumber = window.lblContactSearch()->text();
        b.listed = gridRows(*window.msfContacts());
        for (int c = 0; c < window.msfContacts()->columnCount(); ++c) {
            titles << window.msfContacts()->textMatrix(0, c);
            widths << window.msfContacts()->columnWidthTwips(c);
        }
        click(d, "cmdBack");
    };
    b.f.screen->form().cmdContact->click();

    QCOMPARE(b.opened, QStringList{QStringLiteral("frmContacts")}); // Back opens nothing more
    // Installing a second time hands back the same command object rather than a new one.
    QCOMPARE(installContacts(*b.f.screen), b.commands);
    QCOMPARE(shownNumber, QString::number(account));
    QCOMPARE(titles, (QStringList{"Contact Name", "Email", "Phone", "Fax", "Call", "Email", "Fax"}));
    // Widths are in twips and each may differ by under 20; for example, 4140 passes for 4150, but
    // 4130 fails.
    const QList<double> expected{4150, 2050, 1500, 1500, 500, 500, 500};
    for (int c = 0; c < expected.size(); ++c)
        QVERIFY2(qAbs(widths.at(c) - expected.at(c)) < 20, qPrintable(QString::number(widths.at(c))));
    QCOMPARE(b.listed, rows);
    QVERIFY(b.f.services.messages().isEmpty());
    QVERIFY(!b.f.services.isBusy());
}

void TestContacts::gridWithoutAConnection()
{
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    // The data source points into a folder that does not exist, so the window's connection must
    // fail.
    AppContext broken(
        b.f.services, b.f.clock, b.f.folder(),
        QStringLiteral("PROVIDER=SQLite;Data Source=%1/missing/folder/TORVALE.db;").arg(b.f.folder()));
    // The lambda supplies the account number "20" that the window shows.
    ContactsWindow window(broken, [] { return QStringLiteral("20"); });
    // Building the window reports the failure exactly once.
    QCOMPARE(b.f.services.messages().size(), 1); // the failure's description
    QVERIFY(!b.f.services.messages().constFirst().isEmpty());
    QVERIFY(!window.hasConnection());
    window.refresh();
    QCOMPARE(window.lblContactSearch()->text(), QStringLiteral("20"));
    QCOMPARE(window.msfContacts()->rows(), 1);
    QCOMPARE(window.msfContacts()->columnCount(), 7);
    QCOMPARE(b.f.services.messages().size(), 1);
}

void TestContacts::addWindowOpensIntoAnAdd()
{
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    AddContactsWindow window(b.f.context(), QStringLiteral("20"));
    QCOMPARE(window.mode(), RecordBrowser::Mode::Add);
    QCOMPARE(window.statusText(), QStringLiteral("Add record"));
    // Field 0 holds the account the contact belongs to, shown but not editable.
    QCOMPARE(window.txtFields(0)->text(), QStringLiteral("20"));
    QVERIFY(!window.txtFields(0)->isEnabled());
    // The three boxes start unticked; in newContact, boxes 4 and 7 are ticked and come out as
    // MakeCall and SendFax.
    for (int i : {4, 6, 7})
        QVERIFY(!window.chkFields(i)->isChecked());
    for (const char *name : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        QVERIFY2(!window.findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled(), name);
    // Navigation keys do nothing while the contact is entered.
    QVERIFY(!window.handleKey(Qt::Key_Up, Qt::NoModifier));
    // The refused key leaves the window in its add.
    QCOMPARE(window.mode(), RecordBrowser::Mode::Add);
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("cmdUpdate"))->text(), QStringLiteral("&Add"));
}

void TestContacts::addWindowReadsContactsInPages()
{
    // Every account's contacts can run to millions, and the window only
    // adds one: it holds the keys and a page or two of rows, not every contact.
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    {
        auto c = b.f.open();
        Transaction t(*c);
        // 450 contacts of account 40 go in one transaction, named with three zero-padded digits,
        // for example "Contact 007".
        for (int i = 0; i < 450; ++i)
            c->exec(QStringLiteral("INSERT INTO Contacts (Account, ContactName) VALUES (40, ?)"),
                    {QStringLiteral("Contact %1").arg(i, 3, 10, QLatin1Char('0'))});
        t.commit();
    }
    AddContactsWindow window(b.f.context(), QStringLiteral("20"));
    const RecordSet &contacts = window.recordSet();
    QVERIFY(contacts.isWindowed());
    // 454 is every contact in the table (the four seeded plus the 450 of account 40), so the
    // record set spans all contacts, not just account 20's.
    QCOMPARE(contacts.recordCount(), 454 + 1); // and the one being added
    // A page, the one a server sends with it, and the new row.
    QVERIFY2(contacts.rowsInMemory() <= 2 * contacts.pageSize() + 1,
             qPrintable(QString::number(contacts.rowsInMemory())));
    QCOMPARE(window.mode(), RecordBrowser::Mode::Add);
}

void TestContacts::newContact_data()
{
    QTest::addColumn<bool>("throughContacts"); // "Contact", then "&New"; else "&Add Contact"
    QTest::newRow("Contact and New") << true;
    QTest::newRow("Add Contact menu") << false;
}

void TestContacts::newContact()
{
    QFETCH(bool, throughContacts);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load(30));
    // Through Contacts, the first act presses &New in frmContacts; the add window that opens then
    // takes the second act. When it returns, frmContacts has no act left and is rejected, so it
    // does not count as a third window.
    if (throughContacts)
        b.acts << [](QDialog &d) { click(d, "cmdAdd"); };
    b.acts << [](QDialog &d) {
        auto &window = static_cast<AddContactsWindow &>(d);
        window.txtFields(1)->setText(QStringLiteral("Nina Hart"));
        window.txtFields(2)->setText(QStringLiteral("nina@charlie.example"));
        window.txtFields(5)->setText(QStringLiteral("555-0301"));
        window.chkFields(4)->setChecked(true);
        window.chkFields(7)->setChecked(true);
        click(d, "cmdUpdate");
    };
    // Both routes then share the same act on the add window, so only the way in differs between
    // rows.
    if (throughContacts)
        b.f.screen->form().cmdContact->click();
    else
        b.f.screen->menus().mnuAddContact->trigger();

    QStringList expectedWindows{QStringLiteral("frmAddContacts")};
    if (throughContacts)
        expectedWindows.prepend(QStringLiteral("frmContacts"));
    QCOMPARE(b.opened, expectedWindows);
    // Exactly one message, so the add reported nothing else.
    QCOMPARE(b.f.services.messages(), QStringList{QStringLiteral("Added new contact")});
    // The message comes after a pause of two seconds by the clock.
    QVERIFY(b.f.services.count(Kind::ProcessEvents) > 0);
    QCOMPARE(contactsOf(b.f, 30), 1);
    // With one contact for account 30, row 0 is the new one; its columns follow this SELECT's
    // order.
    const QueryResult stored = b.f.open()->query(QStringLiteral(
        "SELECT ContactName, Email, Phone, MakeCall, SendEmail, SendFax FROM Contacts WHERE Account = 30"));
    QCOMPARE(stored.rows.at(0).at(0).toString(), QStringLiteral("Nina Hart"));
    QCOMPARE(stored.rows.at(0).at(1).toString(), QStringLiteral("nina@charlie.example"));
    QCOMPARE(stored.rows.at(0).at(2).toString(), QStringLiteral("555-0301"));
    QCOMPARE(stored.rows.at(0).at(3).toBool(), true);
    QVERIFY(!stored.rows.at(0).at(4).isNull()); // an unticked box is stored as no
    QCOMPARE(stored.rows.at(0).at(4).toBool(), false);
    QCOMPARE(stored.rows.at(0).at(5).toBool(), true);

    // The next "Contact" lists it.
    b.acts << [&b](QDialog &d) {
        b.listed = gridRows(*static_cast<ContactsWindow &>(d).msfContacts());
        click(d, "cmdBack");
    };
    b.f.screen->form().cmdContact->click();
    // The new contact is listed with MakeCall and SendFax marked and the unticked SendEmail left
    // empty.
    QCOMPARE(b.listed,
             (QList<QStringList>{{"Nina Hart", "nina@charlie.example", "555-0301", "", "  X", "", "  X"}}));
}

void TestContacts::leavingStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cmdCancel";
    QTest::newRow("Back") << "cmdBack";
    QTest::newRow("Escape") << "Escape";
}

void TestContacts::leavingStoresNothing()
{
    QFETCH(QString, how);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load(20));
    // Whatever the way out, the act first types a name and ticks a box, so leaving must discard
    // entered data, not just an empty form.
    b.acts << [&](QDialog &d) {
        auto &window = static_cast<AddContactsWindow &>(d);
        window.txtFields(1)->setText(QStringLiteral("Never Stored"));
        window.chkFields(6)->setChecked(true);
        // Through handleKey, Escape returns true when the window takes it.
        if (how == QLatin1String("Escape"))
            QVERIFY(window.handleKey(Qt::Key_Escape, Qt::NoModifier));
        else
            click(d, qPrintable(how));
        QVERIFY(!d.isVisible());
    };
    b.f.screen->menus().mnuAddContact->trigger();

    QCOMPARE(b.opened, QStringList{QStringLiteral("frmAddContacts")});
    QVERIFY(b.f.services.messages().isEmpty());
    // Account 20 keeps its three seeded contacts, and the table keeps its four rows.
    QCOMPARE(contactsOf(b.f, 20), 3);
    QCOMPARE(b.f.open()->scalar(QStringLiteral("SELECT count(*) FROM Contacts")).toInt(), 4);
    QVERIFY(!b.f.services.isBusy());
}

void TestContacts::typingStartsInTheName()
{
    // A user who opens the window and types a name, then presses "&Add",
    // stores that name: the keys do not go to a button.
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load(30));
    QWidget *focused = nullptr;
    b.acts << [&](QDialog &d) {
        // Waiting until the window is active makes focusWidget the window's own field, not one
        // left over from the account screen.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The name is typed into whatever has focus; if that were a button, the keys would not
        // reach the name field and the stored name would differ.
        QTest::keyClicks(focused, QStringLiteral("Nina Hart"));
        // The click happens only while the window is open, so a window already closed by the
        // typing is caught by the message check, not by a hidden-button failure.
        if (d.isVisible())
            click(d, "cmdUpdate");
    };
    b.f.screen->menus().mnuAddContact->trigger();
    QCOMPARE(b.f.services.messages(), QStringList{QStringLiteral("Added new contact")});
    QCOMPARE(
        b.f.open()->scalar(QStringLiteral("SELECT ContactName FROM Contacts WHERE Account = 30")).toString(),
        QStringLiteral("Nina Hart"));
}

void TestContacts::contactWithoutANameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    // A name of blanks only is refused the same as an empty one.
    QTest::newRow("blanks only") << "   ";
}

void TestContacts::contactWithoutANameIsRefused()
{
    QFETCH(QString, name);
    TORVALE_BACKEND();
    Bench b(backend);
    QVERIFY2(b.f.isValid(), qPrintable(b.f.error()));
    QVERIFY(b.load(30));
    b.acts << [&](QDialog &d) {
        auto &window = static_cast<AddContactsWindow &>(d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        window.txtFields(1)->setText(name);
        window.txtFields(2)->setText(QStringLiteral("nobody@charlie.example"));
        window.chkFields(4)->setChecked(true);
        click(d, "cmdUpdate");
        // Refused: the window stays in its add, the keyboard back in the name.
        QVERIFY(d.isVisible());
        QCOMPARE(window.mode(), RecordBrowser::Mode::Add);
        // After the refusal the keyboard focus is back in the name field.
        QCOMPARE(QApplication::focusWidget(), window.txtFields(1));
        QCOMPARE(b.f.services.messages(), QStringList{QStringLiteral("Please enter the contact's name.")});
        QCOMPARE(contactsOf(b.f, 30), 0);
        // A name typed now is stored with what was entered before.
        QTest::keyClicks(window.txtFields(1), QStringLiteral("Omar Reyes"));
        click(d, "cmdUpdate");
    };
    b.f.screen->menus().mnuAddContact->trigger();
    // The refusal and the later add are both reported, in that order.
    QCOMPARE(b.f.services.messages(), (QStringList{QStringLiteral("Please enter the contact's name."),
                                                   QStringLiteral("Added new contact")}));
    const QueryResult stored = b.f.open()->query(
        QStringLiteral("SELECT ContactName, Email, MakeCall FROM Contacts WHERE Account = 30"));
    // Only one row, so the refused attempt stored nothing.
    QCOMPARE(stored.rows.size(), std::size_t(1));
    QCOMPARE(stored.rows.at(0).at(0).toString(), name + QStringLiteral("Omar Reyes"));
    QCOMPARE(stored.rows.at(0).at(1).toString(), QStringLiteral("nobody@charlie.example"));
    QCOMPARE(stored.rows.at(0).at(2).toBool(), true);
}

QTEST_MAIN(TestContacts)
#include "tst_contacts.moc"
