// The account screen on a small database: start-up, navigation by buttons and
// keys, the notes-to-agency box, restriction colours, Update_Record, modes and
// the edit switch, the risk summary, the web pages and the Help menu.
#include "AccountFixture.h"
#include "accounts/AccountSession.h"
#include "support/StrayWindows.h"

#include "accounts/DialogResults.h"
#include "accounts/ProgramShell.h"
#include "accounts/RiskSummaryPanel.h"
#include "accounts/SplashWindow.h"
#include "core/db/ConnectionString.h"
#include "core/db/RecordSet.h"
#include "core/db/Schema.h"
#include "ui/AboutWindow.h"
#include "ui/FlexGrid.h"
#include "ui/HelpWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;

// Reads one column of one Account row through a new connection, so it returns what is stored
// rather than what the screen shows. The column name is placed into the SQL text, while the
// account number is bound as a parameter.
QString accountText(AccountFixture &f, int number, const char *column)
{
    return f.open()
        ->scalar(QStringLiteral("select %1 from Account where Account = ?").arg(QString::fromLatin1(column)),
                 {number})
        .toString();
}

// Walks the recorded desktop-service calls from newest to oldest and returns the text of the
// latest URL opening. Other call kinds are skipped, and a null string comes back when no URL was
// opened.
QString lastUrl(const FakeDesktopServices &services)
{
    const QList<FakeDesktopServices::Call> &calls = services.calls();
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->kind == Kind::Url)
            return it->text;
    }
    return QString();
}

// Colour of the Window role in the label's palette; the restriction tests compare it.
QColor background(const QLabel *label)
{
    return label->palette().color(QPalette::Window);
}

} // namespace

class TestAccountScreen : public QObject
{
    Q_OBJECT

private slots:
    // Adds one row per database backend, so every test function runs once for each backend.
    // TORVALE_BACKEND() in each test then supplies the backend used below.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase();
    void cleanup();

    void settingsGiveTheCaption_data();
    void settingsGiveTheCaption();
    void unreadableSettingsEndTheProgram();
    void controlCharactersInTheNameEndTheProgram_data();
    void controlCharactersInTheNameEndTheProgram();
    void missingDatabaseShowsOneMessage();
    void splashQuitNeverOpensTheDatabase();
    void splashStartAndFreeTrial();
    void loadSequenceShowsTheFirstAccount();
    void theScreenShowsItsSession();

    void navigationAtTheEnds_data();
    void navigationAtTheEnds();
    void navigationOnAnEmptyTable_data();
    void navigationOnAnEmptyTable();
    void keysReachTheWindowFirst_data();
    void keysReachTheWindowFirst();
    void downInsideNotesWritesTheAccountLeft();
    void closingDoesNotWriteTypedNotes();
    void restrictionColours();

    void updateRecord_data();
    void updateRecord();
    void labelsReadTheirValues();
    void modes_data();
    void modes();
    void editSwitch_data();
    void editSwitch();

    void riskRows_data();
    void riskRows();
    void riskSummaryFollowsTheList();

    void webPages();
    void helpAndAbout();
    void menusAndClash();
};

void TestAccountScreen::initTestCase()
{
    // Sets the default locale so grouped amounts such as 1,000.50 and $150,000.00 read the same on
    // any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// QtTest calls cleanup after each test function and data row, so a leftover window is reported
// against the test that left it.
void TestAccountScreen::cleanup()
{
    // No window may outlive its test.
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

// Only the first line of Settings.ini names the user. If the file is absent the name is Guest; an
// empty file or an empty first line leaves nothing after the prefix.
void TestAccountScreen::settingsGiveTheCaption_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("caption");
    QTest::newRow("absent") << false << QByteArray() << "Account - Guest";
    QTest::newRow("one line") << true << QByteArray("Dana Whitfield\r\n") << "Account - Dana Whitfield";
    QTest::newRow("several lines") << true << QByteArray("Pat\r\nSomeone Else\r\nThird\r\n")
                                   << "Account - Pat";
    QTest::newRow("empty first line") << true << QByteArray("\r\nSecond\r\n") << "Account - ";
    QTest::newRow("empty file") << true << QByteArray() << "Account - ";
    QTest::newRow("UTF-8 with its mark")
        << true << QByteArray("\xEF\xBB\xBFJos\xC3\xA9 M\xC3\xBCller\r\nx\r\n")
        << "Account - Jos\u00E9 M\u00FCller";
    // UTF-16 is accepted in either byte order only with its byte-order mark; the same text without
    // the mark is a row of the next test.
    QTest::newRow("UTF-16 LE with its mark")
        << true << QByteArray("\xFF\xFEP\0a\0t\0\r\0\n\0x\0", 14) << "Account - Pat";
    QTest::newRow("UTF-16 BE with its mark")
        << true << QByteArray("\xFE\xFF\0P\0a\0t\0\n", 10) << "Account - Pat";
}

void TestAccountScreen::controlCharactersInTheNameEndTheProgram_data()
{
    QTest::addColumn<QByteArray>("content");
    // Each row puts a control character into the first line: read without its mark, the UTF-16
    // text has NUL bytes between letters, and the other rows hold NUL, escape or tab directly.
    QTest::newRow("UTF-16 without its mark") << QByteArray("P\0a\0t\0\r\0\n\0", 10);
    QTest::newRow("NUL after the name") << QByteArray("Pat\0\r\n", 6);
    QTest::newRow("escape") << QByteArray("Pat\x1B[2J\r\n");
    QTest::newRow("tab") << QByteArray("Pat\tSmith\r\n");
}

void TestAccountScreen::controlCharactersInTheNameEndTheProgram()
{
    QFETCH(QByteArray, content);
    TORVALE_BACKEND();
    // On a shared server the user comes from the Users row of the role
    // signed on as; Settings.ini is not read (tests/accounts/tst_signonstart).
    if (backend == QLatin1String("postgresql"))
        QSKIP("Settings.ini names the user on one PC only");
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.writeFile(QStringLiteral("Settings.ini"), content);
    ProgramShell shell(f.context());
    QSignalSpy finished(&shell, &ProgramShell::finished);
    // Opening fails before any window appears. Exactly two messages follow, a fixed first one and
    // a second naming the file, and finished is emitted once.
    QVERIFY(!shell.openAccountScreen());
    const QStringList messages = f.services.messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0), QStringLiteral("There was a problem loading the settings."));
    QVERIFY2(messages.at(1).contains(QStringLiteral("Settings.ini")), qPrintable(messages.at(1)));
    QCOMPARE(finished.count(), 1);
    // No shared connection shows the settings are read before the database is opened, so a bad
    // file ends the program without touching the database.
    QVERIFY(!f.context().hasSharedConnection());
}

