// The record browser window on a small contact list: moves and their ends,
// the keys, the modes and their buttons, delete, cancel after an add, and
// what happens to a pending change when the window closes.
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSetModel.h"
#include "support/FakeDesktopServices.h"
#include "support/TestDatabase.h"
#include "ui/RecordBrowser.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace torvale;

namespace {

// A field-layout window, the way a window built on the browser states its fields.
class ContactFields : public RecordBrowser
{
public:
    // Tests RecordBrowser, the window that lists a record set in a grid with navigation, add,
    // edit, delete, refresh and close commands, once for each database backend in the global data
    // rows, skipping a backend that is not available. Fixture fills Contacts with rows named A, B,
    // C and so on, builds an AppContext on fake desktop services and a fake clock, and opens the
    // browser on its own connection; START wraps the skip check and that set-up. The checks then
    // read the record set's position, the grid's current row, the status text, the mode, the beeps
    // and messages the fake services collected, and row counts read back through another
    // connection. cleanup requires every top-level window to be hidden after each test.
    ContactFields(AppContext &context, const RecordBrowserOptions &options) : RecordBrowser(context, options)
    {
        addTextField(0, QStringLiteral("ContactName:"), QStringLiteral("ContactName"));
        addTextField(1, QStringLiteral("Email:"), QStringLiteral("Email"));
    }
};

QString listSql()
{
    // Ordering by name makes position 1 "A", position 2 "B" and so on, which the expected names in
    // the tables rely on.
    return QStringLiteral("select ContactName, Email from Contacts order by ContactName");
}

// A database with `rows` contacts named A, B, C, ... and a browser over them.
struct Fixture
{
    explicit Fixture(const QString &backend) : db(backend) {}

    // Returns false when the backend is not valid or openRecords fails; START then prints the
    // database error together with every message collected.
    bool start(int rows, const RecordBrowserOptions &options = {}, bool fields = false)
    {
        // Stops before anything else is created, so no browser is built over a backend that is not
        // valid.
        if (!db.isValid())
            return false;
        auto c = db.open();
        for (int i = 0; i < rows; ++i)
            c->exec(QStringLiteral("INSERT INTO Contacts (Account, ContactName, Email) VALUES (?, ?, ?)"),
                    {7, QString(QChar('A' + i)), QStringLiteral("%1@example.com").arg(i)});
        // The context is built after the inserts, on the same folder and connection string as the
        // test database.
        context = std::make_unique<AppContext>(services, clock, db.folder(), db.connectionString());
        // fields chooses the subclass that adds two text boxes; without it the browser shows the
        // grid alone.
        if (fields)
            browser = std::make_unique<ContactFields>(*context, options);
        else
            browser = std::make_unique<RecordBrowser>(*context, options);
        browser->show();
        // The browser opens its own connection, and rowsInDatabase opens a fresh one, so that
        // count sees only what the browser has written.
        return browser->openRecords(browser->openOwnConnection(), listSql(), {}, QStringLiteral("Contacts"));
    }

    QString current() const
    {
        const RecordSet &rs = browser->recordSet();
        // A position of zero or less means no current row and gives an empty string, which the
        // tables expect for an empty set.
        return rs.absolutePosition() > 0 ? rs.value(0).toString() : QString();
    }
    int rowsInDatabase() const
    {
        return db.open()->scalar(QStringLiteral("select count(*) from Contacts")).toInt();
    }
    // Returns null when no child has that name or the child is not of type T, so a missing button
    // fails the checks that use it.
    template <typename T = QPushButton> T *find(const char *name) const
    {
        return browser->findChild<T *>(QString::fromLatin1(name));
    }
    void click(const char *name) const
    {
        // A QVERIFY failing here returns only from this helper; the test function goes on, but the
        // test is already marked failed.
        QAbstractButton *b = browser->findChild<QAbstractButton *>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        // A disabled or hidden button fails the test instead of being clicked silently; clicking
        // through code would work on either.
        QVERIFY2(b->isEnabled() && b->isVisibleTo(browser.get()), name);
        b->click();
    }
    // Positions are counted from one: goTo(1) is "A".
    void goTo(int position) { browser->recordSet().setAbsolutePosition(position); }

