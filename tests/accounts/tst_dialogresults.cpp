// The dialog result slots of the account screen: every command that opens a
// dialog empties them first, so nothing an earlier window left behind (a
// collector chosen for a report, a search word) can pass for the user's
// choice in this one; leaving the dialog without a choice does nothing.
#include "AccountFixture.h"
#include "support/StrayWindows.h"

#include "accounts/AccountMaintenance.h"
#include "accounts/DialogResults.h"
#include "accounts/FilterCommands.h"
#include "accounts/Notes.h"
#include "accounts/SearchCommands.h"

#include <QAction>
#include <QTest>
#include <QToolButton>

using namespace torvale;

class TestDialogResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup();
    void slotsAreEmptyWhenADialogOpens_data();
    void slotsAreEmptyWhenADialogOpens();
};

void TestDialogResults::cleanup()
{
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

void TestDialogResults::slotsAreEmptyWhenADialogOpens_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window"); // the first window the command opens
    // Each row names the command to run and the objectName of the first window it must open.
    QTest::newRow("add note") << "note"
                              << "frmCodeList";
    QTest::newRow("search") << "search"
                            << "frmGetSearch";
    QTest::newRow("filter") << "filter"
                            << "frmFilters";
    QTest::newRow("change collector") << "change"
                                      << "frmChangeCollector";
    QTest::newRow("assign accounts") << "assign"
                                     << "frmAssignCollector";
    QTest::newRow("edit account") << "edit"
                                  << "frmEditAccount";
    QTest::newRow("edit contact and e-mail") << "contact"
                                             << "frmEditColFields";
    QTest::newRow("edit collector ID") << "collector"
                                       << "frmEditCollector";
}

void TestDialogResults::slotsAreEmptyWhenADialogOpens()
{
    QFETCH(QString, command);
    QFETCH(QString, window);
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    AccountScreen &screen = *f.screen;
    // Each command set is installed on the screen so its menu entries and buttons have handlers,
    // and each gets the same runner below.
    SearchCommands *search = installSearch(screen);
    FilterCommands *filters = installFilters(screen);
    AccountMaintenance *maintenance = installMaintenance(screen);

    DialogResults &results = screen.dialogResults();
    QStringList opened;
    QStringList atOpen; // status and both values as each window opened
    // The runner records each window's name and the three slots as they stand when it opens, then
    // leaves with Escape on the focused widget, or on the window if none has focus. A window still
    // visible afterwards is closed, so no test waits on a user.
    auto run = [&](QDialog &dialog) {
        opened << dialog.objectName();
        atOpen << results.status() << results.value(0) << results.value(1);
        dialog.show();
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
        if (dialog.isVisible())
            dialog.close();
        return dialog.result();
    };
    screen.notes().setDialogRunner(run);
    search->setDialogRunner(run);
    filters->setDialogRunner(run);
    maintenance->setDialogRunner(run);

    // Notes are counted before, so the note command is shown to store nothing when left.
    const qlonglong notesBefore = f.open()->scalar(QStringLiteral("select count(*) from Notes")).toLongLong();
    const QString shown = screen.shownAccount();
    // What the debtor report's collector chooser and a search leave behind.
    results.setStatus(QStringLiteral("collector"));
    // Both values are planted non-empty so that atOpen reveals any command that opens its window
    // without emptying them first.
    results.setValue(0, QStringLiteral("JTS"));
    results.setValue(1, QStringLiteral("Company Search"));

    const AccountScreenMenus &m = screen.menus();
    // The command column selects which button or menu entry starts the dialog.
    if (command == QLatin1String("note"))
        screen.form().cmdAddNote->click(); // "Add &Note", Ctrl+N
    else if (command == QLatin1String("search"))
        screen.form().cmdSearch->click();
    else if (command == QLatin1String("filter"))
        m.mnuFilter->trigger();
    else if (command == QLatin1String("change"))
        m.mnuChangeCollector->trigger();
    else if (command == QLatin1String("assign"))
        m.mnuAssignAccounts->trigger();
    else if (command == QLatin1String("edit"))
        m.mnuEditAccount->trigger();
    else if (command == QLatin1String("contact"))
        m.mnuEditContact->trigger();
    else if (command == QLatin1String("collector"))
        m.mnuEditCollectorID->trigger();

    QCOMPARE(opened, QStringList{window}); // Escape: no second window
    // Status and both values were all empty when the window opened.
    QCOMPARE(atOpen, (QStringList{QString(), QString(), QString()}));
    // Leaving with Escape put no status back.
    QCOMPARE(results.status(), QString());
    QCOMPARE(f.open()->scalar(QStringLiteral("select count(*) from Notes")).toLongLong(), notesBefore);
    // Nothing changed on the screen: the same account is shown, panel 2 still reads ALL and no
    // message appeared.
    QCOMPARE(screen.shownAccount(), shown);
    QCOMPARE(screen.panelText(2), QStringLiteral("ALL"));
    QVERIFY(f.services.messages().isEmpty());
}

QTEST_MAIN(TestDialogResults)
#include "tst_dialogresults.moc"