void TestAccountScreen::settingsGiveTheCaption()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(QString, caption);
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    if (present)
        f.writeFile(QStringLiteral("Settings.ini"), content);
    // The file is the data folder's: one in the folder the program was
    // started from is not read.
    QTemporaryDir elsewhere;
    QFile decoy(QDir(elsewhere.path()).filePath(QStringLiteral("Settings.ini")));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.write("Someone Else\r\n");
    decoy.close();
    // The working directory points at the decoy only while loading, so a read of Settings.ini by a
    // relative path would pick up the decoy and change the caption.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QVERIFY(f.loadScreen());
    // Restored before the checks, since elsewhere is deleted when the test returns.
    QVERIFY(QDir::setCurrent(f.folder()));
    QCOMPARE(f.screen->windowTitle(), caption);
    // UserName is the caption minus its fixed prefix: mid from the prefix's length turns Account -
    // Pat into Pat.
    QCOMPARE(f.screen->UserName(), caption.mid(QStringLiteral("Account - ").size()));
    QVERIFY(f.services.messages().isEmpty());
}

void TestAccountScreen::unreadableSettingsEndTheProgram()
{
    TORVALE_BACKEND();
    // On a shared server the user comes from the Users row of the role
    // signed on as; Settings.ini is not read (tests/accounts/tst_signonstart).
    if (backend == QLatin1String("postgresql"))
        QSKIP("Settings.ini names the user on one PC only");
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // A directory under the file's name exists but cannot be read. It is treated as an unreadable
    // file that ends the program, not as an absent file that falls back to Guest.
    QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("Settings.ini"))); // there, and not readable as a file
    ProgramShell shell(f.context());
    QSignalSpy finished(&shell, &ProgramShell::finished);
    QVERIFY(!shell.openAccountScreen());
    const QStringList messages = f.services.messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0), QStringLiteral("There was a problem loading the settings."));
    QVERIFY(messages.at(1).contains(QStringLiteral("Settings.ini")));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.context().hasSharedConnection()); // the database was never opened
}

void TestAccountScreen::missingDatabaseShowsOneMessage()
{
    // Builds a bare context instead of a fixture, so the data folder is empty and has no database.
    FakeDesktopServices services;
    FakeClock clock;
    QTemporaryDir empty;
    const QString previous = QDir::currentPath();
    // The working directory moves to the empty folder too, so no database can be found relative to
    // it; it is restored once the shell is gone.
    QDir::setCurrent(empty.path());
    AppContext context(services, clock, empty.path()); // no TORVALE.db there
    {
        // The shell lives in its own scope, so it and any window it made are destroyed before the
        // directory is restored.
        ProgramShell shell(context);
        QSignalSpy finished(&shell, &ProgramShell::finished);
        QVERIFY(!shell.openAccountScreen());
        // Exactly one message and one finished signal, and no account screen is ever created.
        QCOMPARE(services.messages(), QStringList{QStringLiteral("The database is not found!")});
        QCOMPARE(finished.count(), 1);
        QVERIFY(!shell.accountScreen());
    }
    QDir::setCurrent(previous);
    // cleanup() checks that no window is open
}

void TestAccountScreen::splashQuitNeverOpensTheDatabase()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    ProgramShell shell(f.context());
    QSignalSpy finished(&shell, &ProgramShell::finished);
    // start shows the splash first. Its back button ends the program without opening the database
    // or creating the account screen.
    shell.start();
    QVERIFY(shell.splash()->isVisible());
    QCOMPARE(shell.splash()->windowTitle(), QStringLiteral("Torvale"));
    QTest::mouseClick(shell.splash()->cmdBack(), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.context().hasSharedConnection());
    QVERIFY(!shell.accountScreen());
}