    TestDatabase db;
    FakeDesktopServices services;
    FakeClock clock;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<RecordBrowser> browser;
};

// QFETCH_GLOBAL takes the backend from the global data rows. The "##" before __VA_ARGS__ drops the
// comma when no options are given, so START(f, 3) calls start(3).
#define START(f, rows, ...)                                                                                  \
    QFETCH_GLOBAL(QString, backend);                                                                         \
    {                                                                                                        \
        QString why_;                                                                                        \
        if (!TestDatabase::available(backend, &why_))                                                        \
            QSKIP(qPrintable(why_));                                                                         \
    }                                                                                                        \
    Fixture f(backend);                                                                                      \
    QVERIFY2(f.start(rows, ##__VA_ARGS__), qPrintable(f.db.error() + f.services.messages().join(u'\n')))

} // namespace

class TestRecordBrowser : public QObject
{
    Q_OBJECT

private slots:
    // Adds one global row per backend, so every test below runs once for each backend.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void cleanup();

    void navigationButtons_data();
    void navigationButtons();
    void emptySet_data();
    void emptySet();
    void keys_data();
    void keys();
    void gridClickMoves();
    void editModeStopsNavigation();
    void deleteMoves_data();
    void deleteMoves();
    void cancelAfterModeAdd_data();
    void cancelAfterModeAdd();
    void updateAfterModeAddWritesAndGoesLast();
    void failedWriteKeepsMode();
    void appendAddWritesWhenLeft();
    void refreshSeesOtherConnections();
    void fieldLayoutAddAndCancel();
    void closingDiscardsPendingChange_data();
    void closingDiscardsPendingChange();
    void escape();
    void windowsStateOnlyTheirDifferences();
};

void TestRecordBrowser::cleanup()
{
    // Reports a window left visible by its object name and class, which identifies the test that
    // did not close it.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(),
                 qPrintable(w->objectName() + QLatin1Char(' ') + w->metaObject()->className()));
}

void TestRecordBrowser::navigationButtons_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");

    // With three rows, a move from A to B is position 1 to 2, and no beep.
    QTest::newRow("next") << 1 << "cmdNext"
                          << "B" << 0;
    // On the last or the first row, Next or Previous beeps once and leaves the position as it was.
    QTest::newRow("next on the last beeps and stays") << 3 << "cmdNext"
                                                      << "C" << 1;
    QTest::newRow("previous") << 3 << "cmdPrevious"
                              << "B" << 0;
    QTest::newRow("previous on the first beeps and stays") << 1 << "cmdPrevious"
                                                           << "A" << 1;
    QTest::newRow("first") << 3 << "cmdFirst"
                           << "A" << 0;
    QTest::newRow("last") << 1 << "cmdLast"
                          << "C" << 0;
}

void TestRecordBrowser::navigationButtons()
{
    QFETCH(int, start);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    QFETCH(int, beeps);
    START(f, 3);
    f.goTo(start);
    f.click(button.toLatin1().constData());
    QCOMPARE(f.current(), expected);
    QCOMPARE(f.services.beeps(), beeps);
    // The status is "Record: " followed by the position counted from one, whether or not the move
    // happened.
    QCOMPARE(f.browser->statusText(),
             QStringLiteral("Record: %1").arg(f.browser->recordSet().absolutePosition()));
    QVERIFY(f.services.messages().isEmpty());
    // The grid marks the same row.
    QCOMPARE(f.find<QTableView>("grdDataGrid")->currentIndex().row(), f.browser->recordSet().currentIndex());
}

void TestRecordBrowser::emptySet_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("failure");

    QTest::newRow("first reports") << "cmdFirst" << true;
    QTest::newRow("last reports") << "cmdLast" << true;
    QTest::newRow("previous does nothing") << "cmdPrevious" << false;
    QTest::newRow("next does nothing") << "cmdNext" << false;
    QTest::newRow("delete reports") << "cmdDelete" << true;
}

void TestRecordBrowser::emptySet()
{
    QFETCH(QString, button);
    QFETCH(bool, failure);
    START(f, 0);
    QString expected;
    try {
        // Reads the error an empty set raises for moveFirst, so the expected message is whatever
        // the record set reports rather than a copy of its text.
        f.browser->recordSet().moveFirst();
    } catch (const DbError &e) {
        expected = e.description();
    }
    QVERIFY(!expected.isEmpty());

    f.click(button.toLatin1().constData());
    // First, Last and Delete report that same error; Previous and Next report nothing. None of
    // them beeps, and the mode stays Browse.
    QCOMPARE(f.services.messages(), failure ? QStringList{expected} : QStringList());
    QCOMPARE(f.services.beeps(), 0);
    QCOMPARE(f.browser->mode(), RecordBrowser::Mode::Browse);
}

