// "&Send Invoice": the mail session that signs on once per run, the
// mailto: hand-off with the shown account's recipient and subject, the
// refusal of hostile e-mail values, and the configured mail command.
#include "accounts/AccountFixture.h"

#include "core/db/RecordSet.h"
#include "mail/MailCommands.h"
#include "mail/SendEmail.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

using Kind = FakeDesktopServices::Kind;

// What the user reads when no mail program starts: the cause and the setting that names one.
const QString kNoMailProgram = QStringLiteral(
    "No mail program could be started, so no e-mail was written. Name one in Settings.ini: under [Mail], "
    "Command= followed by the mail program's command (the address is added as its last argument); or set "
    "up the desktop's mail program.");

// A mail program that takes or refuses what it is handed, in turn.
struct FakeMailProgram
{
    // Answers are taken front to back, one per hand-off; once the list is used up, every hand-off
    // succeeds.
    QList<bool> answers; // empty: take everything
    // Every URL handed over, taken or refused, in order.
    QList<QByteArray> handed;
    SendEmail::HandOff handOff()
    {
        // The lambda captures this, so the FakeMailProgram must outlive the SendEmail that holds
        // the hand-off.
        return [this](const QUrl &url) {
            handed << url.toEncoded();
            return answers.isEmpty() ? true : answers.takeFirst();
        };
    }
};

// Only the URL-opening calls of the fake services, re-encoded so they compare byte for byte with
// the expected mailto: strings.
QList<QByteArray> urlsOpened(const FakeDesktopServices &services)
{
    QList<QByteArray> urls;
    for (const auto &call : services.calls()) {
        if (call.kind == Kind::Url)
            urls << QUrl(call.text).toEncoded();
    }
    return urls;
}

} // namespace

class TestSendEmail : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once for every database backend row.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    void signsOnOnceForTwoCommands();
    void refusedHandOffIsACanceledLogin();
    void refusalAfterSigningOnIsNotReported();
    void hostileRecipientIsRefused();
    void nothingWithoutASession();

    void sendInvoiceFromTheScreen_data();
    void sendInvoiceFromTheScreen();
    void secondCommandDoesNotSignOnAgain();
    void configuredCommandGetsTheAddress();
};

void TestSendEmail::signsOnOnceForTwoCommands()
{
    FakeDesktopServices services;
    FakeMailProgram program;
    SendEmail mail(services, program.handOff());
    for (int i = 0; i < 2; ++i) {
        mail.LoginToEmail();
        mail.ComposeMessage(QStringLiteral("ap@bravo.example"), QStringLiteral("Invoice 20"));
    }
    // Two LoginToEmail calls, but only the first one tries to sign on.
    QCOMPARE(mail.signOnAttempts(), 1);
    QVERIFY(mail.isSignedOn());
    QCOMPARE(program.handed, (QList<QByteArray>{"mailto:ap@bravo.example?subject=Invoice%2020",
                                                "mailto:ap@bravo.example?subject=Invoice%2020"}));
    QVERIFY(services.messages().isEmpty());
}

void TestSendEmail::refusedHandOffIsACanceledLogin()
{
    FakeDesktopServices services;
    FakeMailProgram program;
    // The first hand-off is refused and the second one taken.
    program.answers = {false, true};
    SendEmail mail(services, program.handOff());
    mail.LoginToEmail();
    mail.ComposeMessage(QStringLiteral("ap@bravo.example"), QStringLiteral("Invoice 20"));
    // A refused hand-off before sign-on shows the no-mail-program message and leaves the session
    // signed off.
    QCOMPARE(services.messages(), QStringList{kNoMailProgram});
    QVERIFY(!mail.isSignedOn());
    // The next command tries to sign on again, and this time it works.
    mail.LoginToEmail();
    mail.ComposeMessage(QStringLiteral("ap@bravo.example"), QStringLiteral("Invoice 20"));
    // The failed try left the session signed off, so the second LoginToEmail counts as a second
    // attempt.
    QCOMPARE(mail.signOnAttempts(), 2);
    QVERIFY(mail.isSignedOn());
    QCOMPARE(services.messages().size(), 1);
}