void TestAccountScreen::splashStartAndFreeTrial()
{
    TORVALE_BACKEND();
    {
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        ProgramShell shell(f.context());
        QSignalSpy finished(&shell, &ProgramShell::finished);
        shell.start();
        // Start closes the splash and shows the account screen, and the program keeps running;
        // processEvents delivers queued events before the checks.
        QTest::mouseClick(shell.splash()->cmdStart(), Qt::LeftButton);
        QApplication::processEvents();
        QVERIFY(!shell.splash()); // closed and gone
        QVERIFY(shell.accountScreen() && shell.accountScreen()->isVisible());
        QCOMPARE(finished.count(), 0);
        shell.accountScreen()->close(); // closing the account screen ends the program
        // Deferred deletions are delivered before finished is counted, and only then is the count
        // 1.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(finished.count(), 1);
    }
    {
        AccountFixture f(backend);
        QVERIFY2(f.isValid(), qPrintable(f.error()));
        ProgramShell shell(f.context());
        QSignalSpy finished(&shell, &ProgramShell::finished);
        shell.start();
        // The link is triggered by emitting its signal. The free-trial page opens once and the
        // program finishes, while neither the account screen nor the database is ever opened.
        emit shell.splash()->lblFreeTry()->linkActivated(QStringLiteral("FreeTrial.htm"));
        QCOMPARE(f.services.count(Kind::Url), 1);
        QVERIFY(lastUrl(f.services).endsWith(QStringLiteral("/FreeTrial.htm")));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!shell.accountScreen());
        QVERIFY(!f.context().hasSharedConnection());
    }
}

void TestAccountScreen::loadSequenceShowsTheFirstAccount()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    // The first account in the list order is 10, and panels 1 and 2 show the Collector mode and
    // the ALL list.
    QCOMPARE(s.shownAccount(), QStringLiteral("10"));
    QCOMPARE(s.txtFields(1)->text(), QStringLiteral("Alpha Air Freight"));
    // The balance as the risk summary shows amounts: two decimals, grouped, right-aligned.
    QCOMPARE(s.txtFields(15)->text(), QStringLiteral("1,000.50"));
    QVERIFY(s.txtFields(15)->alignment() & Qt::AlignRight);
    QCOMPARE(s.panelText(1), QStringLiteral("Collector"));
    QCOMPARE(s.panelText(2), QStringLiteral("ALL"));
    QVERIFY(s.DBConnection() == f.context().connectionString());
    // All 17 fields start disabled and bold, so the record is read-only at first, while the notes
    // box is ready for typing.
    for (int i = 0; i < 17; ++i) {
        QVERIFY2(!s.txtFields(i)->isEnabled(), qPrintable(QString::number(i)));
        QVERIFY(s.txtFields(i)->font().bold());
    }
    QVERIFY(s.form().txtMessageNote->isEnabled());
    QVERIFY(s.CheckForAnAccount());
    // Timer1 is a child of the screen, running at 100 ms from the moment the screen is loaded.
    auto *timer = s.findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 100);
    QCOMPARE(s.form().msfNotes->columnCount(), 3);
    QVERIFY(f.services.messages().isEmpty());
}

void TestAccountScreen::theScreenShowsItsSession()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    AccountSession &session = s.session();
    QCOMPARE(session.userName(), s.UserName());
    QCOMPARE(session.modeName(), s.panelText(1));
    QCOMPARE(session.connectionString(), f.context().connectionString());

    // A move in the session's list is what the screen shows.
    session.accounts().setAbsolutePosition(4);
    // Positions are 1-based. Of the five accounts 10 to 50, position 4 is 40, and panel 3 reports
    // it as Account 4 of 5.
    QCOMPARE(session.shownAccount(), QStringLiteral("40"));
    QCOMPARE(s.txtFields(0)->text(), QStringLiteral("40"));
    QCOMPARE(s.txtFields(1)->text(), session.shownCompany());
    QCOMPARE(s.txtFields(10)->text(), session.shownCollector());
    QCOMPARE(s.panelText(3), QStringLiteral("Account 4 of 5"));

    // The dialog result slots show in the labels that bear their names.
    session.dialogResults().setStatus(QStringLiteral("collector"));
    session.dialogResults().setValue(0, QStringLiteral("Cancel"));
    session.dialogResults().setValue(1, QStringLiteral("TRV"));
    QCOMPARE(s.form().lblConnectStatus->text(), QStringLiteral("collector"));
    QCOMPARE(s.form().lblConnectValue[0]->text(), QStringLiteral("Cancel"));
    QCOMPARE(s.form().lblConnectValue[1]->text(), QStringLiteral("TRV"));
    // clear empties the status and the value slots, and the labels follow at once.
    session.dialogResults().clear();
    QVERIFY(s.form().lblConnectStatus->text().isEmpty());
    QVERIFY(s.form().lblConnectValue[0]->text().isEmpty());
}

void TestAccountScreen::navigationAtTheEnds_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("startAt"); // 1-based position before the click
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    // Stepping past either end beeps once and stays in place. First and Last do not beep, even
    // when the list is already on the first account.
    QTest::newRow("Previous on the first") << "cmdPrevious" << 1 << "10" << 1;
    QTest::newRow("Next on the last") << "cmdNext" << 5 << "50" << 1;
    QTest::newRow("Next in the middle") << "cmdNext" << 3 << "40" << 0;
    QTest::newRow("Previous in the middle") << "cmdPrevious" << 3 << "20" << 0;
    QTest::newRow("First") << "cmdFirst" << 4 << "10" << 0;
    QTest::newRow("Last") << "cmdLast" << 2 << "50" << 0;
    QTest::newRow("First on the first") << "cmdFirst" << 1 << "10" << 0;
}

