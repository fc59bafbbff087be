/*
 * Tests the desktop services behind the program's windows: the busy pointer's override cursor, how
 * an editor command and a file path become a program and an argument list, and the modal message,
 * question and input boxes. A box blocks the call that opens it, so each box test first arms
 * whenShown with what to read and press, then makes the call. Inside the box's own event loop the
 * armed action records the title, default button, width or text, then clicks, closes, accepts or
 * rejects the box so the call returns its answer. cleanup pops every override cursor so a cursor
 * left by one test cannot reach the next.
 */
#include "ui/QtDesktopServices.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace torvale;

class TestDesktopServices : public QObject
{
    Q_OBJECT

private:
    // Runs action on the modal dialog once it is shown.
    template <typename Dialog, typename Action> static void whenShown(Action action)
    {
        // A zero-delay timer fires only when an event loop runs, and the first loop to run is the
        // modal box's own, so whenShown must be called before the call that shows the box;
        // references captured by action must outlive that call.
        QTimer::singleShot(0, qApp, [action] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            action(dialog);
        });
    }

    static void clearOverrideCursors()
    {
        // Override cursors stack, one per setOverrideCursor, so restoring until none is left
        // clears any depth.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

private slots:
    void cleanup() { clearOverrideCursors(); }

    void busyPointerDoesNotStack()
    {
        QtDesktopServices services;
        services.setBusyPointer(true);
        // Two busy calls followed by one not-busy call leave no override cursor, so the second
        // call must not push a second wait cursor.
        services.setBusyPointer(true);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        services.setBusyPointer(false);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!services.isBusy());
    }

    void notBusyLeavesOtherCursorsAlone()
    {
        // A cursor set by other code: turning the busy pointer off while it was never on must not
        // pop it.
        QApplication::setOverrideCursor(Qt::CrossCursor);
        QtDesktopServices services;
        services.setBusyPointer(false);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    }

    void editorLaunch_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        // With a bare program the file becomes the only argument.
        QTest::newRow("program only") << "/usr/bin/gedit"
                                      << "/tmp/a.txt"
                                      << "/usr/bin/gedit" << QStringList{"/tmp/a.txt"};
        // Double quotes keep a path with a space together as the program; the words after it stay
        // arguments, in order, ahead of the file.
        QTest::newRow("quoted program with arguments")
            << "\"/opt/My Editor/edit\" --new-window -n"
            << "/tmp/a.txt"
            << "/opt/My Editor/edit" << QStringList{"--new-window", "-n", "/tmp/a.txt"};
        // The file is handed over as one argument, with its quotes, apostrophe and semicolon kept
        // as they are and never split into words.
        QTest::newRow("file path is one argument, untouched")
            << "edit"
            << "/tmp/O'Brien \"letters\"; rm x.txt"
            << "edit" << QStringList{"/tmp/O'Brien \"letters\"; rm x.txt"};
    }

    void editorLaunch()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const auto launch = QtDesktopServices::editorLaunch(command, file);
        QVERIFY(launch);
        QCOMPARE(launch->program, program);
        QCOMPARE(launch->arguments, arguments);
    }

    void editorLaunchWithoutProgram()
    {
        // An empty or blank command gives an empty optional, not a launch.
        QVERIFY(!QtDesktopServices::editorLaunch(QString(), QStringLiteral("/tmp/a.txt")));
        QVERIFY(!QtDesktopServices::editorLaunch(QStringLiteral("   "), QStringLiteral("/tmp/a.txt")));
    }

    void missingEditorIsReported()
    {
        // The constructor takes the editor command; when its program does not exist, openInEditor
        // returns false.
        QtDesktopServices services(QStringLiteral("/nonexistent/torvale-editor.sh --wait"));
        QVERIFY(!services.openInEditor(QStringLiteral("/tmp/a.txt")));
    }

    void messageAnswers_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<int>("click"); // a QMessageBox::StandardButton, or 0 to close the box
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("ok") << MessageButtons::Ok << int(QMessageBox::Ok) << MessageAnswer::Ok;
        QTest::newRow("cancel") << MessageButtons::OkCancel << int(QMessageBox::Cancel)
                                << MessageAnswer::Cancel;
        QTest::newRow("yes") << MessageButtons::YesNo << int(QMessageBox::Yes) << MessageAnswer::Yes;
        QTest::newRow("no") << MessageButtons::YesNoCancel << int(QMessageBox::No) << MessageAnswer::No;
        // Closing the box with no button is read as No when there is no Cancel, and as Cancel when
        // there is one.
        QTest::newRow("yes/no closed") << MessageButtons::YesNo << 0 << MessageAnswer::No;
        QTest::newRow("yes/no/cancel closed") << MessageButtons::YesNoCancel << 0 << MessageAnswer::Cancel;
    }

    void messageAnswers()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(int, click);
        QFETCH(MessageAnswer, answer);
        QString shownTitle;
        whenShown<QMessageBox>([&shownTitle, click](QMessageBox *box) {
            shownTitle = box->windowTitle();
            // A click of 0 stands for the close box rather than a button.
            if (click)
                box->button(QMessageBox::StandardButton(click))->click();
            else
                box->close();
        });
        QtDesktopServices services;
        QCOMPARE(
            services.message(QStringLiteral("Delete the letter?"), QString(), MessageIcon::Question, buttons),
            answer);
        // Every box carries the program's name as its window title.
        QCOMPARE(shownTitle, DesktopServices::programName());
    }

    // A question may make No its default: Enter answers No.
    void questionWithNoAsDefault()
    {
        bool noIsDefault = false;
        whenShown<QMessageBox>([&noIsDefault](QMessageBox *box) {
            // The default button is read first, because Return then presses whichever button is
            // the default.
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key_Return);
        });
        QtDesktopServices services;
        // The last argument makes No the default, so Return alone must give No.
        QCOMPARE(services.question(QStringLiteral("Delete the check?"), QString(), MessageButtons::YesNo,
                                   MessageAnswer::No),
                 MessageAnswer::No);
        QVERIFY(noIsDefault);
    }

    // A box with a short text is still wide enough for its whole title
    // beside the window manager's icon and buttons, on every kind of box.
    void boxesAreWideEnoughForTheirTitles_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("title");
        QTest::newRow("message") << false << "Error : Cancel - Add New";
        QTest::newRow("question") << true << "Torvale - Delete the selected ledger entries";
        QTest::newRow("long title")
            << false << "The batch changed after the report was printed. Print the report again.";
    }

    void boxesAreWideEnoughForTheirTitles()
    {
        QFETCH(bool, question);
        QFETCH(QString, title);
        int width = 0;
        int needed = 0;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            QFont bold = box->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            // The title, and room for an icon and three title-bar buttons.
            needed = metrics.horizontalAdvance(title) + 6 * metrics.height();
            width = box->width();
            // Pressing No or Ok ends the modal call so the test can go on to the width check.
            box->button(question ? QMessageBox::No : QMessageBox::Ok)->click();
        });
        QtDesktopServices services;
        // The title is the second argument in both calls; the short first text alone would leave
        // the box narrow.
        if (question)
            services.question(QStringLiteral("Ok?"), title, MessageButtons::YesNo, MessageAnswer::No);
        else
            services.message(QStringLiteral("Ok"), title);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }

    void inputAnswers_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("ok") << true << std::optional<QString>(QStringLiteral("Jones"));
        QTest::newRow("cancel") << false << std::optional<QString>();
    }

    void inputAnswers()
    {
        QFETCH(bool, accept);
        QFETCH(std::optional<QString>, answer);
        QString shownTitle;
        QString shownDefault;
        // accept is copied while the rest is captured by reference; the default text is read
        // before being replaced with Jones.
        whenShown<QInputDialog>([&, accept](QInputDialog *dialog) {
            shownTitle = dialog->windowTitle();
            shownDefault = dialog->textValue();
            dialog->setTextValue(QStringLiteral("Jones"));
            // Accepting must return the replaced text; rejecting must give an empty optional, not
            // an empty string.
            accept ? dialog->accept() : dialog->reject();
        });
        QtDesktopServices services;
        QCOMPARE(
            services.input(QStringLiteral("Debtor name:"), QStringLiteral("Find"), QStringLiteral("Smith")),
            answer);
        QCOMPARE(shownTitle, QStringLiteral("Find"));
        QCOMPARE(shownDefault, QStringLiteral("Smith"));
    }
};

QTEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