void TestSendEmail::refusalAfterSigningOnIsNotReported()
{
    FakeDesktopServices services;
    FakeMailProgram program;
    // The second hand-off is refused after the first one signed the session on.
    program.answers = {true, false};
    SendEmail mail(services, program.handOff());
    for (int i = 0; i < 2; ++i) {
        mail.LoginToEmail();
        mail.ComposeMessage(QStringLiteral("ap@bravo.example"), QStringLiteral("Invoice 20"));
    }
    QCOMPARE(program.handed.size(), 2);
    // Once signed on, a refusal is not reported, and the session stays signed on.
    QVERIFY(services.messages().isEmpty());
    QVERIFY(mail.isSignedOn());
}

void TestSendEmail::hostileRecipientIsRefused()
{
    FakeDesktopServices services;
    FakeMailProgram program;
    SendEmail mail(services, program.handOff());
    mail.LoginToEmail();
    mail.ComposeMessage(QStringLiteral("ap@bravo.example?bcc=all@evil.example"),
                        QStringLiteral("Invoice 20"));
    // The value is refused before anything is handed to the mail program.
    QVERIFY(program.handed.isEmpty());
    QCOMPARE(services.messages().size(), 1);
    QVERIFY2(services.messages().first().contains(QLatin1String("not one plain address")),
             qPrintable(services.messages().first()));
    // The refusal gets its own message, not the no-mail-program one, and the session stays signed
    // off.
    QVERIFY(services.messages().first() != kNoMailProgram);
    QVERIFY(!mail.isSignedOn());
}

void TestSendEmail::nothingWithoutASession()
{
    FakeDesktopServices services;
    FakeMailProgram program;
    SendEmail mail(services, program.handOff());
    // ComposeMessage without a LoginToEmail first hands nothing over and reports nothing.
    mail.ComposeMessage(QStringLiteral("ap@bravo.example"), QStringLiteral("Invoice 20"));
    QVERIFY(program.handed.isEmpty());
    QVERIFY(services.messages().isEmpty());
}

void TestSendEmail::sendInvoiceFromTheScreen_data()
{
    // A QVariant, so the table can set the account's e-mail to an empty string or to a database
    // null; both rows expect the default recipient.
    QTest::addColumn<QVariant>("email");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QList<QByteArray>>("urls");
    QTest::addColumn<int>("messages");
    // Names the default recipient used when the account has no address.
    const QString ini = QStringLiteral("[Mail]\r\nDefaultRecipient=collections@agency.example\r\n");
    QTest::newRow("the account's address, blanks removed")
        << QVariant(QStringLiteral("  ap@alpha.example  ")) << ini
        << QList<QByteArray>{"mailto:ap@alpha.example?subject=Invoice%2010"} << 0;
    QTest::newRow("empty: the configured default recipient")
        << QVariant(QString()) << ini
        << QList<QByteArray>{"mailto:collections@agency.example?subject=Invoice%2010"} << 0;
    QTest::newRow("null: the configured default recipient")
        << QVariant() << ini << QList<QByteArray>{"mailto:collections@agency.example?subject=Invoice%2010"}
        << 0;
    // No settings file, so the URL has no recipient and the subject still names account 10.
    QTest::newRow("nothing configured: the user types the recipient")
        << QVariant() << QString() << QList<QByteArray>{"mailto:?subject=Invoice%2010"} << 0;
    // The refused rows open no URL and show one message.
    QTest::newRow("hostile value refused")
        << QVariant(QStringLiteral("ap@alpha.example&cc=b@evil.example")) << ini << QList<QByteArray>{} << 1;
    QTest::newRow("line break refused") << QVariant(QStringLiteral("ap@alpha.example\r\nBcc: x@e.example"))
                                        << ini << QList<QByteArray>{} << 1;
}

