// Administrator -> Backup Now and the status bar's reminder of an old backup.
#include "AccountFixture.h"

#include "accounts/BackupCommands.h"
#include "core/db/Backup.h"
#include "support/StrayWindows.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace torvale;

namespace {

// Creates an empty file at path, because opening for writing creates or truncates it and the file
// closes when f leaves scope. A failure stops the whole run with qFatal, because no later check
// means anything without the file.
void touch(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestBackupCommands : public QObject
{
    Q_OBJECT

private slots:
    // Every test function runs once for each backend row added here, and the tests then branch on
    // the backend string, for example expecting a reminder only on SQLite.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    // After each test no top-level window may still be visible, which is why every test ends by
    // closing f.screen.
    void cleanup() { QCOMPARE(visibleTopLevelWindows(), QStringList()); }

    void reminder_data();
    void reminder();
    void reminderOnceADay();
    void backupNow();
    void backupNowThatFails();
};

void TestBackupCommands::reminder_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("copies");
    // An empty value means no reminder is expected; otherwise it is a fragment that the reminder
    // text must contain.
    QTest::addColumn<QString>("shown"); // for SQLite; PostgreSQL shows none
    // The clock stands at 2026-01-05.
    QTest::newRow("no copy yet") << "" << QStringList{} << "No backup of the database has been made yet";
    // With the clock at 2026-01-05, the newest copy (2025-12-28 17:00) is 8 days old and so over
    // the default limit. The older 2025-12-01 copy shows that only the newest copy is judged.
    QTest::newRow("eight days old") << ""
                                    << QStringList{"TORVALE-20251228-170000.db", "TORVALE-20251201-170000.db"}
                                    << "The newest backup of the database is 8 days old";
    // A 7-day-old copy is still within the default limit, and a name with a suffix after the time
    // still counts as a copy.
    QTest::newRow("seven days old") << "" << QStringList{"TORVALE-20251229-170000-newbatch.db"} << "";
    // The copy is 26 days old, which is under a 30-day limit, so there is no reminder.
    QTest::newRow("RemindDays=30") << "RemindDays=30\n" << QStringList{"TORVALE-20251210-170000.db"} << "";
    // 2026-01-02 08:00 is 3 days old on 2026-01-05, which is over a 2-day limit.
    QTest::newRow("RemindDays=2") << "RemindDays=2\n"
                                  << QStringList{"TORVALE-20260102-080000-load.db"} << "is 3 days old";
    // Zero silences the reminder even with no copy at all, where the default would say none has
    // been made yet.
    QTest::newRow("RemindDays=0 turns it off") << "RemindDays=0\n" << QStringList{} << "";
    // A hidden ".partial" file is not counted as a copy, so the text matches the empty-folder
    // case.
    QTest::newRow("a half copy is no copy") << "" << QStringList{".TORVALE-20260105-080000.db.h-1.partial"}
                                            << "No backup of the database has been made yet";
}

void TestBackupCommands::reminder()
{
    TORVALE_BACKEND();
    QFETCH(QString, settings);
    QFETCH(QStringList, copies);
    QFETCH(QString, shown);
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // Folder=copies is relative; the copies are created under f.folder()/copies, so the test
    // relies on the folder being found there.
    f.writeFile(QStringLiteral("torvale.ini"), ("[Backup]\nFolder=copies\n" + settings).toUtf8());
    QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("copies")));
    for (const QString &name : copies)
        touch(QDir(f.folder()).filePath(QStringLiteral("copies/") + name));
    QVERIFY(f.loadScreen());
    BackupCommands *commands = installBackup(*f.screen);
    // A second installBackup on the same screen returns the same BackupCommands rather than adding
    // another set.
    QCOMPARE(installBackup(*f.screen), commands);
    auto *label = f.screen->findChild<QLabel *>(QStringLiteral("lblBackupReminder"));
    QVERIFY(label);
    // PostgreSQL never gets a reminder whatever copies exist, and an empty expected text means
    // none on SQLite either. In both cases the status-bar label must stay hidden.
    if (backend != QLatin1String("sqlite") || shown.isEmpty()) {
        QCOMPARE(commands->reminder(), QString());
        QVERIFY(!label->isVisible());
    } else {
        QVERIFY2(commands->reminder().contains(shown), qPrintable(commands->reminder()));
        QVERIFY(label->isVisible());
        // The reminder also points the user to the Backup Now command.
        QVERIFY(commands->reminder().contains(QStringLiteral("Backup Now")));
    }
    f.screen->close();
}

