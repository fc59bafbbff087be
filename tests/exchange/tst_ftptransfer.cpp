// The download window against a real FTP server over TLS on the loopback
// address: listing, fetching into the inbox, sending dropped files, a wrong
// password, a refused certificate, the server stopping in the middle of a
// transfer, cancelling, names from the server that are not plain file names
// (a line break, invisible marks, a name too long for the inbox, bytes that
// are not UTF-8), a file already in the inbox, a full inbox and a transfer
// that stalls.
#include "FtpServerFixture.h"

#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "exchange/DownloadWindow.h"
#include "support/FakeDesktopServices.h"
#include "support/StrayWindows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;

// The seeded generator gives the same bytes for the same seed on every run. bounded(256) yields 0
// to 255 for each byte, and since every byte is written the array can start uninitialized.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// A file that cannot be opened reads as "<missing>", which keeps an absent file apart from an
// empty one in the comparisons.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The item texts are sorted, so comparisons do not depend on the order of the server's listing.
QStringList sortedItems(const QListWidget &list)
{
    QStringList names;
    for (int row = 0; row < list.count(); ++row)
        names << list.item(row)->text();
    names.sort();
    return names;
}

// Only files are listed, hidden and system ones included, so any file left behind counts, even one
// whose name starts with a dot; a folder that does not exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// Clears the selection first, then selects every row whose text is in names; names with no row are
// passed over without a failure.
void select(QListWidget &list, const QStringList &names)
{
    list.clearSelection();
    for (int row = 0; row < list.count(); ++row) {
        if (names.contains(list.item(row)->text()))
            list.item(row)->setSelected(true);
    }
}

} // namespace

// Drives DownloadWindow against the fixture's FTP server. The server is set up once per test case
// and restarted in init when a test has stopped it. Each test gets a fresh temporary folder, inbox
// path and AppContext, and must close its windows before cleanup.
class TestFtpTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listsAndFetchesTwoFiles();
    void sendsADroppedFileWithBlanks_data();
    void sendsADroppedFileWithBlanks();
    void wrongPassword();
    void certificateRefused();
    void refusesNamesThatAreNotPlain();
    void existingFileIsNotOverwrittenSilently();
    void cancelLeavesNoHalfFile();
    void serverStoppedMidTransfer();
    void fullDiskLeavesNoHalfFile();
    void lineBreakInANameIsOneRefusedName();
    void tooLongANameFailsOnlyThatFile();
    void refusesInvisibleMarks_data();
    void refusesInvisibleMarks();
    void fetchesANameThatIsNotUtf8();
    void stalledTransferGivesUp();

private:
    // A window on the server with the fixture's certificate and an inbox of its own.
    std::unique_ptr<DownloadWindow> window();
    bool connectWith(DownloadWindow &w, const QString &password);
    // The inbox is a subfolder of this test's temporary folder and is not created here; some tests
    // make it themselves.
    QString inbox() const { return QDir(m_folder->path()).filePath(QStringLiteral("inbox")); }

    // Set up once in initTestCase and torn down in cleanupTestCase; tests may kill it or freeze
    // its sessions.
    FtpServerFixture m_server;
    // A non-empty reason from the fixture means the server cannot run here, and init then skips
    // every test with it.
    QString m_skip;
    // Replaced in each init; destroying the old QTemporaryDir removes the previous test's folder
    // and inbox.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Records each message the window shows and gives scripted answers; cleared in each init.
    FakeDesktopServices m_services;
    FakeClock m_clock;
    // Built in each init over the services, clock and fresh folder. It is declared after them, so
    // it is destroyed before them.
    std::unique_ptr<AppContext> m_context;
};

// A US English default locale keeps texts formatted through QLocale in the form the string checks
// below expect.
void TestFtpTransfer::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_skip = FtpServerFixture::reason();
    if (!m_skip.isEmpty())
        return;
    QString error;
    QVERIFY2(m_server.setUp(&error), qPrintable(error));
}

void TestFtpTransfer::cleanupTestCase()
{
    m_server.tearDown();
}