void TestAccountScreen::navigationAtTheEnds()
{
    QFETCH(QString, button);
    QFETCH(int, startAt);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    // 1-based position, matching startAt.
    s.adoPrimaryRS()->setAbsolutePosition(startAt);
    // A risk row that appears now shows only if the move reloads the summary.
    auto db = f.open();
    // Deleting and then inserting leaves the target account one RiskOneThous row with total 777,
    // shown in panel row 3. Every row expects it, including those where the click only beeps, so
    // each navigation click reloads the summary.
    db->exec(QStringLiteral("DELETE FROM RiskOneThous WHERE accountnumber = ?"), {shown.toInt()});
    db->exec(QStringLiteral("INSERT INTO RiskOneThous (accountnumber, totalbalance) VALUES (?, ?)"),
             {shown.toInt(), 777.0});
    // Drops calls recorded during loading, so beeps and messages count only the click.
    f.services.clear();
    QTest::mouseClick(s.findChild<QToolButton *>(button), Qt::LeftButton);
    QCOMPARE(s.shownAccount(), shown);
    QCOMPARE(f.services.beeps(), beeps);
    QVERIFY(f.services.messages().isEmpty());
    QCOMPARE(s.form().riskSummary->cellText(3, 0), QStringLiteral("$777.00"));
}

void TestAccountScreen::navigationOnAnEmptyTable_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("messages");
    // On an empty table Previous and Next do nothing, while First and Last each give one message
    // describing the failure. None of the four beeps.
    QTest::newRow("Previous") << "cmdPrevious" << 0;
    QTest::newRow("Next") << "cmdNext" << 0;
    QTest::newRow("First") << "cmdFirst" << 1;
    QTest::newRow("Last") << "cmdLast" << 1;
}

void TestAccountScreen::navigationOnAnEmptyTable()
{
    QFETCH(QString, button);
    QFETCH(int, messages);
    TORVALE_BACKEND();
    // The fixture is built with false here, and the loaded screen then shows no account.
    AccountFixture f(backend, false);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    QVERIFY(s.shownAccount().isEmpty());
    QVERIFY(!s.CheckForAnAccount());
    QTest::mouseClick(s.findChild<QToolButton *>(button), Qt::LeftButton);
    QCOMPARE(f.services.beeps(), 0);
    QCOMPARE(f.services.messages().size(), messages);
    if (messages)
        QVERIFY(!f.services.messages().first().isEmpty()); // the failure's description
    QVERIFY(s.shownAccount().isEmpty());
}

void TestAccountScreen::keysReachTheWindowFirst_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Up, Down and Home would normally move the caret inside a text box. The window handles these
    // keys first and moves the list by the rules of listMoveForKey.
    QTest::addColumn<QString>("shown"); // starting on account 30, the third of five
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const QString note = QStringLiteral("txtMessageNote");
    const QString grid = QStringLiteral("msfNotes");
    QTest::newRow("Up in the notes box") << note << int(Qt::Key_Up) << 0 << "20";
    QTest::newRow("Ctrl+Up") << note << int(Qt::Key_Up) << ctrl << "10";
    QTest::newRow("Shift+Up acts as Up") << note << int(Qt::Key_Up) << shift << "20";
    QTest::newRow("Ctrl+Shift+Up acts as Up") << note << int(Qt::Key_Up) << (ctrl | shift) << "20";
    QTest::newRow("Down") << note << int(Qt::Key_Down) << 0 << "40";
    QTest::newRow("Ctrl+Down") << note << int(Qt::Key_Down) << ctrl << "50";
    QTest::newRow("Ctrl+PageDown") << note << int(Qt::Key_PageDown) << ctrl << "50";
    // With Shift, PageDown is still a single step to 40, as in the logic test.
    QTest::newRow("Shift+PageDown acts as PageDown") << note << int(Qt::Key_PageDown) << shift << "40";
    QTest::newRow("Home") << note << int(Qt::Key_Home) << 0 << "10";
    QTest::newRow("End") << note << int(Qt::Key_End) << 0 << "50";
    // Keys without a list move leave the screen on 30.
    QTest::newRow("Escape does nothing") << note << int(Qt::Key_Escape) << 0 << "30";
    QTest::newRow("Left does nothing") << note << int(Qt::Key_Left) << 0 << "30";
    QTest::newRow("Down in the note list") << grid << int(Qt::Key_Down) << 0 << "40";
    QTest::newRow("PageUp on a button") << "cmdNext" << int(Qt::Key_PageUp) << 0 << "20";
}

void TestAccountScreen::keysReachTheWindowFirst()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, shown);
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    s.adoPrimaryRS()->setAbsolutePosition(3);
    auto *target = s.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    // Confirms the child holds focus, as it would while the user is typing in it.
    QCOMPARE(s.focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(s.shownAccount(), shown);
}

void TestAccountScreen::downInsideNotesWritesTheAccountLeft()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    QPlainTextEdit *note = s.form().txtMessageNote;
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("Promised 50% by Friday, \"check\" in mail"));
    // Down moves from 10 to 20 and first writes the typed note to account 10, keeping its quotes
    // and percent sign. The new account's box starts empty, and its row holds no note.
    QTest::keyClick(note, Qt::Key_Down);
    QCOMPARE(s.shownAccount(), QStringLiteral("20"));
    QCOMPARE(accountText(f, 10, "HVNotes"), QStringLiteral("Promised 50% by Friday, \"check\" in mail"));
    QVERIFY(note->toPlainText().isEmpty()); // the next account's own box
    QCOMPARE(accountText(f, 20, "HVNotes"), QString());
}