void TestSendEmail::sendInvoiceFromTheScreen()
{
    QFETCH(QVariant, email);
    QFETCH(QString, ini);
    QFETCH(QList<QByteArray>, urls);
    QFETCH(int, messages);
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // Only account 10 gets the row's e-mail value; the others keep the fixture's.
    f.open()->exec(QStringLiteral("UPDATE account SET email = ? WHERE account = 10"), {email});
    // The settings file is written only for rows that have one.
    if (!ini.isEmpty())
        f.writeFile(QStringLiteral("torvale.ini"), ini.toUtf8());
    QVERIFY(f.loadScreen());
    // PostgreSQL's table order puts an updated row last: go to the account.
    RecordSet *list = f.screen->adoPrimaryRS();
    list->moveFirst();
    QVERIFY(list->find(QStringLiteral("Account"), 10));
    QCOMPARE(f.screen->shownAccount(), QStringLiteral("10"));
    MailCommands *commands = installMail(*f.screen);
    // A second installMail on the same screen returns the same MailCommands.
    QCOMPARE(installMail(*f.screen), commands);
    QAction *send = f.screen->menus().mnuSendInvoice;
    QVERIFY(send->isEnabled());
    // Clears the calls made while the screen loaded, so only those of the send command are
    // counted.
    f.services.clear();
    send->trigger();
    QCOMPARE(urlsOpened(f.services), urls);
    QCOMPARE(f.services.messages().size(), messages);
    f.screen->close();
}

void TestSendEmail::secondCommandDoesNotSignOnAgain()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    QVERIFY(f.loadScreen());
    MailCommands *commands = installMail(*f.screen);
    // Opening URLs fails, so the first command's sign-on fails and shows the message.
    f.services.setOpenResult(false);
    f.services.clear();
    f.screen->menus().mnuSendInvoice->trigger();
    QCOMPARE(f.services.messages(), QStringList{kNoMailProgram});
    f.services.setOpenResult(true);
    f.screen->menus().mnuSendInvoice->trigger();
    f.screen->menus().mnuSendInvoice->trigger();
    // The failed first try and the successful second one count as two attempts; the third command
    // does not sign on again.
    QCOMPARE(commands->mail().signOnAttempts(), 2);
    // Three URL opens: the failed one and two that worked; the message count stays at 1.
    QCOMPARE(f.services.count(Kind::Url), 3);
    QCOMPARE(f.services.messages().size(), 1);
    f.screen->close();
}

void TestSendEmail::configuredCommandGetsTheAddress()
{
    QFETCH_GLOBAL(QString, backend);
    // Runs for the SQLite row only, so the script is started once.
    if (backend != QLatin1String("sqlite"))
        QSKIP("the command does not depend on the database");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A mail program that writes the arguments it was started with.
    const QString script = dir.filePath(QStringLiteral("mail program.sh"));
    const QString out = dir.filePath(QStringLiteral("handed.txt"));
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script writes a .part file and then renames it, so handed.txt appears only with its
        // whole content.
        file.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.part\" && mv \"$0.part\" \"" + out.toUtf8() +
                   "\"\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    MailSettings settings;
    // The script's path contains a blank, so it is quoted; -compose is a fixed argument placed
    // before the address.
    settings.command = QStringLiteral("\"%1\" -compose").arg(script);
    FakeDesktopServices services;
    FakeClock clock;
    AppContext context(services, clock, dir.path());
    SendEmail mail(services, mailHandOff(settings, context));
    mail.LoginToEmail();
    mail.ComposeMessage(QStringLiteral("ap@alpha.example"), QStringLiteral("Invoice 10"));
    // The mail program runs in its own process, so the file is polled for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QFile handed(out);
    QVERIFY(handed.open(QIODevice::ReadOnly));
    // The mailto: URL comes as the last argument, after -compose, each one followed by "|".
    QCOMPARE(handed.readAll(), QByteArray("-compose|mailto:ap@alpha.example?subject=Invoice%2010|"));
    // With a command configured, the desktop's URL opening is not used.
    QCOMPARE(services.count(Kind::Url), 0);
    QVERIFY(mail.isSignedOn());
}

QTEST_MAIN(TestSendEmail)
#include "tst_sendemail.moc"