// A test may leave the server stopped, so it is started again here. Its home folder is then
// emptied, so each test lists only the files it puts there.
void TestFtpTransfer::init()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    if (!m_server.isRunning()) {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }
    m_server.clearHome();
    m_folder = std::make_unique<QTemporaryDir>();
    m_services.clear();
    m_context = std::make_unique<AppContext>(m_services, m_clock, m_folder->path());
}

// Every test must close its windows; any top-level window still visible fails the test and is
// named in the message.
void TestFtpTransfer::cleanup()
{
    const QStringList open = visibleTopLevelWindows();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

// Returns a shown window with the fixture's address, login, certificate file and a 10-second
// connect timeout; the caller owns it and must close it.
std::unique_ptr<DownloadWindow> TestFtpTransfer::window()
{
    ExchangeSettings settings;
    settings.address = m_server.address();
    settings.loginName = m_server.user();
    settings.inbox = inbox();
    settings.caFile = m_server.caFile();
    settings.connectTimeoutSeconds = 10;
    auto w = std::make_unique<DownloadWindow>(*m_context, settings);
    w->show();
    return w;
}

// Returns false when the click did not make the session busy. Otherwise it waits up to 30 seconds
// for the session to finish, so true means the attempt ended, not that sign-on succeeded;
// wrongPassword relies on this.
bool TestFtpTransfer::connectWith(DownloadWindow &w, const QString &password)
{
    w.txt[2]->setText(password);
    w.cmdConnect->click();
    if (!w.session().isBusy())
        return false;
    return QTest::qWaitFor([&w] { return !w.session().isBusy(); }, 30000);
}

// Three files on the server, one of 300000 random bytes and one with a blank in its name; only two
// are fetched, so the inbox must not hold the third.
void TestFtpTransfer::listsAndFetchesTwoFiles()
{
    const QByteArray big = randomBytes(300000, 7);
    QVERIFY(m_server.put(QStringLiteral("a.txt"), "alpha\r\n"));
    QVERIFY(m_server.put(QStringLiteral("NEW ACCTS.csv"), big));
    QVERIFY(m_server.put(QStringLiteral("c.dat"), "charlie"));
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    QVERIFY2(m_services.messages().isEmpty(), qPrintable(m_services.messages().join('\n')));
    QVERIFY(w->isSignedOn());
    QCOMPARE(sortedItems(*w->lstData), (QStringList{"NEW ACCTS.csv", "a.txt", "c.dat"}));
    // Panel 1 counts the listed files, and panel 2 counts the files processed so far.
    QCOMPARE(w->panelText(1), QStringLiteral("Waiting: 3"));
    QCOMPARE(w->panelText(2), QStringLiteral("Processed: 0"));
    QVERIFY(!m_services.isBusy());

    select(*w->lstData, {QStringLiteral("a.txt"), QStringLiteral("NEW ACCTS.csv")});
    QVERIFY(w->cmdGet->isEnabled());
    w->cmdGet->click();
    // Right after the click the session is busy, Cancel is enabled and Connect is not.
    QVERIFY(w->session().isBusy());
    QVERIFY(w->cmdCancel->isEnabled());
    QVERIFY(!w->cmdConnect->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    QVERIFY2(m_services.messages().isEmpty(), qPrintable(m_services.messages().join('\n')));
    QCOMPARE(filesIn(inbox()), (QStringList{"NEW ACCTS.csv", "a.txt"}));
    QCOMPARE(readAll(QDir(inbox()).filePath(QStringLiteral("a.txt"))), QByteArray("alpha\r\n"));
    // The 300000 random bytes must arrive byte for byte.
    QCOMPARE(readAll(QDir(inbox()).filePath(QStringLiteral("NEW ACCTS.csv"))), big);
    QVERIFY2(w->panelText(4).startsWith(QLatin1String("Fetched 2 file(s)")), qPrintable(w->panelText(4)));
    QCOMPARE(w->panelText(2), QStringLiteral("Processed: 2"));
    QVERIFY(!m_services.isBusy());
    w->close();
}

// The same drop is tested once while signed on and once before connecting.
void TestFtpTransfer::sendsADroppedFileWithBlanks_data()
{
    QTest::addColumn<bool>("signedOnFirst");
    QTest::newRow("dropped while signed on: sent at once") << true;
    QTest::newRow("dropped before connecting: sent by Connect") << false;
}

// A local file whose name holds a blank is dropped onto the list and must reach the server as
// "My_File.txt", the name sendName gives it.
void TestFtpTransfer::sendsADroppedFileWithBlanks()
{
    QFETCH(bool, signedOnFirst);
    const QString local = QDir(m_folder->path()).filePath(QStringLiteral("My File.txt"));
    const QByteArray bytes = randomBytes(70000, 11);
    {
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto w = window();
    if (signedOnFirst)
        QVERIFY(connectWith(*w, m_server.password()));
    // The server's home is empty, and before connecting nothing is listed, so the list starts
    // empty in both rows.
    QCOMPARE(w->lstData->count(), 0);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(local)});
    QWidget *target = w->lstData->viewport();
    // The drag-enter event goes first, so the view takes part in the drag before the drop arrives;
    // the drop then queues exactly one file.
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(target->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCOMPARE(w->queuedFiles().size(), 1);
    // Before connecting, the drop only queues the file, and Connect sends it; when signed on,
    // sending starts at once and the test waits for it to end.
    if (!signedOnFirst) {
        QVERIFY(!w->session().isBusy());
        QVERIFY(connectWith(*w, m_server.password()));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    }
    QVERIFY2(m_services.messages().isEmpty(), qPrintable(m_services.messages().join('\n')));
    QCOMPARE(filesIn(m_server.home()), QStringList{QStringLiteral("My_File.txt")});
    QCOMPARE(readAll(QDir(m_server.home()).filePath(QStringLiteral("My_File.txt"))), bytes);
    QCOMPARE(sortedItems(*w->lstData), QStringList{QStringLiteral("My_File.txt")});
    QVERIFY(w->queuedFiles().isEmpty());
    // "ent 1 file(s)" matches the message whether or not its first letter is a capital.
    QVERIFY2(w->panelText(4).contains(QLatin1String("ent 1 file(s)")), qPrintable(w->panelText(4)));
    QCOMPARE(w->panelText(2), QStringLiteral("Processed: 1"));
    w->close();
}

// A wrong password gives exactly one message, which must not contain the password; the same window
// then signs on with the right one.
void TestFtpTransfer::wrongPassword()
{
    QVERIFY(m_server.put(QStringLiteral("a.txt"), "alpha"));
    auto w = window();
    const QString wrong = QStringLiteral("Wrong-Pass-123");
    QVERIFY(connectWith(*w, wrong));
    QCOMPARE(m_services.messages().size(), 1);
    const QString shown = m_services.messages().first();
    QVERIFY2(shown.contains(QLatin1String("refused the login name or the password")), qPrintable(shown));
    QVERIFY(!shown.contains(wrong));
    QVERIFY(!w->isSignedOn());
    QCOMPARE(w->lstData->count(), 0);
    QVERIFY(!w->cmdGet->isEnabled());
    // The window stays usable: the right password signs on.
    m_services.clear();
    QVERIFY(connectWith(*w, m_server.password()));
    QVERIFY2(m_services.messages().isEmpty(), qPrintable(m_services.messages().join('\n')));
    QCOMPARE(sortedItems(*w->lstData), QStringList{QStringLiteral("a.txt")});
    w->close();
}

// With no certificate file the window has only the system's authorities, so the TLS check fails
// before sign-on, and the message names the fixture's loopback address.
void TestFtpTransfer::certificateRefused()
{
    QVERIFY(m_server.put(QStringLiteral("a.txt"), "alpha"));
    ExchangeSettings settings;
    settings.address = m_server.address();
    settings.loginName = m_server.user();
    settings.inbox = inbox();
    settings.caFile = QString(); // the system's authorities do not know the throwaway certificate
    DownloadWindow w(*m_context, settings);
    w.show();
    QVERIFY(connectWith(w, m_server.password()));
    QCOMPARE(m_services.messages().size(), 1);
    QVERIFY2(m_services.messages().first().contains(
                 QLatin1String("certificate of the FTP site 127.0.0.1 was refused")),
             qPrintable(m_services.messages().first()));
    QCOMPARE(w.lstData->count(), 0);
    QVERIFY(!w.isSignedOn());
    w.close();
}

// The server lists "..\evil.txt" as an ordinary name, and "../escape.txt" is added to the list by
// hand. Fetching all three stores only a.txt and gives one message for each refused name, in list
// order.
void TestFtpTransfer::refusesNamesThatAreNotPlain()
{
    // A backslash is an ordinary character in a name on this server.
    QVERIFY(m_server.put(QStringLiteral("..\\evil.txt"), "evil"));
    QVERIFY(m_server.put(QStringLiteral("a.txt"), "alpha"));
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    QCOMPARE(sortedItems(*w->lstData), (QStringList{"..\\evil.txt", "a.txt"}));
    // A listing that climbs out of the folder.
    w->lstData->addItem(QStringLiteral("../escape.txt"));
    select(*w->lstData,
           {QStringLiteral("..\\evil.txt"), QStringLiteral("a.txt"), QStringLiteral("../escape.txt")});
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    const QStringList shown = m_services.messages();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown.at(0).contains(QLatin1String("\"..\\evil.txt\" is not a plain file name")),
             qPrintable(shown.at(0)));
    QVERIFY2(shown.at(1).contains(QLatin1String("\"../escape.txt\" is not a plain file name")),
             qPrintable(shown.at(1)));
    QCOMPARE(filesIn(inbox()), QStringList{QStringLiteral("a.txt")});
    // The temporary folder itself must hold no file, so nothing was written beside the inbox
    // either.
    QCOMPARE(filesIn(m_folder->path()), QStringList{});
    w->close();
}

// The inbox already holds a.txt. Answering No starts no transfer and leaves the file untouched;
// answering Yes fetches it and replaces the content.
void TestFtpTransfer::existingFileIsNotOverwrittenSilently()
{
    QVERIFY(m_server.put(QStringLiteral("a.txt"), "from the server"));
    QVERIFY(QDir().mkpath(inbox()));
    const QString kept = QDir(inbox()).filePath(QStringLiteral("a.txt"));
    {
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("already here");
    }
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    select(*w->lstData, {QStringLiteral("a.txt")});
    m_services.expectMessage(MessageAnswer::No);
    w->cmdGet->click();
    QVERIFY(!w->session().isBusy());
    QCOMPARE(m_services.messages().size(), 1);
    QVERIFY(m_services.messages().first().contains(QLatin1String("already in the inbox")));
    QCOMPARE(readAll(kept), QByteArray("already here"));

    m_services.expectMessage(MessageAnswer::Yes);
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    // Confirms the scripted Yes was asked for and used.
    QVERIFY(m_services.scriptUsed());
    QCOMPARE(readAll(kept), QByteArray("from the server"));
    QCOMPARE(filesIn(inbox()), QStringList{QStringLiteral("a.txt")});
    w->close();
}

// The file takes about four seconds at the server's rate. Cancel is clicked once, when progress
// first passes 100000 bytes, and the flag keeps it from being clicked again.
void TestFtpTransfer::cancelLeavesNoHalfFile()
{
    // Four seconds at the server's rate.
    QVERIFY(m_server.put(QStringLiteral("large.bin"), randomBytes(4 * FtpServerFixture::maxRate, 3)));
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    select(*w->lstData, {QStringLiteral("large.bin")});
    bool cancelled = false;
    connect(&w->session(), &FtpSession::progress, w.get(), [&](FtpSession::Job, qint64 bytes) {
        if (bytes > 100000 && !cancelled) {
            cancelled = true;
            w->cmdCancel->click();
        }
    });
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    QVERIFY(cancelled);
    QVERIFY(m_services.messages().isEmpty());
    QCOMPARE(w->panelText(4), QStringLiteral("Transfer cancelled."));
    // No partial file stays in the inbox after the cancel.
    QCOMPARE(filesIn(inbox()), QStringList{});
    QVERIFY(!m_services.isBusy());
    QVERIFY(w->cmdConnect->isEnabled());
    w->close();
}

// The server process is killed once progress passes 100000 bytes; init starts it again for the
// next test.
void TestFtpTransfer::serverStoppedMidTransfer()
{
    QVERIFY(m_server.put(QStringLiteral("large.bin"), randomBytes(4 * FtpServerFixture::maxRate, 5)));
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    select(*w->lstData, {QStringLiteral("large.bin")});
    qint64 seen = 0;
    connect(&w->session(), &FtpSession::progress, w.get(), [&](FtpSession::Job, qint64 bytes) {
        seen = bytes;
        if (bytes > 100000 && m_server.isRunning())
            m_server.kill();
    });
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    QVERIFY(!m_server.isRunning());
    // seen proves the transfer was well under way when the server stopped.
    QVERIFY(seen > 100000);
    QCOMPARE(m_services.messages().size(), 1);
    QVERIFY2(
        m_services.messages().first().contains(QLatin1String("was lost during the transfer of large.bin")),
        qPrintable(m_services.messages().first()));
    QCOMPARE(filesIn(inbox()), QStringList{});
    QVERIFY(!m_services.isBusy());
    QVERIFY(w->cmdConnect->isEnabled());
    QVERIFY(!w->isSignedOn());
    w->close();
}

// Mounting a 64 KiB tmpfs over the inbox needs privileges, so the test is skipped when mount
// fails. The scope guard unmounts even when a check ends the test early.
void TestFtpTransfer::fullDiskLeavesNoHalfFile()
{
    // An inbox on a file system of 64 KiB.
    QVERIFY(QDir().mkpath(inbox()));
    QProcess mount;
    mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", inbox()});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("cannot mount a small file system here for the full inbox");
    auto unmount = qScopeGuard([this] { QProcess::execute(QStringLiteral("umount"), {inbox()}); });
    // 300000 bytes cannot fit in 64 KiB, so writing must fail partway.
    QVERIFY(m_server.put(QStringLiteral("big.csv"), randomBytes(300000, 9)));
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    select(*w->lstData, {QStringLiteral("big.csv")});
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    QCOMPARE(m_services.messages().size(), 1);
    const QString shown = m_services.messages().first();
    QVERIFY2(shown.contains(QLatin1String("big.csv could not be written")), qPrintable(shown));
    // The message carries the system's error text for a full device.
    QVERIFY2(shown.contains(QLatin1String("No space left on device")), qPrintable(shown));
    QCOMPARE(filesIn(inbox()), QStringList{});
    QVERIFY(w->cmdConnect->isEnabled());
    w->close();
}

// putRaw stores the name's bytes with a real line feed in them; the listing must show one entry
// with the line feed as <U+000A>, and fetching it gives one refusal while a.txt still arrives.
void TestFtpTransfer::lineBreakInANameIsOneRefusedName()
{
    QVERIFY(m_server.putRaw("two\nlines.txt", "two lines"));
    QVERIFY(m_server.put(QStringLiteral("a.txt"), "alpha"));
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    QVERIFY2(m_services.messages().isEmpty(), qPrintable(m_services.messages().join('\n')));
    // One entry for the one file, its line break made visible; never two names.
    QCOMPARE(sortedItems(*w->lstData), (QStringList{"a.txt", "two<U+000A>lines.txt"}));
    w->lstData->selectAll();
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    QCOMPARE(m_services.messages().size(), 1);
    const QString shown = m_services.messages().first();
    QVERIFY2(shown.contains(QLatin1String("\"two<U+000A>lines.txt\" holds invisible or control characters")),
             qPrintable(shown));
    QCOMPARE(filesIn(inbox()), QStringList{QStringLiteral("a.txt")});
    w->close();
}

// A 300-character name far exceeds the 248 bytes an inbox name may take. It is put first in the
// queue, so the test shows that its refusal does not stop the two files after it.
void TestFtpTransfer::tooLongANameFailsOnlyThatFile()
{
    QVERIFY(m_server.put(QStringLiteral("a.txt"), "alpha"));
    QVERIFY(m_server.put(QStringLiteral("c.txt"), "charlie"));
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    // A name of 300 characters, as a server with longer names lists it,
    // first in the queue.
    const QString longName = QString(296, QLatin1Char('n')) + QStringLiteral(".csv");
    w->lstData->insertItem(0, longName);
    w->lstData->selectAll();
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    QCOMPARE(m_services.messages().size(), 1);
    const QString shown = m_services.messages().first();
    QVERIFY2(
        shown.contains(QLatin1Char('"') + longName + QLatin1String("\" is too long for a file in the inbox")),
        qPrintable(shown));
    // Both real files are fetched, and c.txt holds its full content.
    QCOMPARE(filesIn(inbox()), (QStringList{"a.txt", "c.txt"}));
    QCOMPARE(readAll(QDir(inbox()).filePath(QStringLiteral("c.txt"))), QByteArray("charlie"));
    QVERIFY2(w->panelText(4).startsWith(QLatin1String("Fetched 2 file(s)")), qPrintable(w->panelText(4)));
    w->close();
}

// Each row gives a name holding one or more marks and the text the list must show for it.
void TestFtpTransfer::refusesInvisibleMarks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // "invoice<RLO>txt.exe" looks like "invoiceexe.txt".
    QTest::newRow("right-to-left override")
        << QStringLiteral("invoice\u202Etxt.exe") << QStringLiteral("invoice<U+202E>txt.exe");
    QTest::newRow("left-to-right embedding")
        << QStringLiteral("a\u202A.txt") << QStringLiteral("a<U+202A>.txt");
    // An isolate and the mark that closes it, one at each end of the name.
    QTest::newRow("isolates") << QStringLiteral("\u2067b.txt\u2069")
                              << QStringLiteral("<U+2067>b.txt<U+2069>");
    QTest::newRow("right-to-left mark") << QStringLiteral("c\u200F.txt") << QStringLiteral("c<U+200F>.txt");
    QTest::newRow("zero-width space") << QStringLiteral("d\u200B.txt") << QStringLiteral("d<U+200B>.txt");
    QTest::newRow("zero-width joiner") << QStringLiteral("e\u200D.txt") << QStringLiteral("e<U+200D>.txt");
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFf.txt") << QStringLiteral("<U+FEFF>f.txt");
    QTest::newRow("soft hyphen") << QStringLiteral("g\u00AD.txt") << QStringLiteral("g<U+00AD>.txt");
    QTest::newRow("C1 control") << QStringLiteral("h\u0085.txt") << QStringLiteral("h<U+0085>.txt");
    QTest::newRow("line separator") << QStringLiteral("i\u2028.txt") << QStringLiteral("i<U+2028>.txt");
}