void TestRecordBrowser::keys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    // PgDn and Down move one record; Down on the last row beeps instead.
    QTest::newRow("PgDn") << 2 << int(Qt::Key_PageDown) << none << "C" << 0;
    QTest::newRow("Down") << 1 << int(Qt::Key_Down) << none << "B" << 0;
    QTest::newRow("Down on the last beeps") << 3 << int(Qt::Key_Down) << none << "C" << 1;
    // Ctrl alone turns PgDn or Down into a move to the last record.
    QTest::newRow("Ctrl+PgDn goes last") << 1 << int(Qt::Key_PageDown) << ctrl << "C" << 0;
    QTest::newRow("Ctrl+Down goes last") << 1 << int(Qt::Key_Down) << ctrl << "C" << 0;
    // Any other modifier, even added to Ctrl, gives the plain move: Ctrl+Shift+PgDn from A gives
    // B, not C.
    QTest::newRow("Shift+PgDn is PgDn") << 1 << int(Qt::Key_PageDown) << shift << "B" << 0;
    QTest::newRow("Ctrl+Shift+PgDn is PgDn") << 1 << int(Qt::Key_PageDown) << (ctrl | shift) << "B" << 0;
    QTest::newRow("Alt+Down is Down") << 1 << int(Qt::Key_Down) << alt << "B" << 0;
    QTest::newRow("PgUp") << 3 << int(Qt::Key_PageUp) << none << "B" << 0;
    QTest::newRow("Up on the first beeps") << 1 << int(Qt::Key_Up) << none << "A" << 1;
    QTest::newRow("Ctrl+Up goes first") << 3 << int(Qt::Key_Up) << ctrl << "A" << 0;
    QTest::newRow("Ctrl+Shift+Up is Up") << 3 << int(Qt::Key_Up) << (ctrl | shift) << "B" << 0;
    // Home and End go to the ends with or without Ctrl.
    QTest::newRow("Home") << 3 << int(Qt::Key_Home) << none << "A" << 0;
    QTest::newRow("Ctrl+Home") << 3 << int(Qt::Key_Home) << ctrl << "A" << 0;
    QTest::newRow("End") << 1 << int(Qt::Key_End) << none << "C" << 0;
    QTest::newRow("Ctrl+End") << 1 << int(Qt::Key_End) << ctrl << "C" << 0;
}

void TestRecordBrowser::keys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    QFETCH(int, beeps);
    START(f, 3);
    f.goTo(start);
    // Typed into the grid: the window sees the key first and the grid does not move again.
    QTest::keyClick(f.find<QTableView>("grdDataGrid"), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.current(), expected);
    QCOMPARE(f.services.beeps(), beeps);
    QCOMPARE(f.find<QTableView>("grdDataGrid")->currentIndex().row(), f.browser->recordSet().currentIndex());
}

void TestRecordBrowser::gridClickMoves()
{
    START(f, 3);
    auto *view = f.find<QTableView>("grdDataGrid");
    // Making grid row 2 current moves the record set to its third record, C, and the status shows
    // position 3.
    view->setCurrentIndex(view->model()->index(2, 0));
    QCOMPARE(f.current(), QStringLiteral("C"));
    QCOMPARE(f.browser->statusText(), QStringLiteral("Record: 3"));
}

