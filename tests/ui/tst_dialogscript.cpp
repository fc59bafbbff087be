// The one way tests play the user in modal windows: the dialog runner the
// windows take, the scripted steps, and the watch for the next modal window.
// A check that fails inside a step must close the window and fail the test
// at once; the deliberate failures run in a child process of this program.
#include "support/DialogScript.h"
#include "support/FakeDesktopServices.h"
#include "ui/DialogRunner.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cstring>

using namespace torvale;

namespace {

// Passed as the first argument, it makes main run FailingSteps instead of the real tests, in a
// child process.
const char failingArgument[] = "--deliberately-failing-steps";

// Run only in the child: each function fails on purpose.
class FailingSteps : public QObject
{
    Q_OBJECT

private slots:
    void checkFailsInsideWhenModal()
    {
        // The parent expects this failure message and, because the failed check must close the
        // window, exec returning 0 (Rejected).
        whenModal([](QWidget *) { QVERIFY2(false, "deliberate failure inside the modal window"); });
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("frmProbe"));
        const int result = dialog.exec();
        qInfo("exec returned %d", result);
    }
    void checkFailsInsideAScriptedStep()
    {
        DialogScript script;
        script.then(QStringLiteral("frmProbe"),
                    [](QDialog &) { QVERIFY2(false, "deliberate failure in a step"); });
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("frmProbe"));
        // The runner hands each dialog to the script, which decides how it is worked.
        DialogRunner run([&script](QDialog &d) { return script.run(d); });
        run(dialog);
        qInfo("step window visible: %d", int(dialog.isVisible()));
    }
    void noModalWindowOpens()
    {
        // No window opens during the 300 ms wait, so the watch must report "No modal window
        // opened." and fail this function.
        whenModal([](QWidget *) {}, 50);
        QTest::qWait(300);
    }
};

} // namespace

class TestDialogScript : public QObject
{
    Q_OBJECT

private slots:
    void runnerTakesResultOrReturnsNothing();
    void scriptPlaysTheExpectedWindows();
    void failedChecksCloseTheWindowAndFailAtOnce();
    void closedDialogGivesTheKeyboardBack_data();
    void closedDialogGivesTheKeyboardBack();
};

void TestDialogScript::runnerTakesResultOrReturnsNothing()
{
    QDialog dialog;
    // A runner function may return the result itself, or return nothing, in which case the result
    // set through done() is returned.
    const DialogRunner returning([](QDialog &) { return 7; });
    QCOMPARE(returning(dialog), 7);
    const DialogRunner silent([](QDialog &d) { d.done(QDialog::Accepted); });
    QCOMPARE(silent(dialog), int(QDialog::Accepted));
    const DialogRunner rejecting([](QDialog &d) { d.done(QDialog::Rejected); });
    QCOMPARE(rejecting(dialog), int(QDialog::Rejected));
}

void TestDialogScript::scriptPlaysTheExpectedWindows()
{
    DialogScript script;
    // Steps are matched to dialogs by object name, in the order they were added.
    script.then(QStringLiteral("frmFirst"), [](QDialog &d) { d.accept(); });
    script.then(QStringLiteral("frmSecond"), [](QDialog &d) { QVERIFY(d.isVisible()); }); // left open
    QDialog first;
    first.setObjectName(QStringLiteral("frmFirst"));
    QDialog stranger;
    stranger.setObjectName(QStringLiteral("frmStranger"));
    QDialog second;
    second.setObjectName(QStringLiteral("frmSecond"));

    QCOMPARE(script.run(first), int(QDialog::Accepted));
    // A dialog that is not the next step is rejected without being shown, and the pending step
    // stays pending.
    QCOMPARE(script.run(stranger), int(QDialog::Rejected)); // not the next step: not shown, not worked
    QVERIFY(!stranger.isVisible());
    QVERIFY(!script.finished());
    // A step that leaves its window open has it closed by the script, which gives Rejected.
    QCOMPARE(script.run(second), int(QDialog::Rejected)); // closed by its close box
    QVERIFY(!second.isVisible());
    QVERIFY(script.finished());
    // opened lists every dialog handed to run, the unmatched stranger included, in order.
    QCOMPARE(script.opened(), (QStringList{"frmFirst", "frmStranger", "frmSecond"}));
}

void TestDialogScript::failedChecksCloseTheWindowAndFailAtOnce()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // Merged channels put the qInfo lines and the test failure messages into one output.
    child.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    // The child is this same program, started with the argument that selects FailingSteps.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(failingArgument)});
    QVERIFY(child.waitForStarted());
    // After 60 s the child is killed rather than left to block; the 30 s limit below checks that
    // each failure ended its function promptly.
    const bool finished = child.waitForFinished(60000);
    if (!finished)
        child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(finished, "the failing steps hung");
    QVERIFY2(timer.elapsed() < 30000, qPrintable(output));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // QTest's exit code counts the failed functions, so all three must have failed and nothing
    // else.
    QCOMPARE(child.exitCode(), 3); // three failed functions
    QVERIFY2(output.contains(QLatin1String("deliberate failure inside the modal window")),
             qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("exec returned 0")), qPrintable(output)); // closed, rejected
    QVERIFY2(output.contains(QLatin1String("deliberate failure in a step")), qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("step window visible: 0")), qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("No modal window opened.")), qPrintable(output));
}

void TestDialogScript::closedDialogGivesTheKeyboardBack_data()
{
    QTest::addColumn<bool>("messageFirst");
    QTest::newRow("closed alone") << false;
    // "Added new contact", answered with Enter, and the window closes at once.
    QTest::newRow("a message box, then the dialog") << true;
}

void TestDialogScript::closedDialogGivesTheKeyboardBack()
{
    QFETCH(bool, messageFirst);
    FakeDesktopServices desktop;
    QWidget owner;
    owner.setObjectName(QStringLiteral("frmOwner"));
    auto *field = new QLineEdit(&owner);
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // The dialog is a child of owner, so once it closes, activation and focus should go back to
    // owner.
    QDialog dialog(&owner);
    dialog.setObjectName(QStringLiteral("frmProbe"));
    auto *inside = new QLineEdit(&dialog);
    whenModal([&](QWidget *modal) {
        QCOMPARE(modal, &dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        inside->setFocus();
        if (messageFirst)
            desktop.message(QStringLiteral("Added new contact"));
        dialog.accept();
    });
    // A default-constructed runner shows the dialog modally; the watch accepts it, after the
    // message box when the row asks for one.
    QCOMPARE(DialogRunner()(dialog), int(QDialog::Accepted));
    // A check that fails inside the watch only marks the test failed, so it is checked here.
    QVERIFY(!QTest::currentTestFailed());

    // The owner is active again and typing goes on in its field.
    QTRY_COMPARE(QApplication::activeWindow(), &owner);
    // The fake's typed text has to land in the owner's field, which shows the keyboard came back
    // to it.
    desktop.typeAhead(QStringLiteral("ok"));
    QCOMPARE(field->text(), QStringLiteral("ok"));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QTest gets an argc of 1, so the extra argument is never read as a test option.
    if (argc > 1 && std::strcmp(argv[1], failingArgument) == 0) {
        FailingSteps failing;
        return QTest::qExec(&failing, 1, argv);
    }
    TestDialogScript test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogscript.moc"
