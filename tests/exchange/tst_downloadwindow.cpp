// The download window without a server: the status display at load, the
// queue of dropped files, the list's Enter key, the text boxes' focus, the
// way back, the settings, the link notice and the failures that need no
// server (a malformed address, a closed port, an unknown host).
#include "accounts/AccountFixture.h"
#include "support/StrayWindows.h"

#include "LoopbackPorts.h"
#include "exchange/DownloadWindow.h"
#include "exchange/ExchangeCommands.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;

// Everything a DownloadWindow needs: a temporary data folder, fake desktop services that record
// messages and the busy pointer, and a fake clock fixed at one moment.
struct Bench
{
    // context is declared last, so folder, services and clock already exist when it is built from
    // them.
    Bench() : context(services, clock, folder.path()) {}
    ExchangeSettings settings()
    {
        ExchangeSettings s = ExchangeSettings::read(context);
        // The connect timeout is forced to 5 seconds, whatever the data folder's ini file says.
        s.connectTimeoutSeconds = 5;
        return s;
    }
    QTemporaryDir folder;
    FakeDesktopServices services;
    // statusDisplayAtLoad expects the running date taken from this clock.
    FakeClock clock{QDateTime(QDate(2026, 3, 9), QTime(8, 30))};
    AppContext context;
};

// Drops `mime` on the list as the window system does.
bool drop(DownloadWindow &window, QMimeData *mime)
{
    // The events go to the viewport, which is the widget a list view takes drags and drops on.
    QWidget *target = window.lstData->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The result is whether the drag enter was accepted; the drop is sent either way.
    const bool accepted = enter.isAccepted();
    QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return accepted;
}

// ensurePolished applies the style first, so the colour read is the one the window set and not a
// default.
QColor textColour(QLabel *label)
{
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

} // namespace

class TestDownloadWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void statusDisplayAtLoad_data();
    void statusDisplayAtLoad();
    void settingsFromTheIniFile();
    void droppedFilesAreQueued();
    void otherDroppedDataIsIgnored();
    void enterIsSwallowedInTheList();
    void textBoxesSelectTheirText_data();
    void textBoxesSelectTheirText();
    void backRestoresThePointer();
    void linkNotice_data();
    void linkNotice();
    void failuresWithoutAServer_data();
    void failuresWithoutAServer();
    void openedFromTheAdministratorMenu();
};

// Runs after every test: restores the default locale that statusDisplayAtLoad changes, then fails,
// naming them, if any top-level window is still visible.
void TestDownloadWindow::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

void TestDownloadWindow::statusDisplayAtLoad_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("running");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "Running: 3/9/26";
    // The program's one date rule, whatever the locale's short format says.
    QTest::newRow("C") << QLocale::c() << "Running: 3/9/26";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "Running: 3/9/26";
}