void TestRecordBrowser::editModeStopsNavigation()
{
    START(f, 3);
    f.goTo(2);
    // Edits B, at position 2.
    f.click("cmdEdit");
    QCOMPARE(f.browser->mode(), RecordBrowser::Mode::Edit);
    QCOMPARE(f.browser->statusText(), QStringLiteral("Edit record"));
    // The four navigation buttons stay shown but disabled, while the browse commands are hidden
    // and replaced by Update and Cancel.
    for (const char *name : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        QVERIFY2(!f.find<QToolButton>(name)->isEnabled(), name);
    for (const char *name : {"cmdAdd", "cmdEdit", "cmdDelete", "cmdRefresh", "cmdClose"})
        QVERIFY2(!f.find(name)->isVisibleTo(f.browser.get()), name);
    for (const char *name : {"cmdUpdate", "cmdCancel"})
        QVERIFY2(f.find(name)->isVisibleTo(f.browser.get()), name);

    auto *view = f.find<QTableView>("grdDataGrid");
    // None of these keys moves the record while editing, and none of them beeps, unlike a move
    // past an end.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(view, key);
    // A click on another row does not leave the row being edited either.
    view->setCurrentIndex(view->model()->index(0, 0));
    // Still B after the keys and the click on row 0.
    QCOMPARE(f.current(), QStringLiteral("B"));
    QCOMPARE(f.services.beeps(), 0);

    f.click("cmdCancel");
    QCOMPARE(f.browser->mode(), RecordBrowser::Mode::Browse);
    for (const char *name : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        QVERIFY2(f.find<QToolButton>(name)->isEnabled(), name);
    for (const char *name : {"cmdUpdate", "cmdCancel"})
        QVERIFY2(!f.find(name)->isVisibleTo(f.browser.get()), name);
    // Cancel without a remembered row goes to the first row; the keys work again.
    QCOMPARE(f.current(), QStringLiteral("A"));
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(f.current(), QStringLiteral("C"));
}

void TestRecordBrowser::deleteMoves_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("status");

    // Deleting B from A, B, C moves to C, which is now at position 2; deleting the last row, C,
    // moves to B, also at position 2.
    QTest::newRow("middle row: to the next") << 3 << 2 << "C"
                                             << "Record: 2";
    QTest::newRow("last row: to the new last") << 3 << 3 << "B"
                                               << "Record: 2";
    // Deleting the only row leaves no current record, so the status ends with nothing after
    // "Record: ".
    QTest::newRow("only row: empty") << 1 << 1 << ""
                                     << "Record: ";
}

void TestRecordBrowser::deleteMoves()
{
    QFETCH(int, rows);
    QFETCH(int, start);
    QFETCH(QString, expected);
    QFETCH(QString, status);
    START(f, rows);
    f.goTo(start);
    f.click("cmdDelete");
    QCOMPARE(f.current(), expected);
    QCOMPARE(f.browser->statusText(), status);
    QCOMPARE(f.browser->recordSet().recordCount(), rows - 1);
    QCOMPARE(f.rowsInDatabase(), rows - 1); // written at once, without a question
    QVERIFY(f.services.messages().isEmpty());
}

void TestRecordBrowser::cancelAfterModeAdd_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("expected");

    QTest::newRow("back to the row before the add") << 3 << 2 << "B";
    QTest::newRow("no rows before the add") << 0 << 0 << "";
}

void TestRecordBrowser::cancelAfterModeAdd()
{
    QFETCH(int, rows);
    QFETCH(int, start);
    QFETCH(QString, expected);
    START(f, rows);
    // With start 0 the set is left as opened: no rows and no current record.
    if (start > 0)
        f.goTo(start);
    f.click("cmdAdd");
    QCOMPARE(f.browser->mode(), RecordBrowser::Mode::Add);
    QCOMPARE(f.browser->statusText(), QStringLiteral("Add record"));
    // Add puts a new row into the set at once, before anything is written.
    QCOMPARE(f.browser->recordSet().recordCount(), rows + 1);
    f.browser->recordSet().setValue(QStringLiteral("ContactName"), QStringLiteral("Zed"));

    f.click("cmdCancel");
    QCOMPARE(f.browser->mode(), RecordBrowser::Mode::Browse);
    // Cancel takes the new row out again and returns to the row that was current before the add,
    // or to no row when there was none.
    QCOMPARE(f.current(), expected);
    QCOMPARE(f.browser->recordSet().recordCount(), rows);
    QCOMPARE(f.rowsInDatabase(), rows);
    QVERIFY(f.services.messages().isEmpty());
}

void TestRecordBrowser::updateAfterModeAddWritesAndGoesLast()
{
    START(f, 3);
    f.goTo(1);
    f.click("cmdAdd");
    // By name, "Aaron" would sort between A and B.
    f.browser->recordSet().setValue(QStringLiteral("ContactName"), QStringLiteral("Aaron"));
    f.click("cmdUpdate");
    QCOMPARE(f.browser->mode(), RecordBrowser::Mode::Browse);
    // The written row stays current after Update.
    QCOMPARE(f.current(), QStringLiteral("Aaron"));
    // The row is at position 4, the end of the set, and is not moved back into name order.
    QCOMPARE(f.browser->statusText(), QStringLiteral("Record: 4"));
    QCOMPARE(f.rowsInDatabase(), 4);
    QVERIFY(f.find("cmdAdd")->isVisibleTo(f.browser.get()));
}

