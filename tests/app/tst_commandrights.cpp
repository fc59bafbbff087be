// The commands a job does not include are closed in the windows, with a
// tooltip naming the jobs they belong to, and stay closed whatever the
// screen's modes and areas enable; the fields the edit switch opens follow
// the job. The jobs here are handed in as the server's answer would be; on
// SQLite, where nobody asks, nothing is closed.

#include "Subsystems.h"

#include "accounts/AccountFixture.h"
#include "accounts/SecurityModes.h"
#include "core/db/Roles.h"
#include "core/db/SchemaRights.h"
#include "payments/PaymentFixture.h"
#include "payments/PaymentScreen.h"
#include "ui/CommandRights.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace torvale;

namespace {

// The command `name` of `window`: an action or a button.
QObject *command(QWidget *window, const QString &name)
{
    // findChildren searches every descendant, not only direct children. Objects of the same name
    // that are neither an action nor a button, such as a layout or a label, are passed over, and
    // the first action or button found is returned.
    for (QObject *o : window->findChildren<QObject *>(name)) {
        if (qobject_cast<QAction *>(o) || qobject_cast<QAbstractButton *>(o))
            return o;
    }
    // A null result means the window has no command of that name. theTableNamesRealCommands
    // collects such names, and accountScreenClosesWhatTheJobLacks fails on them.
    return nullptr;
}

// An action reports its own enabled state. Anything else is read as a widget, which covers the
// buttons command() can return.
bool isEnabled(QObject *o)
{
    if (auto *a = qobject_cast<QAction *>(o))
        return a->isEnabled();
    return qobject_cast<QWidget *>(o)->isEnabled();
}

// This reads the tooltip the same way isEnabled reads the state, so one check works for both menu
// actions and buttons.
QString toolTip(QObject *o)
{
    if (auto *a = qobject_cast<QAction *>(o))
        return a->toolTip();
    return qobject_cast<QWidget *>(o)->toolTip();
}

// Empty parts are dropped, so "" gives an empty list and "collector,,bookkeeper" gives two jobs.
QStringList jobList(const QString &jobs)
{
    return jobs.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

// Every test runs on a SQLite fixture. Where jobs matter, they are set on the fixture's context by
// hand, standing in for the server's answer.
class TestCommandRights : public QObject
{
    Q_OBJECT

private slots:
    // The subsystems are registered once, before any test builds a screen.
    void initTestCase() { registerSubsystems(); }

    // The third row shows that the tip ignores the order it is given.
    // "administrator,bookkeeper,supervisor" comes out as supervisors, bookkeepers, administrators.
    // Two jobs are joined by "and" alone; three get a comma before the "and".
    void tipsNameTheJobs_data()
    {
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<QString>("tip");
        QTest::newRow("one") << "administrator"
                             << "For administrators";
        QTest::newRow("two") << "bookkeeper,administrator"
                             << "For bookkeepers and administrators";
        QTest::newRow("three, in the jobs' order") << "administrator,bookkeeper,supervisor"
                                                   << "For supervisors, bookkeepers and administrators";
    }

    void tipsNameTheJobs()
    {
        QFETCH(QString, jobs);
        QFETCH(QString, tip);
        // closedTip depends only on the job list, so no window is needed here.
        QCOMPARE(CommandRights::closedTip(jobList(jobs)), tip);
    }

    // Every command the table names exists in its window, so a renamed
    // command cannot silently fall out of the table (the audit trail's
    // Tracking items and Account History are added by their own part).
    void theTableNamesRealCommands()
    {
        // No jobs are set here: the test only asks whether each named command exists.
        AccountFixture f(QStringLiteral("sqlite"));
        QVERIFY(f.loadScreen());
        // The payment screen is never loaded. The check only needs its child objects to exist.
        PaymentScreen payments(f.context());
        QStringList unknown;
        // The table keys its commands by window: the account screen is "TORVALE" and the payment
        // screen is "FrmMakePayment".
        for (const QString &name : CommandRights::commandsOf(QStringLiteral("TORVALE"))) {
            if (!command(f.screen.get(), name) && name != QLatin1String("mnuAccountHistory"))
                unknown << name;
        }
        for (const QString &name : CommandRights::commandsOf(QStringLiteral("FrmMakePayment"))) {
            if (!command(&payments, name))
                unknown << name;
        }
        // Every missing name goes into one failure message, so a single run reports all of them.
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QStringLiteral(", "))));
        f.screen->close();
    }

    // Each job has both open and closed rows. The "collector and bookkeeper" row shows that the
    // rights combine: mnuTransmitPayments is closed for a collector alone but open once bookkeeper
    // is added.
    void accountScreenClosesWhatTheJobLacks_data()
    {
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("collector: address") << "collector"
                                            << "mnuEditAddress" << true;
        QTest::newRow("collector: note") << "collector"
                                         << "cmdAddNote" << true;
        QTest::newRow("collector: delete account") << "collector"
                                                   << "mnuDeleteAccount" << false;
        QTest::newRow("collector: phone") << "collector"
                                          << "mnuEditPhone" << false;
        QTest::newRow("collector: restriction button") << "collector"
                                                       << "cmdRestrict" << false;
        QTest::newRow("collector: transmit payments") << "collector"
                                                      << "mnuTransmitPayments" << false;
        QTest::newRow("collector: paid log") << "collector"
                                             << "mnuPaidLog" << false;
        QTest::newRow("bookkeeper: transmit payments") << "bookkeeper"
                                                       << "mnuTransmitPayments" << true;
        QTest::newRow("bookkeeper: note") << "bookkeeper"
                                          << "cmdAddNote" << false;
        QTest::newRow("supervisor: delete account") << "supervisor"
                                                    << "mnuDeleteAccount" << true;
        QTest::newRow("supervisor: ledger") << "supervisor"
                                            << "mnuLedgerBook" << false;
        QTest::newRow("collector and bookkeeper: both") << "collector,bookkeeper"
                                                        << "mnuTransmitPayments" << true;
        QTest::newRow("administrator: download") << "administrator"
                                                 << "mnuFTPDownload" << true;
    }

    void accountScreenClosesWhatTheJobLacks()
    {
        QFETCH(QString, jobs);
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        AccountFixture f(QStringLiteral("sqlite"));
        // The jobs go in before the screen loads, the way the server's answer would arrive.
        f.context().setJobs(jobList(jobs));
        QVERIFY(f.loadScreen());
        QObject *c = command(f.screen.get(), name);
        // A missing command fails the row with the command's name.
        QVERIFY2(c, qPrintable(name));
        // The expected tooltip is built from the table's own job list, so the test follows the
        // table rather than a copied string.
        const QStringList allowed = CommandRights::jobsFor(QStringLiteral("TORVALE"), name);
        // The hidden Tracking items stay disabled as they start; the rest
        // are open when the job includes them.
        if (enabled && !name.endsWith(QLatin1String("Log")))
            QVERIFY(isEnabled(c));
        // A closed command is checked three ways: it is disabled with the tooltip, it stays
        // disabled after testing mode, and it stays disabled after a direct setEnabled(true).
        if (!enabled) {
            QVERIFY(!isEnabled(c));
            QCOMPARE(toolTip(c), CommandRights::closedTip(allowed));
            // A mode that shows every menu does not open it again.
            f.screen->findChild<QAction *>(QStringLiteral("mnuTestingMode"))->trigger();
            QVERIFY(!isEnabled(c));
            // Actions and widgets are re-enabled through their own setters. The state is read back
            // afterwards, so the rights must hold against the setter itself.
            if (auto *a = qobject_cast<QAction *>(c)) {
                a->setEnabled(true);
                QVERIFY(!a->isEnabled());
            } else {
                qobject_cast<QWidget *>(c)->setEnabled(true);
                QVERIFY(!isEnabled(c));
            }
        }
        f.screen->close();
    }

    // On SQLite nobody asks the server: every command stays as it was.
    void sqliteClosesNothing()
    {
        // No jobs are set, so the context keeps whatever the SQLite fixture gives it.
        AccountFixture f(QStringLiteral("sqlite"));
        QVERIFY(f.loadScreen());
        // The question counts as settled, yet there is no list. That is the state in which nothing
        // is closed.
        QVERIFY(f.context().jobsKnown());
        QVERIFY(!f.context().jobs().has_value());
        // Two of these commands are closed for a collector and one for a bookkeeper, so each would
        // fail here if a missing list were read as an empty job list.
        for (const char *name : {"mnuDeleteAccount", "mnuTransmitPayments", "cmdAddNote", "mnuEditPhone"})
            QVERIFY2(isEnabled(command(f.screen.get(), QString::fromLatin1(name))), name);
        f.screen->close();
    }

    // The edit switch opens the fields of the job, whatever the mode says.
    void editSwitchFollowsTheJob_data()
    {
        // "tagMode" is the mode whose field tags decide which fields open, and an empty value
        // means none open. A collector in supervisor mode still gets collector fields. A
        // supervisor in collector mode also gets only collector fields.
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("tagMode");
        QTest::newRow("collector in supervisor mode") << "collector"
                                                      << "Supervisor"
                                                      << "Collector";
        QTest::newRow("supervisor in collector mode") << "supervisor"
                                                      << "Collector"
                                                      << "Collector";
        QTest::newRow("administrator") << "administrator"
                                       << "Supervisor"
                                       << "Supervisor";
        QTest::newRow("bookkeeper") << "bookkeeper"
                                    << "Collector"
                                    << "";
    }

    void editSwitchFollowsTheJob()
    {
        QFETCH(QString, jobs);
        QFETCH(QString, mode);
        QFETCH(QString, tagMode);
        AccountFixture f(QStringLiteral("sqlite"));
        f.context().setJobs(jobList(jobs));
        QVERIFY(f.loadScreen());
        // Only supervisor mode is switched on. The "Collector" rows rely on the mode the screen
        // starts in.
        if (mode == QLatin1String("Supervisor"))
            f.screen->findChild<QAction *>(QStringLiteral("mnuSupervisorMode"))->trigger();
        // The edit switch is turned on after the mode is set, so any opening the mode does comes
        // before the switch reads the job.
        f.screen->ToggleText(true);
        // There are seventeen fields, txtFields_0 to txtFields_16, and each must exist.
        for (int i = 0; i < 17; ++i) {
            auto *field = f.screen->findChild<QLineEdit *>(QStringLiteral("txtFields_%1").arg(i));
            QVERIFY(field);
            // For the bookkeeper row tagMode is empty, so all seventeen fields must stay closed.
            const bool opens =
                !tagMode.isEmpty() && SecurityModes::tagAllows(SecurityModes::fieldTag(i), tagMode);
            QVERIFY2(field->isEnabled() == opens, qPrintable(QString::number(i)));
        }
        // The switch is turned back off before the screen closes.
        f.screen->ToggleText(false);
        f.screen->close();
    }

    // The columns a collector's grants open are the fields whose tags open
    // to collectors, and the aging's work tables are the run's.
    void grantsFollowTheTags()
    {
        // The collector's column grants are compared with the column list taken from the field
        // tags, so the two cannot drift apart.
        QCOMPARE(SchemaRights::collectorAccountColumns(),
                 SecurityModes::columnsFor(QStringLiteral("Collector")));
        // The supervisor's column count is pinned, so a tag change on any field shows up here.
        QCOMPARE(SecurityModes::columnsFor(QStringLiteral("Supervisor")).size(), 18);
    }

    void paymentScreenClosesWhatTheJobLacks_data()
    {
        // One rule covers both the pay button and the DeletePage action: only bookkeepers and
        // administrators have them open.
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<bool>("open");
        QTest::newRow("collector") << "collector" << false;
        QTest::newRow("supervisor") << "supervisor" << false;
        QTest::newRow("bookkeeper") << "bookkeeper" << true;
        QTest::newRow("administrator") << "administrator" << true;
    }

    void paymentScreenClosesWhatTheJobLacks()
    {
        QFETCH(QString, jobs);
        QFETCH(bool, open);
        AccountFixture f(QStringLiteral("sqlite"));
        QVERIFY(f.isValid());
        // The invoices are written before the screen exists, so load() finds lines and the search
        // further down has something to find.
        fillInvoices(*f.open());
        // The jobs are set before the screen is built on the same context.
        f.context().setJobs(jobList(jobs));
        PaymentScreen w(f.context());
        QVERIFY(w.load());
        w.show();
        auto *pay = w.findChild<QPushButton *>(QStringLiteral("CmdPayAll"));
        QCOMPARE(pay->isEnabled(), open);
        auto *deletePage = w.findChild<QAction *>(QStringLiteral("DeletePage"));
        QCOMPARE(deletePage->isEnabled(), open);
        if (!open) {
            // This text is what closedTip gives for bookkeeper and administrator, as in the "two"
            // row of tipsNameTheJobs.
            QCOMPARE(pay->toolTip(), QStringLiteral("For bookkeepers and administrators"));
            // A search that finds lines enables the buttons again: not this one.
            w.findChild<QLineEdit *>(QStringLiteral("txtAccount"))->setText(QStringLiteral("10"));
            w.findChild<QAbstractButton *>(QStringLiteral("CmdFindAccount"))->click();
            // The find button is still enabled, so the search ran, while the pay button stays
            // closed.
            QVERIFY(w.findChild<QAbstractButton *>(QStringLiteral("CmdFindAccount"))->isEnabled());
            QVERIFY(!pay->isEnabled());
        }
        w.close();
    }
};

// QTEST_MAIN provides the application object the windows need and runs every slot.
QTEST_MAIN(TestCommandRights)
#include "tst_commandrights.moc"
