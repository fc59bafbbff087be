// The sign-on at start-up: asked only when the server wants a password;
// right password, wrong then right, cancel; the password in no message, log
// line or connection string; the user the program works under comes from
// the Users row of the role signed on as, and a role without one, or a
// disabled one, is refused. The sign-on window itself, worked headless.
#include "core/db/Connection.h"
#include "core/db/Users.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "support/DialogScript.h"
#include "support/FakeDesktopServices.h"
#include "support/PgRoles.h"
#include "support/StrayWindows.h"
#include "support/TestDatabase.h"
#include "ui/SignOn.h"
#include "ui/SignOnDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace torvale;

namespace {

const QString kPassword = QStringLiteral("Right-Horse-secret");
const QString kCancel = QStringLiteral("<cancel>");

// What the user types at each ask, in order; kCancel chooses Cancel.
struct ScriptedAsk
{
    QStringList answers;
    QStringList offeredNames;

    SignOn::Ask ask()
    {
        return [this](const QString &userName) -> std::optional<Credential> {
            offeredNames << userName;
            if (answers.isEmpty()) {
                QTest::qFail("asked more often than scripted", __FILE__, __LINE__);
                return std::nullopt;
            }
            const QString answer = answers.takeFirst();
            if (answer == kCancel)
                return std::nullopt;
            return Credential{userName, answer};
        };
    }
};

// A database with a Users table and a login role that must give its password.
struct SignOnServer
{
    TestDatabase db{QStringLiteral("postgresql")};
    PgTestRoles roles;
    QString role;
    QString connectionString;

    // Without `readable` the role is in no job: it may not read Users.
    explicit SignOnServer(const QString &fullName = QStringLiteral("Dana Whitfield"), bool withRow = true,
                          bool disabled = false, bool readable = true)
    {
        const QString schema = searchPathOf(db.connectionString());
        role = roles.createLogin(QStringLiteral("dana"), kPassword, readable ? schema : QString());
        connectionString = PgTestRoles::connectionStringFor(role, schema);
        if (withRow) {
            auto admin = db.open();
            Users::save(*admin, Users::User{role, QStringLiteral("DW"), fullName, false, {}});
            if (disabled)
                Users::disable(*admin, role);
        }
    }
};

bool pgAvailable()
{
    return !qEnvironmentVariable("TORVALE_TEST_PG").isEmpty();
}

} // namespace