void TestAccountScreen::closingDoesNotWriteTypedNotes()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    // Typed notes are written only when the list moves. Closing the screen discards them, and
    // destroying it releases the shared connection.
    QTest::keyClicks(f.screen->form().txtMessageNote, QStringLiteral("not kept"));
    f.screen->close();
    f.screen.reset();
    QCOMPARE(accountText(f, 10, "HVNotes"), QString());
    QVERIFY(!f.context().hasSharedConnection());
}

void TestAccountScreen::restrictionColours()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    const QColor red(255, 0, 0);
    const QColor grey(192, 192, 192);
    {
        // An unloaded screen on the stack, destroyed at the closing brace before the fixture loads
        // its own screen.
        AccountScreen unloaded(f.context());
        QCOMPARE(background(unloaded.form().lblWatchStatus), QColor(192, 255, 255)); // design colour
    }
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    // After loading, a Cash Restricted status paints both labels red and a blank status paints
    // them grey. The colour is worked out again on every move.
    QCOMPARE(s.form().lblWatchStatus->text(), QStringLiteral("Cash Restricted"));
    QCOMPARE(background(s.form().lblWatchStatus), red);
    QCOMPARE(background(s.form().lblWatchReason), red);
    s.moveList(ListMove::Next); // a blank status
    QCOMPARE(background(s.form().lblWatchStatus), grey);
    QCOMPARE(background(s.form().lblWatchReason), grey);
    s.moveList(ListMove::First);
    QCOMPARE(background(s.form().lblWatchStatus), red);
    s.moveList(ListMove::Last);
    QCOMPARE(background(s.form().lblWatchStatus), grey);
}

void TestAccountScreen::updateRecord_data()
{
    QTest::addColumn<QString>("slot0");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("company"); // in the database afterwards
    QTest::addColumn<QString>("shownBalance");
    // The company is stored and shown in capitals. A balance typed plain or grouped is shown
    // grouped with two decimals, for example 2500.25 as 2,500.25.
    QTest::newRow("written in capitals") << ""
                                         << "2500.25" << true << 0 << "NEW NAME AIR"
                                         << "2,500.25";
    QTest::newRow("grouped as shown") << ""
                                      << "12,500.25" << true << 0 << "NEW NAME AIR"
                                      << "12,500.25";
    // With Cancel in slot 0, Update_Record still returns true but writes nothing, so the old
    // company and balance remain.
    QTest::newRow("Cancel changes nothing") << "Cancel"
                                            << "2500.25" << true << 0 << "Bravo Cargo"
                                            << "2,001.00";
    // An unreadable balance makes Update_Record return false with two messages, leaving the row
    // and the fields as they were.
    QTest::newRow("a failure is cancelled") << ""
                                            << "lots" << false << 2 << "Bravo Cargo"
                                            << "2,001.00";
    // A comma in the decimal position is refused, although commas between thousands are accepted.
    QTest::newRow("a misplaced comma is cancelled") << ""
                                                    << "2500,25" << false << 2 << "Bravo Cargo"
                                                    << "2,001.00";
}

void TestAccountScreen::updateRecord()
{
    QFETCH(QString, slot0);
    QFETCH(QString, balance);
    QFETCH(bool, result);
    QFETCH(int, messages);
    QFETCH(QString, company);
    QFETCH(QString, shownBalance);
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    s.moveList(ListMove::Next); // account 20
    s.dialogResults().setValue(0, slot0);
    // Update_Record gets fields 0 to 15 as currently shown, with only the company and balance
    // replaced.
    QStringList fields;
    for (int i = 0; i < 16; ++i)
        fields << s.txtFields(i)->text();
    fields[1] = QStringLiteral("New Name Air");
    fields[15] = balance;
    QCOMPARE(s.Update_Record(fields), result);
    QCOMPARE(f.services.messages().size(), messages);
    QCOMPARE(s.shownAccount(), QStringLiteral("20"));
    QCOMPARE(accountText(f, 20, "Company"), company);
    QCOMPARE(s.txtFields(1)->text(), company);
    QCOMPARE(s.txtFields(15)->text(), shownBalance);
}

void TestAccountScreen::modes_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("modeName");
    QTest::addColumn<QStringList>("visibleMenus");
    // Supervisor is the only item that changes the mode name. Bookkeeper and Administrator keep
    // Collector while showing their own menu, and Testing shows all four menus.
    QTest::newRow("Collector Mode") << "mnuCollectorMode"
                                    << "Collector" << QStringList{"mnuCollector"};
    QTest::newRow("Supervisor Mode") << "mnuSupervisorMode"
                                     << "Supervisor" << QStringList{"mnuSupervisor"};
    QTest::newRow("Bookkeeper Mode") << "mnuBookKeeperMode"
                                     << "Collector" << QStringList{"mnuBookKeeper"};
    QTest::newRow("Administrator Mode") << "mnuAdministratorMode"
                                        << "Collector" << QStringList{"mnuAdministrator"};
    QTest::newRow("Testing") << "mnuTestingMode"
                             << "Collector"
                             << QStringList{"mnuCollector", "mnuSupervisor", "mnuBookKeeper",
                                            "mnuAdministrator"};
}

