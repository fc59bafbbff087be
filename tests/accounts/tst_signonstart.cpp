// Start-up on a shared server that asks for passwords: the sign-on window
// comes before the account screen, a wrong password is said and asked
// again, Cancel ends the program; the user the program works under is the
// Users row of the role signed on as, whatever Settings.ini says.
#include "AccountFixture.h"
#include "support/PgRoles.h"
#include "support/StrayWindows.h"

#include "accounts/AccountSession.h"
#include "accounts/ProgramShell.h"
#include "core/db/Dialect.h"
#include "core/db/Users.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace torvale;

namespace {

const QString kPassword = QStringLiteral("Kestrel-Quay-secret");
const QString kCancel = QStringLiteral("<cancel>");

// A role that signs on with a password, may read the fixture's tables, and
// has a Users row; the context the program starts with names it.
struct SharedServerStart
{
    AccountFixture fixture{QStringLiteral("postgresql")};
    PgTestRoles roles;
    QString role;
    std::unique_ptr<AppContext> context;
    QStringList answers;
    int asked = 0;

    bool setUp()
    {
        if (!fixture.isValid())
            return false;
        const auto owner = fixture.open();
        const QString schema = searchPathOf(fixture.context().connectionString());
        role = roles.createLogin(QStringLiteral("morgan"), kPassword, schema);
        owner->exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2")
                        .arg(quoteName(schema), quoteName(role)));
        Users::save(*owner,
                    Users::User{role, QStringLiteral("MR"), QStringLiteral("Morgan Reyes"), false, {}});
        context = std::make_unique<AppContext>(fixture.services, fixture.clock, fixture.folder(),
                                               PgTestRoles::connectionStringFor(role, schema));
        return true;
    }

    SignOn::Ask ask()
    {
        return [this](const QString &userName) -> std::optional<Credential> {
            ++asked;
            if (answers.isEmpty())
                return std::nullopt;
            const QString answer = answers.takeFirst();
            if (answer == kCancel)
                return std::nullopt;
            return Credential{userName, answer};
        };
    }
};

} // namespace

class TestSignOnStart : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (qEnvironmentVariable("TORVALE_TEST_PG").isEmpty())
            QSKIP("no PostgreSQL test server: set TORVALE_TEST_PG to its connection string");
        qputenv("PGPASSFILE", m_dir.filePath(QStringLiteral("none")).toLocal8Bit());
        qunsetenv("PGPASSWORD");
    }

    void cleanup()
    {
        const QStringList open = visibleTopLevelWindows();
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
    }

    // Settings.ini may say anything, or not be readable at all: the caption,
    // the notes' signature and the recalls' collector name the Users row.
    void theUsersRowNamesTheUser_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("messages");
        QTest::newRow("right password") << QStringList{kPassword} << 0;
        QTest::newRow("wrong then right") << QStringList{QStringLiteral("wrong-secret"), kPassword} << 1;
    }

    void theUsersRowNamesTheUser()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, messages);
        SharedServerStart start;
        QVERIFY2(start.setUp(), qPrintable(start.fixture.error()));
        QVERIFY(QDir(start.fixture.folder()).mkdir(QStringLiteral("Settings.ini"))); // not readable as a file
        start.answers = answers;
        ProgramShell shell(*start.context);
        shell.setSignOnAsk(start.ask());
        QSignalSpy finished(&shell, &ProgramShell::finished);
        AccountScreen *screen = shell.openAccountScreen();
        QVERIFY2(screen, qPrintable(start.fixture.services.messages().join(QStringLiteral(" | "))));
        QCOMPARE(start.asked, answers.size());
        QCOMPARE(start.fixture.services.messages().size(), messages);
        QCOMPARE(screen->windowTitle(), QStringLiteral("Account - Morgan Reyes"));
        QCOMPARE(screen->UserName(), QStringLiteral("Morgan Reyes"));
        QCOMPARE(screen->session().userName(), QStringLiteral("Morgan Reyes"));
        QCOMPARE(Users::sessionLogin(*start.context->sharedConnection()), start.role);
        screen->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(finished.count(), 1);
    }

    // Cancel in the sign-on window ends the program: no account screen,
    // nothing left open.
    void cancelEndsTheProgram()
    {
        SharedServerStart start;
        QVERIFY2(start.setUp(), qPrintable(start.fixture.error()));
        start.answers = QStringList{kCancel};
        ProgramShell shell(*start.context);
        shell.setSignOnAsk(start.ask());
        QSignalSpy finished(&shell, &ProgramShell::finished);
        QVERIFY(!shell.openAccountScreen());
        QCOMPARE(start.asked, 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(shell.hasFinished());
        QVERIFY(!start.context->hasSharedConnection());
        QVERIFY(start.fixture.services.messages().isEmpty());
    }

    // A role that is no user of the program, signed on with its right
    // password, is refused with one plain message and the program ends.
    void aRoleWithoutAUsersRowIsRefused()
    {
        SharedServerStart start;
        QVERIFY2(start.setUp(), qPrintable(start.fixture.error()));
        start.fixture.open()->exec(QStringLiteral("DELETE FROM Users WHERE Login = ?"), {start.role});
        start.answers = QStringList{kPassword};
        ProgramShell shell(*start.context);
        shell.setSignOnAsk(start.ask());
        QSignalSpy finished(&shell, &ProgramShell::finished);
        QVERIFY(!shell.openAccountScreen());
        QCOMPARE(finished.count(), 1);
        const QStringList shown = start.fixture.services.messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("not a user of Torvale")), qPrintable(shown.first()));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestSignOnStart)
#include "tst_signonstart.moc"