class TestSignOn : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // libpq would find a password in the user's own files otherwise.
        qputenv("PGPASSFILE", m_dir.filePath(QStringLiteral("none")).toLocal8Bit());
        qunsetenv("PGPASSWORD");
    }

    void cleanup() { QVERIFY(visibleTopLevelWindows().isEmpty()); }

    void theWindow()
    {
        SignOnDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("frmSignOn"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sign On"));
        QCOMPARE(dialog.cmdSignOn()->text(), QStringLiteral("&Sign On"));
        QCOMPARE(dialog.cmdCancel()->text(), QStringLiteral("&Cancel"));
        QCOMPARE(dialog.txtPassword()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.txtUserName()->accessibleName(), QStringLiteral("User name"));
        QCOMPARE(dialog.txtPassword()->accessibleName(), QStringLiteral("Password"));
        for (QWidget *w : dialog.findChildren<QWidget *>()) {
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPushButton *>(w))
                QVERIFY2(!w->objectName().isEmpty() && !w->accessibleName().isEmpty(),
                         qPrintable(w->metaObject()->className()));
        }
    }

    // The window as the sign-on runs it: modal, typed into and answered.
    void theWindowAnswers_data()
    {
        QTest::addColumn<bool>("signOn");
        QTest::newRow("sign on") << true;
        QTest::newRow("cancel") << false;
    }

    void theWindowAnswers()
    {
        QFETCH(bool, signOn);
        const SignOn::Ask ask = SignOn::dialogAsk();
        bool played = false;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<SignOnDialog *>(modal);
            QVERIFY(dialog);
            played = true;
            QCOMPARE(dialog->txtUserName()->text(), QStringLiteral("dana"));
            QCOMPARE(dialog->focusWidget(), dialog->txtPassword());
            QTest::keyClicks(dialog->txtPassword(), kPassword);
            QTest::mouseClick(signOn ? dialog->cmdSignOn() : dialog->cmdCancel(), Qt::LeftButton);
        });
        const std::optional<Credential> answer = ask(QStringLiteral("dana"));
        QVERIFY(played);
        QCOMPARE(answer.has_value(), signOn);
        if (signOn) {
            QCOMPARE(answer->user, QStringLiteral("dana"));
            QCOMPARE(answer->password, kPassword);
        }
    }

    void flow_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("signedOn");
        QTest::addColumn<QStringList>("messages"); // a word each message must hold
        QTest::newRow("right password") << QStringList{kPassword} << true << QStringList{};
        QTest::newRow("wrong then right") << QStringList{QStringLiteral("wrong-secret"), kPassword} << true
                                          << QStringList{QStringLiteral("not right")};
        QTest::newRow("nothing typed, then right")
            << QStringList{QString(), kPassword} << true << QStringList{QStringLiteral("Type the password")};
        QTest::newRow("cancel") << QStringList{kCancel} << false << QStringList{};
        QTest::newRow("wrong then cancel") << QStringList{QStringLiteral("wrong-secret"), kCancel} << false
                                           << QStringList{QStringLiteral("not right")};
    }

    void flow()
    {
        if (!pgAvailable())
            QSKIP("no PostgreSQL test server: set TORVALE_TEST_PG to its connection string");
        QFETCH(QStringList, answers);
        QFETCH(bool, signedOn);
        QFETCH(QStringList, messages);
        SignOnServer server;
        FakeDesktopServices services;
        FakeClock clock;
        AppContext context(services, clock, m_dir.path(), server.connectionString);
        ScriptedAsk script{answers, {}};
        LogCapture log;

        const SignOn::Outcome outcome = SignOn(context, script.ask()).run();

        QCOMPARE(outcome, signedOn ? SignOn::Outcome::SignedOn : SignOn::Outcome::Cancelled);
        QVERIFY(script.answers.isEmpty());
        // The user name offered is the connection string's User ID.
        QCOMPARE(script.offeredNames.size(), answers.size());
        for (const QString &name : std::as_const(script.offeredNames))
            QCOMPARE(name, server.role);
        const QStringList shown = services.messages();
        QCOMPARE(shown.size(), messages.size());
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(shown.at(i).contains(messages.at(i)), qPrintable(shown.at(i)));
        QStringList everything = shown + log.lines();
        everything << context.connectionString();
        for (const QString &text : std::as_const(everything))
            QVERIFY2(!text.contains(QLatin1String("secret")), qPrintable(text));
        if (signedOn) {
            QVERIFY(context.hasSharedConnection());
            QCOMPARE(Users::sessionLogin(*context.sharedConnection()), server.role);
            QVERIFY(context.signedOnUser().has_value());
            QCOMPARE(context.signedOnUser()->workingName(), QStringLiteral("Dana Whitfield"));
            QCOMPARE(context.signedOnUser()->collectorId, QStringLiteral("DW"));
            // A window's own connection signs on with the password kept in memory.
            QCOMPARE(Users::sessionLogin(*context.openConnection()), server.role);
        } else {
            QVERIFY(!context.hasSharedConnection());
            QVERIFY(context.credential().isEmpty());
            QVERIFY(!context.signedOnUser().has_value());
        }
    }

    // A role the server lets in but Torvale does not know, one disabled in
    // Users, or one in no job, is refused with a plain message and nothing
    // stays open.
    void refused_data()
    {
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Users row") << false << false << true << QStringLiteral("is not a user of Torvale");
        QTest::newRow("disabled") << true << true << true << QStringLiteral("is disabled");
        QTest::newRow("in no job") << true << false << false << QStringLiteral("who has no job in Torvale");
    }

    void refused()
    {
        if (!pgAvailable())
            QSKIP("no PostgreSQL test server: set TORVALE_TEST_PG to its connection string");
        QFETCH(bool, withRow);
        QFETCH(bool, disabled);
        QFETCH(bool, readable);
        QFETCH(QString, message);
        SignOnServer server(QStringLiteral("Dana Whitfield"), withRow, disabled, readable);
        FakeDesktopServices services;
        FakeClock clock;
        AppContext context(services, clock, m_dir.path(), server.connectionString);
        ScriptedAsk script{{kPassword}, {}};
        QCOMPARE(SignOn(context, script.ask()).run(), SignOn::Outcome::Refused);
        QCOMPARE(services.messages().size(), 1);
        QVERIFY2(services.messages().first().contains(message), qPrintable(services.messages().first()));
        QVERIFY2(services.messages().first().contains(server.role), qPrintable(services.messages().first()));
        QVERIFY(!context.hasSharedConnection());
        QVERIFY(context.credential().isEmpty());
        QVERIFY(!context.signedOnUser().has_value());
    }

    // With the password in ~/.pgpass (PGPASSFILE) nothing is asked.
    void passwordFileAsksNothing()
    {
        if (!pgAvailable())
            QSKIP("no PostgreSQL test server: set TORVALE_TEST_PG to its connection string");
        SignOnServer server{QString()};
        const QString file = m_dir.filePath(QStringLiteral("pgpass"));
        QFile pass(file);
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write(QStringLiteral("*:*:*:%1:%2\n").arg(server.role, kPassword).toUtf8());
        pass.close();
        QVERIFY(pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        qputenv("PGPASSFILE", file.toLocal8Bit());
        FakeDesktopServices services;
        FakeClock clock;
        AppContext context(services, clock, m_dir.path(), server.connectionString);
        ScriptedAsk script;
        QCOMPARE(SignOn(context, script.ask()).run(), SignOn::Outcome::SignedOn);
        QVERIFY(script.offeredNames.isEmpty());
        QVERIFY(services.messages().isEmpty());
        // No full name: the login is the name the program works under.
        QCOMPARE(context.signedOnUser()->workingName(), server.role);
    }

    // One PC with SQLite: no sign-on, no Users row asked for.
    void sqliteAsksNothing()
    {
        FakeDesktopServices services;
        FakeClock clock;
        TestDatabase db(QStringLiteral("sqlite"));
        QVERIFY(db.isValid());
        AppContext context(services, clock, db.folder());
        ScriptedAsk script;
        QCOMPARE(SignOn(context, script.ask()).run(), SignOn::Outcome::SignedOn);
        QVERIFY(script.offeredNames.isEmpty());
        QVERIFY(services.messages().isEmpty());
        QVERIFY(!context.signedOnUser().has_value());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestSignOn)
#include "tst_signon.moc"