// What a screen reader hears for a label, by its object name.
QString heard(QWidget &window, const char *label)
{
    // Returns a marker naming a missing label, so the comparison fails with a readable value
    // instead of dereferencing a null widget.
    auto *widget = window.findChild<QLabel *>(QString::fromLatin1(label));
    if (!widget)
        return QStringLiteral("<no %1>").arg(QString::fromLatin1(label));
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

void TestAccountScreen::labelsReadTheirValues()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    // Switches to Collector mode so panel 1 has a known mode name.
    s.menus().mnuCollectorMode->trigger();
    QCOMPARE(heard(s, "StatusBar1_Panel1"), QStringLiteral("Mode: Collector"));
    QCOMPARE(heard(s, "StatusBar1_Panel2"), QStringLiteral("Account list: ALL"));
    QCOMPARE(heard(s, "StatusBar1_Panel4"), QStringLiteral("Recalls: No recalls"));
    QCOMPARE(heard(s, "lblWatchStatus"), QStringLiteral("Restriction: Cash Restricted"));
    // The names follow the texts.
    s.menus().mnuSupervisorMode->trigger();
    QCOMPARE(heard(s, "StatusBar1_Panel1"), QStringLiteral("Mode: Supervisor"));
    s.moveList(ListMove::Next);
    // Account 20's status is compared through its own text, collapsed to single blanks, so the
    // name is the prefix plus whatever that status is.
    QCOMPARE(heard(s, "lblWatchStatus"),
             QStringLiteral("Restriction: ") + s.form().lblWatchStatus->text().simplified());
    QVERIFY(heard(s, "lblWatchStatus") != QStringLiteral("Restriction: Cash Restricted"));
    s.setPanelText(4, QStringLiteral("2 recalls"));
    QCOMPARE(heard(s, "StatusBar1_Panel4"), QStringLiteral("Recalls: 2 recalls"));
}

void TestAccountScreen::modes()
{
    QFETCH(QString, item);
    QFETCH(QString, modeName);
    QFETCH(QStringList, visibleMenus);
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    const AccountScreenMenus &m = s.menus();
    // Testing is the mode checked after loading.
    QVERIFY(m.mnuTestingMode->isChecked());
    m.mnuCollectorMode->trigger(); // start away from all four, then choose
    s.findChild<QAction *>(item)->trigger();
    QCOMPARE(s.SecurityLevel(), modeName);
    QCOMPARE(s.panelText(1), modeName);
    // Only the triggered mode item stays checked; the items act as one exclusive group.
    for (QAction *a : m.modeItems())
        QCOMPARE(a->isChecked(), a->objectName() == item);
    for (const char *name : {"mnuCollector", "mnuSupervisor", "mnuBookKeeper", "mnuAdministrator"}) {
        const QString menu = QString::fromLatin1(name);
        QCOMPARE(s.findChild<QMenu *>(menu)->menuAction()->isVisible(), visibleMenus.contains(menu));
    }
    // New Account and the Security menu stay visible in every mode.
    QVERIFY(m.mnuEnterNewAccount->isVisible());
    QVERIFY(m.mnuSecurity->menuAction()->isVisible());
    // A dialog closing over the screen makes it active again: panel 1 shows the mode.
    s.setPanelText(1, QString());
    QApplication::setActiveWindow(&s);
    QVERIFY(s.isActiveWindow());
    QCOMPARE(s.panelText(1), modeName);
}

void TestAccountScreen::editSwitch_data()
{
    QTest::addColumn<bool>("supervisor");
    QTest::addColumn<QList<int>>("opened");
    // Collector opens fields 2 to 6, 8, 14 and 16, and Supervisor opens all 17; the notes box
    // stays open in both.
    QTest::newRow("Collector") << false << QList<int>{2, 3, 4, 5, 6, 8, 14, 16};
    QTest::newRow("Supervisor") << true
                                << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
}

void TestAccountScreen::editSwitch()
{
    QFETCH(bool, supervisor);
    QFETCH(QList<int>, opened);
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    QAction *editSwitch = s.menus().mnuEditCollectorAccount;
    QVERIFY(editSwitch->isVisible() && editSwitch->isEnabled());
    if (supervisor)
        s.menus().mnuSupervisorMode->trigger();

    // The first use opens the allowed fields and hides the navigation buttons while editing.
    editSwitch->trigger();
    for (int i = 0; i < 17; ++i)
        QCOMPARE(s.txtFields(i)->isEnabled(), opened.contains(i));
    QVERIFY(s.form().txtMessageNote->isEnabled());
    for (QToolButton *b : s.form().navigationButtons())
        QVERIFY(b->isHidden());

    // Field 4 holds the CITY column, as the read-back after the second use shows.
    s.txtFields(4)->setText(QStringLiteral("Dallas"));
    editSwitch->trigger(); // second use: writes the row, closes the fields
    QCOMPARE(accountText(f, 10, "CITY"), QStringLiteral("Dallas"));
    // After the second use the action is unchecked again, so it works as a toggle.
    QVERIFY(!editSwitch->isChecked());
    for (int i = 0; i < 17; ++i)
        QVERIFY(!s.txtFields(i)->isEnabled());
    QVERIFY(s.form().txtMessageNote->isEnabled()); // agency notes can still be typed
    for (QToolButton *b : s.form().navigationButtons())
        QVERIFY(!b->isHidden());
    QVERIFY(f.services.messages().isEmpty());
}