void TestDownloadWindow::statusDisplayAtLoad()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, running);
    QLocale::setDefault(locale);
    Bench b;
    DownloadWindow window(b.context, b.settings());
    QCOMPARE(window.windowTitle(), QStringLiteral("Download New Accounts"));
    QCOMPARE(window.panelText(1), QStringLiteral("Waiting: 0"));
    QCOMPARE(window.panelText(2), QStringLiteral("Processed: 0"));
    QCOMPARE(window.panelText(3), running);
    QCOMPARE(window.txt[0]->text(), QStringLiteral("000.000.000.000"));
    QCOMPARE(window.txt[1]->text(), ExchangeSettings::defaultLoginName());
    // No password is filled in: the asterisks only show where it goes, and
    // nothing is sent as a password unless typed.
    QVERIFY(window.txt[2]->text().isEmpty());
    QCOMPARE(window.txt[2]->placeholderText(), QStringLiteral("********"));
    QCOMPARE(window.txt[2]->echoMode(), QLineEdit::Password);
    const QStringList labels{"FTP Site:", "Login Name:", "Password:", "Data Information"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(window.Label1[i]->text(), labels.at(i));
    QCOMPARE(window.lblStat->text(), QStringLiteral("Bytes Received:"));
    QVERIFY(window.lblBR->text().isEmpty());
    QVERIFY(window.lblGET->text().isEmpty());
    QCOMPARE(window.cmdConnect->text(), QStringLiteral("&Connect"));
    QCOMPARE(window.cmdBack->text(), QStringLiteral("&Back"));
    QCOMPARE(window.lstData->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(window.programFolder().endsWith(QDir::separator()));
    QVERIFY(window.commandWord().isEmpty());
    // A dialog: the window manager gives it no minimise or maximise button.
    QCOMPARE(window.windowType(), Qt::Dialog);
    // Get and Cancel both start disabled, before any connection.
    QVERIFY(!window.cmdGet->isEnabled());
    QVERIFY(!window.cmdCancel->isEnabled());
}

void TestDownloadWindow::settingsFromTheIniFile()
{
    Bench b;
    // Written with CRLF line ends into the data folder, where ExchangeSettings::read finds
    // torvale.ini.
    QFile ini(QDir(b.folder.path()).filePath(QStringLiteral("torvale.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Agency]\r\nWebHost=www.x.example\r\n[Exchange]\r\nAddress=10.4.4.1:2121\r\nLoginName=ftp."
              "agency.example\r\n"
              "Folder=incoming/new\r\nInbox=received\r\nPlainFtpHosts=10.4.4.1\r\nCaFile=agency-ca.pem\r\n"
              "ConnectTimeout=7\r\nStallTimeout=3\r\n");
    ini.close();
    const ExchangeSettings s = ExchangeSettings::read(b.context);
    QCOMPARE(s.address, QStringLiteral("10.4.4.1:2121"));
    QCOMPARE(s.loginName, QStringLiteral("ftp.agency.example"));
    QCOMPARE(s.folder, QStringLiteral("incoming/new"));
    // Relative Inbox and CaFile values are resolved against the data folder, while Address,
    // LoginName and Folder are kept as written.
    QCOMPARE(s.inbox, QDir(b.folder.path()).filePath(QStringLiteral("received")));
    QCOMPARE(s.plainHosts, QStringLiteral("10.4.4.1"));
    QCOMPARE(s.caFile, QDir(b.folder.path()).filePath(QStringLiteral("agency-ca.pem")));
    QCOMPARE(s.connectTimeoutSeconds, 7);
    QCOMPARE(s.stallSeconds, 3);
    DownloadWindow window(b.context, s);
    QCOMPARE(window.txt[0]->text(), QStringLiteral("10.4.4.1:2121"));
    QCOMPARE(window.txt[1]->text(), QStringLiteral("ftp.agency.example"));

    // Without the file: the defaults, the inbox in the data folder.
    QVERIFY(ini.remove());
    const ExchangeSettings d = ExchangeSettings::read(b.context);
    QCOMPARE(d.address, QStringLiteral("000.000.000.000"));
    QCOMPARE(d.inbox, QDir(b.folder.path()).filePath(QStringLiteral("inbox")));
    QVERIFY(d.folder.isEmpty());
    QVERIFY(d.caFile.isEmpty());
    QVERIFY(d.plainHosts.isEmpty());
}

void TestDownloadWindow::droppedFilesAreQueued()
{
    Bench b;
    DownloadWindow window(b.context, b.settings());
    window.show();
    const QString dir = b.folder.path();
    const QStringList paths{dir + QStringLiteral("/first.txt"), dir + QStringLiteral("/My File.txt"),
                            dir + QStringLiteral("/third one.dat")};
    // The test deletes the QMimeData itself after drop(), since the events do not take it over.
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    QVERIFY(drop(window, mime));
    delete mime;
    // After the drop, lblBR shows 1, lblGET shows the last dropped path in native separators, the
    // status reads Sending File(s) in red, and DIR is the pending command, with nothing listed
    // yet.
    QCOMPARE(window.lblBR->text(), QStringLiteral("1"));
    QCOMPARE(window.lblGET->text(), QStringLiteral("Sending:\n") + QDir::toNativeSeparators(paths.at(2)));
    QCOMPARE(window.lblStat->text(), QStringLiteral("Sending File(s)"));
    QCOMPARE(textColour(window.lblStat), QColor(Qt::red));
    QCOMPARE(window.commandWord(), QStringLiteral("DIR"));
    QCOMPARE(window.lstData->count(), 0);
    QCOMPARE(window.queuedFiles().size(), 3);
    // Spaces in a send name become underscores, while path keeps the name as dropped.
    QCOMPARE(window.queuedFiles().at(1).sendName, QStringLiteral("My_File.txt"));
    QCOMPARE(window.queuedFiles().at(2).sendName, QStringLiteral("third_one.dat"));
    QCOMPARE(window.queuedFiles().at(2).path, paths.at(2));
    // The busy pointer stays on while files wait to be sent; backRestoresThePointer checks that
    // Back clears it.
    QVERIFY(b.services.isBusy());
    window.close();
}

void TestDownloadWindow::otherDroppedDataIsIgnored()
{
    Bench b;
    DownloadWindow window(b.context, b.settings());
    window.show();
    auto *mime = new QMimeData;
    // Plain text is refused at drag enter even when it reads as a path, and so is a URL that is
    // not a local file.
    mime->setText(QStringLiteral("/etc/passwd"));
    QVERIFY(!drop(window, mime));
    auto *web = new QMimeData;
    web->setUrls({QUrl(QStringLiteral("https://www.example.com/file.txt"))});
    QVERIFY(!drop(window, web));
    delete mime;
    delete web;
    QVERIFY(window.queuedFiles().isEmpty());
    QVERIFY(window.commandWord().isEmpty());
    QCOMPARE(window.lblStat->text(), QStringLiteral("Bytes Received:"));
    QVERIFY(!b.services.isBusy());
    window.close();
}

void TestDownloadWindow::enterIsSwallowedInTheList()
{
    Bench b;
    DownloadWindow window(b.context, b.settings());
    window.show();
    // These two items are what make the Waiting panel read 2 below.
    window.lstData->addItems({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    window.lstData->setCurrentRow(1);
    // Choosing a file processes nothing.
    QCOMPARE(window.panelText(2), QStringLiteral("Processed: 0"));
    QSignalSpy activated(window.lstData, &QListWidget::itemActivated);
    // Both Return and the keypad Enter are tried; neither may activate an item or close the
    // dialog.
    QTest::keyClick(window.lstData, Qt::Key_Return);
    QTest::keyClick(window.lstData, Qt::Key_Enter);
    QCOMPARE(activated.count(), 0);
    QVERIFY(window.isVisible());
    // Other keys still reach the list.
    QTest::keyClick(window.lstData, Qt::Key_Up);
    QCOMPARE(window.lstData->currentRow(), 0);
    QCOMPARE(window.panelText(2), QStringLiteral("Processed: 0"));
    QCOMPARE(window.panelText(1), QStringLiteral("Waiting: 2"));
    window.close();
}

void TestDownloadWindow::textBoxesSelectTheirText_data()
{
    QTest::addColumn<int>("box");
    QTest::newRow("FTP Site") << 0;
    QTest::newRow("Login Name") << 1;
    QTest::newRow("Password") << 2;
}

void TestDownloadWindow::textBoxesSelectTheirText()
{
    QFETCH(int, box);
    Bench b;
    DownloadWindow window(b.context, b.settings());
    window.show();
    window.activateWindow();
    // The window must be active, or the focus change below would not reach the line edit.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.lstData->setFocus();
    QLineEdit *edit = window.txt[box];
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("typed-before")); // the password box starts empty
    edit->deselect();
    edit->setFocus(Qt::MouseFocusReason); // a click selects nothing by itself
    // QTRY_ because the selection may only follow the focus change after the event loop runs; the
    // whole text must end up selected.
    QTRY_COMPARE(edit->selectedText(), edit->text());
    QVERIFY(!edit->text().isEmpty());
    window.close();
}

void TestDownloadWindow::backRestoresThePointer()
{
    Bench b;
    DownloadWindow window(b.context, b.settings());
    window.show();
    // Queuing a file turns the busy pointer on, as a drop does.
    window.queueFiles({b.folder.path() + QStringLiteral("/x.txt")});
    QVERIFY(b.services.isBusy());
    window.cmdBack->click();
    QVERIFY(!window.isVisible());
    QVERIFY(!b.services.isBusy());
    // Back hides the window, clears the pointer and leaves QUIT as the last command word.
    QCOMPARE(window.commandWord(), QStringLiteral("QUIT"));
}

void TestDownloadWindow::linkNotice_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("plain");
    QTest::newRow("a listed host") << "ftp.old.example" << true;
    // A port after the host still matches the listed host.
    QTest::newRow("a listed host with a port") << "ftp.old.example:2121" << true;
    QTest::newRow("another host") << "ftp.new.example" << false;
}

void TestDownloadWindow::linkNotice()
{
    QFETCH(QString, address);
    QFETCH(bool, plain);
    Bench b;
    ExchangeSettings s = b.settings();
    s.plainHosts = QStringLiteral("ftp.old.example");
    DownloadWindow window(b.context, s);
    // The notice follows the address box as soon as it changes, with no connect.
    window.txt[0]->setText(address);
    QCOMPARE(window.lblLink->text().contains(QLatin1String("not encrypted")), plain);
    QCOMPARE(textColour(window.lblLink) == QColor(Qt::red), plain);
}

void TestDownloadWindow::failuresWithoutAServer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    // A port found free just now, so a connect to it is expected to be refused.
    const int port = freeLoopbackPort();
    QTest::newRow("not an address") << "ftp://x y"
                                    << "is not a host name or IP address";
    QTest::newRow("nothing listens") << QStringLiteral("127.0.0.1:%1").arg(port)
                                     << QStringLiteral("cannot be reached on port %1").arg(port);
    // .invalid is a reserved top-level name that never resolves.
    QTest::newRow("unknown host") << "no-such-host.invalid"
                                  << "is unknown";
}

void TestDownloadWindow::failuresWithoutAServer()
{
    QFETCH(QString, address);
    QFETCH(QString, message);
    Bench b;
    DownloadWindow window(b.context, b.settings());
    window.show();
    window.txt[0]->setText(address);
    // A password is typed so the checks below can confirm it never appears in the message or in
    // panel 4.
    window.txt[2]->setText(QStringLiteral("Pw-never-shown"));
    window.cmdConnect->click();
    // Waits up to 30 s for the session to give up, which leaves room for the 5 s connect timeout
    // and a failed name lookup.
    QTRY_VERIFY_WITH_TIMEOUT(!window.session().isBusy(), 30000);
    // Each failure shows exactly one message.
    QCOMPARE(b.services.messages().size(), 1);
    const QString shown = b.services.messages().first();
    QVERIFY2(shown.contains(message), qPrintable(shown));
    QVERIFY(!shown.contains(QLatin1String("Pw-never-shown")));
    QVERIFY(!window.panelText(4).contains(QLatin1String("Pw-never-shown")));
    // The window stays usable.
    QVERIFY(!b.services.isBusy());
    QVERIFY(window.cmdConnect->isEnabled());
    QVERIFY(!window.cmdCancel->isEnabled());
    QVERIFY(!window.txt[0]->isReadOnly());
    QVERIFY(!window.isSignedOn());
    window.close();
}

void TestDownloadWindow::openedFromTheAdministratorMenu()
{
    // A full screen over an SQLite account database, so the menu item can be reached.
    AccountFixture f(QStringLiteral("sqlite"));
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.writeFile(QStringLiteral("torvale.ini"),
                "[Exchange]\nAddress=192.0.2.10\nLoginName=ftp.agency.example\n");
    QVERIFY(f.loadScreen());
    QAction *item = f.screen->menus().mnuFTPDownload;
    QCOMPARE(item->text(), QStringLiteral("&FTP Download "));
    ExchangeCommands *commands = installExchange(*f.screen);
    // A second call on the same screen returns the same commands object.
    QCOMPARE(installExchange(*f.screen), commands);
    QVERIFY(item->isEnabled());
    QStringList seen;
    // The runner stands in for showing the dialog: it records the window's object name and its
    // address and login boxes, then returns Rejected.
    commands->setDialogRunner([&seen](QDialog &dialog) {
        auto &window = static_cast<DownloadWindow &>(dialog);
        seen << dialog.objectName() << window.txt[0]->text() << window.txt[1]->text();
        return int(QDialog::Rejected);
    });
    item->trigger();
    // The address and login come from the ini file written above.
    QCOMPARE(seen, (QStringList{"frmDownload", "192.0.2.10", "ftp.agency.example"}));
    f.screen->close();
}

QTEST_MAIN(TestDownloadWindow)
#include "tst_downloadwindow.moc"