// Each marked name is listed with its marks visible, and fetching everything refuses only that
// name.
void TestFtpTransfer::refusesInvisibleMarks()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QVERIFY(m_server.put(name, "marked"));
    QVERIFY(m_server.put(QStringLiteral("a.txt"), "alpha"));
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    // The list shows the marks, so the name cannot pass for another.
    QStringList listed{shown, QStringLiteral("a.txt")};
    listed.sort();
    QCOMPARE(sortedItems(*w->lstData), listed);
    w->lstData->selectAll();
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    QCOMPARE(m_services.messages().size(), 1);
    const QString message = m_services.messages().first();
    QVERIFY2(message.contains(QLatin1Char('"') + shown +
                              QLatin1String("\" holds invisible or control characters")),
             qPrintable(message));
    QCOMPARE(filesIn(inbox()), QStringList{QStringLiteral("a.txt")});
    w->close();
}

// Two spellings of one name, one in Windows-1252 bytes and one in UTF-8, and a Windows-1252 name
// holding 0x80, which reads as the euro sign.
void TestFtpTransfer::fetchesANameThatIsNotUtf8()
{
    // "Zürich.csv" in Windows-1252, as an old server stores it, beside the
    // same name in UTF-8.
    QVERIFY(m_server.putRaw("Z\xFCrich.csv", "from the old server"));
    QVERIFY(m_server.putRaw("Z\xC3\xBCrich.csv", "in UTF-8"));
    QVERIFY(m_server.putRaw("M\xFCnchen \x80.csv", "euro"));
    auto w = window();
    QVERIFY(connectWith(*w, m_server.password()));
    QVERIFY2(m_services.messages().isEmpty(), qPrintable(m_services.messages().join('\n')));
    // In sorted order the name without the suffix comes before the same name with it, since it is
    // a prefix of it.
    QCOMPARE(sortedItems(*w->lstData),
             (QStringList{QStringLiteral("M\u00FCnchen \u20AC.csv (not UTF-8)"),
                          QStringLiteral("Z\u00FCrich.csv"), QStringLiteral("Z\u00FCrich.csv (not UTF-8)")}));
    select(*w->lstData, {QStringLiteral("M\u00FCnchen \u20AC.csv (not UTF-8)"),
                         QStringLiteral("Z\u00FCrich.csv (not UTF-8)")});
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    QVERIFY2(m_services.messages().isEmpty(), qPrintable(m_services.messages().join('\n')));
    // Stored under the names the list shows, without the mark.
    QCOMPARE(filesIn(inbox()),
             (QStringList{QStringLiteral("M\u00FCnchen \u20AC.csv"), QStringLiteral("Z\u00FCrich.csv")}));
    QCOMPARE(readAll(QDir(inbox()).filePath(QStringLiteral("Z\u00FCrich.csv"))),
             QByteArray("from the old server"));
    QCOMPARE(readAll(QDir(inbox()).filePath(QStringLiteral("M\u00FCnchen \u20AC.csv"))), QByteArray("euro"));

    // Both Zürich files would land on one name: the second is not fetched.
    QVERIFY(QFile::remove(QDir(inbox()).filePath(QStringLiteral("Z\u00FCrich.csv"))));
    // The Windows-1252 and UTF-8 names both map to one inbox name after the first copy is removed,
    // so one message names the clash.
    select(*w->lstData, {QStringLiteral("Z\u00FCrich.csv"), QStringLiteral("Z\u00FCrich.csv (not UTF-8)")});
    w->cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().isBusy(), 30000);
    QCOMPARE(m_services.messages().size(), 1);
    QVERIFY2(m_services.messages().first().contains(QLatin1String("would both be stored")),
             qPrintable(m_services.messages().first()));
    // The first in the listing's order is fetched, the other refused.
    const QByteArray kept = readAll(QDir(inbox()).filePath(QStringLiteral("Z\u00FCrich.csv")));
    // Either content is accepted, because the test does not fix the order in which the server
    // lists the two names.
    QVERIFY2(kept == "in UTF-8" || kept == "from the old server", kept.constData());
    QCOMPARE(filesIn(inbox()),
             (QStringList{QStringLiteral("M\u00FCnchen \u20AC.csv"), QStringLiteral("Z\u00FCrich.csv")}));
    w->close();
}

