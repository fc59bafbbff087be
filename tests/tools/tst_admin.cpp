// torvale-admin as a user runs it: a full disk and another program's
// database are reported, and nothing is claimed that did not happen.
#include "core/Connection.h"
#include "core/ConnectionString.h"
#include "support/SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run admin(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TORVALE_ADMIN), arguments);
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

class TestAdmin : public QObject
{
    Q_OBJECT

private slots:
    // The settings files go into the current folder; on a full disk they
    // are not written, and the tool says so instead of "Wrote ...".
    void demoWithAFullCurrentFolder()
    {
        SmallFileSystem disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.fill());
        QTemporaryDir data;
        const Run run = admin({QStringLiteral("demo"), QStringLiteral("--size"), QStringLiteral("3"),
                               QStringLiteral("--data"), data.path()},
                              disk.path());
        QVERIFY2(run.exitCode == 1, qPrintable(run.out + run.err));
        QVERIFY2(!run.out.contains(QStringLiteral("Wrote ") + disk.filePath(QStringLiteral("Settings.ini"))),
                 qPrintable(run.out));
        QVERIFY2(run.err.contains(QStringLiteral("Settings.ini")), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(disk.filePath(QStringLiteral("Settings.ini"))));
    }

    void initRefusesAnotherProgramsDatabase()
    {
        QTemporaryDir data;
        {
            auto c =
                Connection::open(ConnectionString::forDataFolder(data.path()), Connection::OpenMode::Create);
            c->exec(QStringLiteral("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)"));
            c->exec(QStringLiteral("CREATE TABLE notes (id INTEGER, body TEXT)"));
        }
        const Run run = admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("moz_places")), qPrintable(run.err));
        auto c = Connection::open(ConnectionString::forDataFolder(data.path()));
        QCOMPARE(c->columnsOf(QStringLiteral("notes")),
                 (QStringList{QStringLiteral("id"), QStringLiteral("body")}));
        QVERIFY(!c->tableExists(QStringLiteral("account")));
    }

    // A database whose version row is there but whose tables are not is
    // repaired by init, and the tool names what it added.
    void initRepairsAMissingTable()
    {
        QTemporaryDir data;
        QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path()).exitCode,
                 0);
        {
            auto c = Connection::open(ConnectionString::forDataFolder(data.path()));
            c->exec(QStringLiteral("DROP TABLE invoice"));
        }
        const Run run = admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("Repaired")) &&
                     run.out.contains(QStringLiteral("table Invoice")),
                 qPrintable(run.out));
        auto c = Connection::open(ConnectionString::forDataFolder(data.path()));
        QVERIFY(c->tableExists(QStringLiteral("invoice")));
    }
};

QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