void TestRecordBrowser::failedWriteKeepsMode()
{
    // The key of Collectors is COLID: a second "AB" breaks it.
    QFETCH_GLOBAL(QString, backend);
    // The same skip check as START, written out because this test opens a second record set on
    // Collectors through its own connection.
    QString why;
    if (!TestDatabase::available(backend, &why))
        QSKIP(qPrintable(why));
    Fixture f(backend);
    QVERIFY(f.start(0));
    auto c = f.db.open();
    // Inserts "AB" through a separate connection before the browser reads the table, so the set
    // opens with that one row.
    c->exec(QStringLiteral("INSERT INTO Collectors (COLID, CollectorName) VALUES ('AB', 'Ann Bell')"));
    // Reopens the browser on Collectors through the same connection that inserted the row.
    QVERIFY(f.browser->openRecords(c, QStringLiteral("select COLID, CollectorName from Collectors"), {},
                                   QStringLiteral("Collectors")));
    f.click("cmdAdd");
    f.browser->recordSet().setValue(QStringLiteral("COLID"), QStringLiteral("AB"));
    // The duplicate key makes the write fail: one message is shown, the mode stays Add, and Update
    // is still offered.
    f.click("cmdUpdate");
    QCOMPARE(f.services.messages().size(), 1);
    QVERIFY(!f.services.messages().first().isEmpty());
    QCOMPARE(f.browser->mode(), RecordBrowser::Mode::Add);
    QVERIFY(f.find("cmdUpdate")->isVisibleTo(f.browser.get()));
    // Cancel drops the unwritten row and returns to AB, and the table still holds one collector.
    f.click("cmdCancel");
    QCOMPARE(f.current(), QStringLiteral("AB"));
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from Collectors")).toInt(), 1);
}

void TestRecordBrowser::appendAddWritesWhenLeft()
{
    RecordBrowserOptions options;
    // In Append style the new row is typed straight into the grid, without an Add mode.
    options.addStyle = RecordBrowserOptions::AddStyle::Append;
    START(f, 2, options);
    f.goTo(1);
    f.click("cmdAdd");
    // The mode stays browse and the new row is typed into the grid.
    QCOMPARE(f.browser->mode(), RecordBrowser::Mode::Browse);
    // The new row follows the two existing ones, at position 3.
    QCOMPARE(f.browser->recordSet().absolutePosition(), 3);
    auto *view = f.find<QTableView>("grdDataGrid");
    // The new row's first cell is editable in the grid, and setData must accept the text.
    QVERIFY(view->model()->flags(view->model()->index(2, 0)) & Qt::ItemIsEditable);
    QVERIFY(view->model()->setData(view->model()->index(2, 0), QStringLiteral("Zed")));
    // Typing alone writes nothing; the table still holds the two starting rows.
    QCOMPARE(f.rowsInDatabase(), 2);
    // Leaving the row writes it.
    f.click("cmdFirst");
    QCOMPARE(f.rowsInDatabase(), 3);
    QCOMPARE(f.browser->recordSet().recordCount(), 3);
}

void TestRecordBrowser::refreshSeesOtherConnections()
{
    START(f, 2);
    // Inserts through another connection; the open set does not see the row until Refresh.
    f.db.open()->exec(QStringLiteral("INSERT INTO Contacts (ContactName) VALUES ('Ava')"));
    QCOMPARE(f.browser->recordSet().recordCount(), 2);
    f.click("cmdRefresh");
    QCOMPARE(f.browser->recordSet().recordCount(), 3);
    QCOMPARE(f.find<QTableView>("grdDataGrid")->model()->rowCount(), 3);
    // After Refresh the browser is back on the first row, A.
    QCOMPARE(f.current(), QStringLiteral("A"));
}

void TestRecordBrowser::fieldLayoutAddAndCancel()
{
    RecordBrowserOptions options;
    options.layout = RecordBrowserOptions::Layout::Fields;
    START(f, 2, options, true);
    // The text box for field index 0 is named txtFields_0, takes its accessible name from the
    // column, and shows the current row's value.
    auto *name = f.find<QLineEdit>("txtFields_0");
    QVERIFY(name);
    QCOMPARE(name->accessibleName(), QStringLiteral("ContactName"));
    QCOMPARE(name->text(), QStringLiteral("A"));

    // A typed change that is cancelled is not written by the next move.
    f.click("cmdEdit");
    // The text is typed into the box and then cancelled, so the next move must not write it.
    name->setText(QStringLiteral("Changed"));
    f.click("cmdCancel");
    QCOMPARE(name->text(), QStringLiteral("A"));
    f.click("cmdNext");
    QCOMPARE(f.db.open()
                 ->scalar(QStringLiteral("select count(*) from Contacts where ContactName = 'Changed'"))
                 .toInt(),
             0);

    f.click("cmdAdd");
    // Add clears the field, and the text typed into it becomes the new row's name when Update
    // writes it.
    QCOMPARE(name->text(), QString());
    name->setText(QStringLiteral("Cleo"));
    f.click("cmdUpdate");
    QCOMPARE(f.rowsInDatabase(), 3);
    QCOMPARE(name->text(), QStringLiteral("Cleo"));
    // The new row is third of three.
    QCOMPARE(f.browser->statusText(), QStringLiteral("Record: 3"));
}

