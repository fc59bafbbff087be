// The options window (Options.Dat, the backslash rule, "Saved!") and the
// calculator worked from the keyboard.
#include "accounts/CalculatorWindow.h"
#include "accounts/OptionsDialog.h"
#include "support/FakeDesktopServices.h"
#include "support/SmallFileSystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison fails with a visible value
// instead of matching empty bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed open is ignored here; the tests check the file's content or existence afterwards.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

class TestStartWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void optionsOk_data();
    void optionsOk();
    void optionsApplyAndCancelStoreNothing_data();
    void optionsApplyAndCancelStoreNothing();
    void optionsReadTheFileOnLoad();
    void optionsWriteFailure();
    void optionsOnAFullDisk();
    void optionsLiveInTheDataFolder();
    void calculatorFromTheKeyboard();

private:
    // Created fresh in init and destroyed in cleanup, so each test starts with an empty folder as
    // the current one.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
};

// The current folder becomes a fresh temporary folder. Relative "Options.Dat" paths and
// QDir::currentPath() given to the dialog therefore point into it.
void TestStartWindows::init()
{
    m_previous = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_dir->path());
}

// The previous folder is made current again before the temporary one is deleted. Then any
// top-level widget still visible fails the test, named by its object name.
void TestStartWindows::cleanup()
{
    QDir::setCurrent(m_previous);
    m_dir.reset();
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

void TestStartWindows::optionsOk_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("file");
    // OK adds a final backslash only when it is missing, and ends the line with CRLF. The
    // untouched initial text "Microsoft Word" is saved the same way.
    QTest::newRow("no final backslash")
        << "C:\\Program Files\\Word" << QByteArray("C:\\Program Files\\Word\\\r\n");
    QTest::newRow("final backslash") << "D:\\Office\\" << QByteArray("D:\\Office\\\r\n");
    QTest::newRow("initial text") << QString() << QByteArray("Microsoft Word\\\r\n");
}

void TestStartWindows::optionsOk()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, file);
    // An old line is written first, so the check shows OK replaces the file rather than appending
    // to it.
    writeAll(QStringLiteral("Options.Dat"), "old line\r\n");
    FakeDesktopServices services;
    OptionsDialog dialog(services, QDir::currentPath());
    QCOMPARE(dialog.txtWordDir()->text(), QStringLiteral("Microsoft Word"));
    // A null value means the field keeps its initial text.
    if (!typed.isNull())
        dialog.txtWordDir()->setText(typed);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(readAll(QStringLiteral("Options.Dat")), file);
    QVERIFY(services.messages().isEmpty());
}

void TestStartWindows::optionsApplyAndCancelStoreNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("messages");
    // Apply only says "Saved!" and Cancel says nothing. Neither writes the file, whether it was
    // absent or already held a line.
    QTest::newRow("Apply") << "cmdApply" << QStringList{QStringLiteral("Saved!")};
    QTest::newRow("Cancel") << "cmdCancel" << QStringList();
}

void TestStartWindows::optionsApplyAndCancelStoreNothing()
{
    QFETCH(QString, button);
    QFETCH(QStringList, messages);
    FakeDesktopServices services;
    {
        OptionsDialog dialog(services, QDir::currentPath());
        dialog.txtWordDir()->setText(QStringLiteral("C:\\Elsewhere"));
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(services.messages(), messages);
        dialog.close();
    }
    QVERIFY(!QFile::exists(QStringLiteral("Options.Dat")));
    writeAll(QStringLiteral("Options.Dat"), "C:\\Word\\\r\n");
    {
        OptionsDialog dialog(services, QDir::currentPath());
        dialog.txtWordDir()->setText(QStringLiteral("C:\\Elsewhere"));
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        dialog.close();
    }
    QCOMPARE(readAll(QStringLiteral("Options.Dat")), QByteArray("C:\\Word\\\r\n"));
}

void TestStartWindows::optionsReadTheFileOnLoad()
{
    FakeDesktopServices services;
    {
        OptionsDialog dialog(services, QDir::currentPath());
        // With no file, nothing is loaded: an empty optional, not an empty string.
        QVERIFY(!dialog.loadedEditorDir().has_value()); // missing file: nothing stored
    }
    // Only the first line is loaded, trailing backslash kept. The text field still shows its
    // default, not the loaded value.
    writeAll(QStringLiteral("Options.Dat"), "E:\\Writer\\\r\nignored\r\n");
    OptionsDialog dialog(services, QDir::currentPath());
    QCOMPARE(dialog.loadedEditorDir().value_or(QString()), QStringLiteral("E:\\Writer\\"));
    QCOMPARE(dialog.txtWordDir()->text(), QStringLiteral("Microsoft Word")); // not filled from the file
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
}