// stallSeconds is 1, and the server's sessions are frozen once progress passes 100000 bytes. The
// scope guard unfreezes them even when a check fails, so later tests find a working server.
void TestFtpTransfer::stalledTransferGivesUp()
{
    QVERIFY(m_server.put(QStringLiteral("large.bin"), randomBytes(4 * FtpServerFixture::maxRate, 13)));
    ExchangeSettings settings;
    settings.address = m_server.address();
    settings.loginName = m_server.user();
    settings.inbox = inbox();
    settings.caFile = m_server.caFile();
    settings.connectTimeoutSeconds = 10;
    settings.stallSeconds = 1;
    DownloadWindow w(*m_context, settings);
    w.show();
    QVERIFY(connectWith(w, m_server.password()));
    select(*w.lstData, {QStringLiteral("large.bin")});
    bool frozen = false;
    auto thaw = qScopeGuard([this] { m_server.freezeSessions(false); });
    connect(&w.session(), &FtpSession::progress, &w, [&](FtpSession::Job, qint64 bytes) {
        if (bytes > 100000 && !frozen) {
            frozen = true;
            m_server.freezeSessions(true);
        }
    });
    w.cmdGet->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.session().isBusy(), 30000);
    QVERIFY(frozen);
    QCOMPARE(m_services.messages().size(), 1);
    const QString shown = m_services.messages().first();
    QVERIFY2(shown.contains(QLatin1String("The transfer of large.bin from the FTP site 127.0.0.1 stalled")),
             qPrintable(shown));
    // The stalled transfer leaves no partial file in the inbox.
    QCOMPARE(filesIn(inbox()), QStringList{});
    QVERIFY(!m_services.isBusy());
    QVERIFY(w.cmdConnect->isEnabled());
    w.close();
}

// Runs with a QApplication, since the tests build and show widgets.
QTEST_MAIN(TestFtpTransfer)
#include "tst_ftptransfer.moc"