void TestAccountScreen::riskRows_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("totals"); // the Total column of the four rows
    // Four rows, in the order the row name gives: row 2 comes from RiskTenThous and row 3 from
    // RiskOneThous. The account text is read as a number, so 0020 finds account 20, while blank or
    // non-numeric text finds no rows without failing.
    QTest::newRow("all four, newest bracket first")
        << "10" << QStringList{"$150,000.00", "$60,000.00", "$12,000.00", "$1,500.00"};
    QTest::newRow("only in RiskTenThous") << "20" << QStringList{"", "", "$15,000.00", ""};
    QTest::newRow("two rows: the first") << "30" << QStringList{"$111,111.00", "", "", ""};
    QTest::newRow("no risk rows") << "40" << QStringList{"", "", "", ""};
    QTest::newRow("leading zeros") << "0020" << QStringList{"", "", "$15,000.00", ""};
    QTest::newRow("blank account") << "  " << QStringList{"", "", "", ""};
    QTest::newRow("not a number") << "2O" << QStringList{"", "", "", ""};
}

void TestAccountScreen::riskRows()
{
    QFETCH(QString, account);
    QFETCH(QStringList, totals);
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // Loads the rows straight from a new connection, without the screen. Column 0 of each row is
    // the Total, and the expected texts assume the English US default locale set in initTestCase.
    const RiskSummary::Rows rows = RiskSummary::load(f.open().get(), account);
    for (int r = 0; r < 4; ++r)
        QCOMPARE(RiskSummary::cellText(0, rows[size_t(r)][0]), totals.at(r));
}

void TestAccountScreen::riskSummaryFollowsTheList()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    RiskSummaryPanel *risk = s.form().riskSummary;
    QCOMPARE(risk->cellText(0, 0), QStringLiteral("$150,000.00"));
    QCOMPARE(risk->cellText(0, 6), QStringLiteral("20.0"));
    QCOMPARE(risk->cellText(2, 1), QString()); // a missing value leaves its cell empty
    // A cell's accessible name joins its row label, its column label and its value; here row 2 is
    // 10,000+ and column 2 is 31-60.
    QCOMPARE(risk->cellText(2, 2), QStringLiteral("$2,000.00"));
    // A screen reader hears the cell's row and column with its value.
    QCOMPARE(QAccessible::queryAccessibleInterface(risk->cell(2, 2))->text(QAccessible::Name),
             QStringLiteral("10,000+ 31-60: $2,000.00"));
    s.moveList(ListMove::Last); // account 50: no risk rows
    // All 4 by 7 cells must be empty after moving to an account without rows, so no value from
    // account 10 may remain.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 7; ++c)
            QVERIFY(risk->cellText(r, c).isEmpty());
}

void TestAccountScreen::webPages()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    {
        // Scoped so the host is on disk before the screen loads and reads it.
        QSettings ini(f.context().settingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Agency/WebHost"), QStringLiteral("https://agency.test/pages"));
    }
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    QTest::mouseClick(s.form().cmdGetAdvice, Qt::LeftButton);
    // The advice button opens its page and leaves the screen visible. The free-trial button opens
    // its page and hides the screen.
    QCOMPARE(lastUrl(f.services), QStringLiteral("https://agency.test/pages/FreeAdvice.htm"));
    QVERIFY(s.isVisible());
    QTest::mouseClick(s.form().cmdDravo, Qt::LeftButton);
    QCOMPARE(lastUrl(f.services), QStringLiteral("https://agency.test/pages/FreeTrial.htm"));
    QVERIFY(!s.isVisible());
}