void TestStartWindows::optionsWriteFailure()
{
    // A folder named Options.Dat makes the save fail. ok() is called directly, one non-empty
    // message appears, and the dialog still closes.
    QVERIFY(QDir().mkdir(QStringLiteral("Options.Dat"))); // cannot be written as a file
    FakeDesktopServices services;
    OptionsDialog dialog(services, QDir::currentPath());
    dialog.show();
    dialog.ok();
    QCOMPARE(services.messages().size(), 1);
    QVERIFY(!services.messages().first().isEmpty());
    QVERIFY(!dialog.isVisible()); // closes all the same
}

// A full disk: the old file stays and the user is told, never "Saved!".
void TestStartWindows::optionsOnAFullDisk()
{
    SmallFileSystem disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    QDir::setCurrent(disk.path());
    // The file system cannot be unmounted while it is the current folder.
    const auto leave = qScopeGuard([this] { QDir::setCurrent(m_dir->path()); });
    writeAll(QStringLiteral("Options.Dat"), "C:\\Word\\\r\n");
    // The disk is filled after the old file is written. The final comparison requires a failed
    // save to leave the previous content intact.
    QVERIFY(disk.fill());
    FakeDesktopServices services;
    {
        OptionsDialog dialog(services, QDir::currentPath());
        dialog.txtWordDir()->setText(QStringLiteral("C:\\Elsewhere"));
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
    QCOMPARE(services.messages().size(), 1);
    QVERIFY2(services.messages().first().contains(QStringLiteral("Options.Dat")),
             qPrintable(services.messages().first()));
    QVERIFY(!services.messages().contains(QStringLiteral("Saved!")));
    QCOMPARE(readAll(QStringLiteral("Options.Dat")), QByteArray("C:\\Word\\\r\n"));
}

// Options.Dat is the data folder's, whatever the current folder is.
void TestStartWindows::optionsLiveInTheDataFolder()
{
    // The data folder and the current folder each hold an Options.Dat. Only the data folder's file
    // may be read and rewritten; the current folder's file must stay as it was.
    QTemporaryDir data;
    const QString stored = QDir(data.path()).filePath(QStringLiteral("Options.Dat"));
    QFile file(stored);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("E:\\Writer\\\r\n");
    file.close();
    writeAll(QStringLiteral("Options.Dat"), "C:\\Current\\\r\n"); // in the current folder
    FakeDesktopServices services;
    OptionsDialog dialog(services, data.path());
    QCOMPARE(dialog.loadedEditorDir().value_or(QString()), QStringLiteral("E:\\Writer\\"));
    dialog.txtWordDir()->setText(QStringLiteral("D:\\Office"));
    dialog.show();
    dialog.ok();
    QVERIFY(!dialog.isVisible());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("D:\\Office\\\r\n"));
    QCOMPARE(readAll(QStringLiteral("Options.Dat")), QByteArray("C:\\Current\\\r\n"));
    QVERIFY(services.messages().isEmpty());
}

// The display shows the number being typed ("4" after "12.5*4"). Return gives 50, "/8=" continues
// from that result to 6.25, Escape clears to 0, and the buttons work out 7 - 9 = -2.
void TestStartWindows::calculatorFromTheKeyboard()
{
    CalculatorWindow calculator;
    calculator.show();
    QTest::keyClicks(&calculator, QStringLiteral("12.5*4"));
    QCOMPARE(calculator.display(), QStringLiteral("4"));
    QTest::keyClick(&calculator, Qt::Key_Return);
    QCOMPARE(calculator.display(), QStringLiteral("50"));
    QTest::keyClicks(&calculator, QStringLiteral("/8="));
    QCOMPARE(calculator.display(), QStringLiteral("6.25"));
    QTest::keyClick(&calculator, Qt::Key_Escape);
    QCOMPARE(calculator.display(), QStringLiteral("0"));
    QTest::mouseClick(calculator.findChild<QPushButton *>(QStringLiteral("cmdDigit_7")), Qt::LeftButton);
    QTest::mouseClick(calculator.findChild<QPushButton *>(QStringLiteral("cmdSubtract")), Qt::LeftButton);
    QTest::mouseClick(calculator.findChild<QPushButton *>(QStringLiteral("cmdDigit_9")), Qt::LeftButton);
    QTest::mouseClick(calculator.findChild<QPushButton *>(QStringLiteral("cmdEquals")), Qt::LeftButton);
    QCOMPARE(calculator.display(), QStringLiteral("-2"));
    calculator.close();
}

QTEST_MAIN(TestStartWindows)
#include "tst_startwindows.moc"