void TestBackupCommands::reminderOnceADay()
{
    TORVALE_BACKEND();
    if (backend != QLatin1String("sqlite"))
        QSKIP("the reminder is for SQLite databases");
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.writeFile(QStringLiteral("torvale.ini"), "[Backup]\nFolder=copies\n");
    QVERIFY(f.loadScreen());
    BackupCommands *commands = installBackup(*f.screen);
    // No copies folder exists yet, so the first check reminds.
    QVERIFY(!commands->reminder().isEmpty());
    // A copy made elsewhere (torvale-admin backup) is seen the next day.
    QVERIFY(QDir(f.folder()).mkpath(QStringLiteral("copies")));
    touch(QDir(f.folder()).filePath(QStringLiteral("copies/TORVALE-20260105-100000.db")));
    // The copy now exists, but a check on the same day keeps the reminder: the reminder is judged
    // once a day.
    commands->checkReminder();
    QVERIFY(!commands->reminder().isEmpty());
    // One day later the check finds the copy and clears the reminder.
    f.clock.advanceSeconds(24 * 3600);
    commands->checkReminder();
    QCOMPARE(commands->reminder(), QString());
    f.screen->close();
}

void TestBackupCommands::backupNow()
{
    TORVALE_BACKEND();
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.writeFile(QStringLiteral("torvale.ini"), "[Backup]\nFolder=copies\n");
    QVERIFY(f.loadScreen());
    BackupCommands *commands = installBackup(*f.screen);
    QAction *item = commands->action();
    QCOMPARE(item->text(), QStringLiteral("&Backup Now"));
    QCOMPARE(item->objectName(), QStringLiteral("mnuBackupNow"));
    QVERIFY(item->isEnabled());
    // Backup Now must sit directly after the FTP Download item in the Administrator menu.
    QCOMPARE(f.screen->menus().mnuAdministrator->actions().indexOf(item),
             f.screen->menus().mnuAdministrator->actions().indexOf(f.screen->menus().mnuFTPDownload) + 1);

    item->trigger();

    // Exactly one message, the success report, is shown for a successful backup.
    QCOMPARE(f.services.messages().size(), 1);
    const FakeDesktopServices::Call call = f.services.calls().last();
    QVERIFY2(call.text.startsWith(QStringLiteral("Backed up to ")), qPrintable(call.text));
    QCOMPARE(call.icon, MessageIcon::Information);
    const QStringList copies = Backup::copiesIn(QDir(f.folder()).filePath(QStringLiteral("copies")));
    QCOMPARE(copies.size(), 1);
    // The single copy is named by Backup::fileName for the clock's current moment, with no suffix
    // and the backend's provider, so both engines produce a copy.
    QCOMPARE(copies.first(),
             Backup::fileName(f.clock.now(), QString(),
                              backend == QLatin1String("sqlite") ? Provider::Sqlite : Provider::Postgres));
    // The command's window exists after the run but is hidden once it ends, and the menu item is
    // enabled again.
    QVERIFY(commands->window());
    QVERIFY(!commands->window()->isVisible());
    QVERIFY(item->isEnabled());
    // A fresh copy clears the reminder at once.
    QCOMPARE(commands->reminder(), QString());
    f.screen->close();
}

void TestBackupCommands::backupNowThatFails()
{
    TORVALE_BACKEND();
    if (backend != QLatin1String("sqlite"))
        QSKIP("one engine is enough for the message");
    AccountFixture f(backend);
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // A file stands where the folder of the copies would be.
    f.writeFile(QStringLiteral("torvale.ini"), "[Backup]\nFolder=copies\n");
    // A plain file named "copies" stands in the folder's place, so the copy cannot be written.
    f.writeFile(QStringLiteral("copies"), "not a folder");
    QVERIFY(f.loadScreen());
    BackupCommands *commands = installBackup(*f.screen);
    // The reminder is kept so the test can check that a failed attempt leaves it unchanged, since
    // no copy was made.
    const QString reminder = commands->reminder();
    commands->action()->trigger();
    QCOMPARE(f.services.messages().size(), 1);
    const FakeDesktopServices::Call call = f.services.calls().last();
    QVERIFY2(call.text.contains(QStringLiteral("was not made")), qPrintable(call.text));
    // A failure is reported with a Critical icon, and the item stays enabled so the user can try
    // again.
    QCOMPARE(call.icon, MessageIcon::Critical);
    QVERIFY(commands->action()->isEnabled());
    QCOMPARE(commands->reminder(), reminder);
    f.screen->close();
}

QTEST_MAIN(TestBackupCommands)
#include "tst_backupcommands.moc"