void TestRecordBrowser::closingDiscardsPendingChange_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("edit") << "cmdEdit";
    QTest::newRow("add") << "cmdAdd";
}

void TestRecordBrowser::closingDiscardsPendingChange()
{
    QFETCH(QString, command);
    START(f, 2);
    f.click(command.toLatin1().constData());
    f.browser->recordSet().setValue(QStringLiteral("ContactName"), QStringLiteral("Pending"));
    // Sets the busy pointer before closing, so the check after close shows that closing clears it.
    f.services.setBusyPointer(true);
    f.browser->close();
    QVERIFY(!f.browser->isVisible());
    QVERIFY(!f.services.isBusy());
    // Nothing typed reaches the table, not even when the set is moved afterwards.
    f.browser->recordSet().moveLast();
    QCOMPARE(f.rowsInDatabase(), 2);
    QCOMPARE(f.db.open()
                 ->scalar(QStringLiteral("select count(*) from Contacts where ContactName = 'Pending'"))
                 .toInt(),
             0);
}

void TestRecordBrowser::escape()
{
    START(f, 2);
    auto *view = f.find<QTableView>("grdDataGrid");
    f.click("cmdEdit");
    // Escape in Edit mode does not close the window; only after Cancel, in Browse, does Escape
    // close it.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(f.browser->isVisible());
    f.click("cmdCancel");
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!f.browser->isVisible());
}

void TestRecordBrowser::windowsStateOnlyTheirDifferences()
{
    // A browser with the delete command and "&Back" in the place of "&Close".
    RecordBrowserOptions options;
    // Only Delete and Close are asked for, so Add, Edit, Update and Refresh are never created, and
    // find returns null for each.
    options.buttons = RecordBrowserOptions::Delete | RecordBrowserOptions::Close;
    options.closeCaption = QStringLiteral("&Back");
    options.closeName = QStringLiteral("cmdBack");
    // Widths are in twips; 2880 is twice 1440, so column 1 is twice column 0, within one pixel for
    // rounding.
    options.columnWidthsTwips = {1440, 2880};
    START(f, 2, options);
    QVERIFY(!f.find("cmdAdd") && !f.find("cmdEdit") && !f.find("cmdUpdate") && !f.find("cmdRefresh"));
    QCOMPARE(f.find("cmdBack")->text(), QStringLiteral("&Back"));
    // The accessible name is the caption without its '&'.
    QCOMPARE(f.find("cmdBack")->accessibleName(), QStringLiteral("Back"));
    auto *view = f.find<QTableView>("grdDataGrid");
    QVERIFY(qAbs(view->columnWidth(1) - 2 * view->columnWidth(0)) <= 1);
    // In this set-up the grid's cells are not editable.
    QVERIFY(!(view->model()->flags(view->model()->index(0, 0)) & Qt::ItemIsEditable));
    f.click("cmdBack");
    QVERIFY(!f.browser->isVisible());

    // No bars at all: the keys still move.
    RecordBrowserOptions bare;
    // No buttons and no navigation bar: both panels stay hidden even before the window is shown.
    bare.buttons = RecordBrowserOptions::NoButtons;
    bare.navigationBar = false;
    RecordBrowser window(*f.context, bare);
    QVERIFY(!window.findChild<QWidget *>(QStringLiteral("picButtons"))->isVisibleTo(&window));
    QVERIFY(!window.findChild<QWidget *>(QStringLiteral("picStatBox"))->isVisibleTo(&window));
    window.show();
    // Opens on a fresh connection over the two rows, A and B.
    QVERIFY(window.openRecords(f.db.open(), listSql(), {}, QStringLiteral("Contacts")));
    // With no bars, End in the grid still moves to the last record, B.
    QTest::keyClick(window.findChild<QTableView *>(), Qt::Key_End);
    QCOMPARE(window.recordSet().value(0).toString(), QStringLiteral("B"));
    window.close();
}

QTEST_MAIN(TestRecordBrowser)
#include "tst_recordbrowser.moc"