void TestAccountScreen::helpAndAbout()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    // F1 on the screen: the collector's page of the guide built into the program.
    QTest::keyClick(&s, Qt::Key_F1);
    HelpWindow *help = f.help->window();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->txtPage()->source(), QUrl(QStringLiteral("qrc:/guide/collector.md")));
    QCOMPARE(help->windowTitle(), QStringLiteral("Torvale Help"));
    // Closed and moved to another page, so the context item has to bring back collector.md itself
    // rather than reshow what was left.
    help->close();
    help->showPage(QStringLiteral("index.md"));
    s.menus().mnuHelpContext->trigger();
    QVERIFY(help->isVisible());
    QCOMPARE(help->currentPage(), QStringLiteral("collector.md"));
    help->close();
    // The search: the help window with its search box ready.
    s.menus().mnuHelpSearch->trigger();
    QVERIFY(help->isVisible());
    // Search opens the same window with its search box focused.
    QCOMPARE(help->focusWidget(), help->txtSearch());
    help->close();
    // A window of the collector's beside the screen has the same page.
    help->showPage(QStringLiteral("index.md"));
    // A calculator window owned by the screen passes F1 on to the same context page.
    s.menus().mnuCalculator->trigger();
    auto *calculator = s.findChild<QWidget *>(QStringLiteral("frmCalculator"));
    QVERIFY(calculator && calculator->isVisible());
    QTest::keyClick(calculator, Qt::Key_F1);
    QCOMPARE(help->currentPage(), QStringLiteral("collector.md"));
    help->close();
    calculator->close();
    QVERIFY(f.services.messages().isEmpty());
    // The built-in guide opens no URLs; all help so far stayed inside the help window.
    QCOMPARE(f.services.count(Kind::Url), 0);

    // About: the program, the database and its schema, the libraries.
    s.menus().mnuHelpAbout->trigger();
    auto *about = s.findChild<AboutWindow *>();
    QVERIFY(about && about->isVisible());
    QCOMPARE(about->objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(about->windowTitle(), QStringLiteral("About Torvale"));
    QCOMPARE(about->lblProgram()->text(), QStringLiteral("Torvale " TORVALE_VERSION));
    const ConnectionString connection = ConnectionString::parse(f.context().connectionString());
    // SQLite connections are named by their data source, other providers by their database name;
    // the label must contain that name.
    const QString where =
        connection.provider() == Provider::Sqlite ? connection.dataSource() : connection.database();
    QVERIFY2(about->lblDatabase()->text().contains(where), qPrintable(about->lblDatabase()->text()));
    QCOMPARE(about->lblSchema()->text(), QString::number(Schema::currentVersion));
    QCOMPARE(about->grdLibraries()->item(0, 0)->text(), QStringLiteral("Qt 6"));
    // Row 0 of the libraries grid is Qt, with the runtime version that qVersion reports.
    QCOMPARE(about->grdLibraries()->item(0, 1)->text(), QString::fromLatin1(qVersion()));
    about->close();
    QVERIFY(f.services.messages().isEmpty());

    // The installation's own help file replaces the guide, for both items and F1.
    {
        QSettings ini(f.context().settingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Help/File"), QStringLiteral("/opt/torvale/help/index.html"));
    }
    // With Help/File set, the context item, search and F1 each open the file as a file URL through
    // the desktop services, one call each, for three in all. The help window stays hidden.
    s.menus().mnuHelpContext->trigger();
    QCOMPARE(f.services.count(Kind::Url), 1);
    QCOMPARE(lastUrl(f.services), QStringLiteral("file:///opt/torvale/help/index.html"));
    s.menus().mnuHelpSearch->trigger();
    QTest::keyClick(&s, Qt::Key_F1);
    QCOMPARE(f.services.count(Kind::Url), 3);
    QVERIFY(!help->isVisible());
    f.services.clear();
    // setOpenResult(false) makes the next open fail, which gives exactly one message naming the
    // file.
    f.services.setOpenResult(false);
    s.menus().mnuHelpContext->trigger();
    QCOMPARE(f.services.messages(),
             QStringList{QStringLiteral("The help file /opt/torvale/help/index.html could not be opened.")});

    // Without any help at all, the menu says so.
    f.help.reset();
    // Each of the two items adds one information message titled like the screen. After clear,
    // calls() holds only those two, so the loop checks both.
    f.services.clear();
    s.menus().mnuHelpContext->trigger();
    s.menus().mnuHelpSearch->trigger();
    QCOMPARE(f.services.messages().size(), 2);
    for (const FakeDesktopServices::Call &call : f.services.calls()) {
        QCOMPARE(call.text,
                 QStringLiteral(
                     "Unable to display Help Contents. There is no Help associated with this project."));
        QCOMPARE(call.title, s.windowTitle());
        QCOMPARE(call.icon, MessageIcon::Information);
    }
}

void TestAccountScreen::menusAndClash()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &s = *f.screen;
    const AccountScreenMenus &m = s.menus();
    // Hidden until an issue gives them work.
    for (QAction *a : {m.mnuReports->menuAction(), m.mnuColPrintNotes, m.mnuAging->menuAction(),
                       m.mnuTracking->menuAction(), m.mnuSetRunMode, m.mnuSetDatabase, m.mnuWorkstationSetup,
                       m.mnuPrintPreview, m.mnuTraining})
        QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
    // The Help menu stays visible among the hidden ones.
    QVERIFY(m.mnuHelp->menuAction()->isVisible());
    // Alt+N is the menu bar's; adding a note has a shortcut of its own.
    QCOMPARE(m.mnuEnterNewAccount->text(), QStringLiteral("&New Account"));
    QCOMPARE(s.form().cmdAddNote->text(), QStringLiteral("Add &Note"));
    // The button and its tooltip both carry Ctrl+N, so it does not clash with the menu bar's
    // Alt+N.
    QCOMPARE(s.form().cmdAddNote->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QVERIFY(s.form().cmdAddNote->toolTip().contains(QStringLiteral("Ctrl+N")));
    // Page Set-up goes through its seam.
    m.mnuPageSetup->trigger();
    // pageSetups counts calls through the fixture, so no real dialog opens.
    QCOMPARE(f.pageSetups, 1);
    // Every control names itself for a screen reader.
    for (QWidget *w : s.findChildren<QWidget *>()) {
        // Only visible line edits, buttons and plain text boxes are checked; Qt's internal
        // children, named with qt_, are skipped.
        if (w->isVisibleTo(&s) &&
            (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) ||
             qobject_cast<QPlainTextEdit *>(w)) &&
            !w->objectName().startsWith(QLatin1String("qt_")))
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    // The notes box's name is checked word for word.
    QCOMPARE(s.form().txtMessageNote->accessibleName(), QStringLiteral("Notes going to Dravo"));
}

// QTEST_MAIN creates a full application, because these tests show widgets.
QTEST_MAIN(TestAccountScreen)
#include "tst_accountscreen.moc"
