// torvale-admin as a user runs it: a full disk and another program's
// database are reported, and nothing is claimed that did not happen.
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "support/ProgramRun.h"
#include "support/SmallFileSystem.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace torvale;

namespace {

using Run = torvale::test::ProgramRun;

// TORVALE_ADMIN is the tool's path fixed at build time. The folder becomes its current directory.
Run admin(const QStringList &arguments, const QString &folder)
{
    return torvale::test::runProgram(QStringLiteral(TORVALE_ADMIN), arguments, folder);
}

QString sample(const QString &table)
{
    // For example, "Invoice" gives <source>/docs/samples/Invoice.csv.
    return QStringLiteral(TORVALE_SOURCE_DIR "/docs/samples/") + table + QStringLiteral(".csv");
}

QString writeBytes(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too. qFatal ends the whole test run, because a test cannot
    // go on without its input file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so the comparisons fail instead of the test
    // crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot runs the tool as a separate process. The exit codes checked are 0 for success, 1 for a
// refused or failed action and 2 for a usage error, and files and database contents are checked
// afterwards.
class TestAdmin : public QObject
{
    Q_OBJECT

private slots:
    // The settings files go into the data folder, wherever the tool is
    // started, since the program reads them there; files of those names in
    // the current folder are neither read nor written.
    void demoWritesTheSettingsIntoTheDataFolder()
    {
        // Two separate folders make a file written to the wrong one detectable.
        QTemporaryDir current;
        QTemporaryDir data;
        const Run run = admin({QStringLiteral("demo"), QStringLiteral("--size"), QStringLiteral("3"),
                               QStringLiteral("--data"), data.path()},
                              current.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // Both files must be in the data folder and absent from the current one. The "Wrote" line
        // has to name the data-folder path in native separators.
        for (const char *name : {"Settings.ini", "HVDATA.INI"}) {
            const QString file = QString::fromLatin1(name);
            QVERIFY2(QFileInfo::exists(data.filePath(file)), name);
            QVERIFY2(!QFileInfo::exists(current.filePath(file)), name);
            QVERIFY2(
                run.out.contains(QStringLiteral("Wrote ") + QDir::toNativeSeparators(data.filePath(file))),
                qPrintable(run.out));
        }
        // The settings must hold more than whitespace.
        QVERIFY(!readBytes(data.filePath(QStringLiteral("Settings.ini"))).trimmed().isEmpty());
    }

    // On a full data folder the settings files are not written, and the
    // tool says so instead of "Wrote ...".
    void demoWithAFullDataFolder()
    {
        // Skips unless the process can mount the small tmpfs, which needs root.
        SmallFileSystem disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        // The disk is full before the tool runs, so every write into it fails with ENOSPC.
        QVERIFY(disk.fill());
        QTemporaryDir database;
        QTemporaryDir current;
        // The database sits on a normal disk through --connection, so only the settings write hits
        // the full one.
        const Run run = admin({QStringLiteral("demo"), QStringLiteral("--size"), QStringLiteral("3"),
                               QStringLiteral("--data"), disk.path(), QStringLiteral("--connection"),
                               ConnectionString::forDataFolder(database.path())},
                              current.path());
        QVERIFY2(run.exitCode == 1, qPrintable(run.out + run.err));
        QVERIFY2(!run.out.contains(QStringLiteral("Wrote ") + disk.filePath(QStringLiteral("Settings.ini"))),
                 qPrintable(run.out));
        QVERIFY2(run.err.contains(QStringLiteral("Settings.ini")), qPrintable(run.err));
        // Neither a partial file on the full disk nor a fallback copy in the current folder may
        // appear.
        QVERIFY(!QFileInfo::exists(disk.filePath(QStringLiteral("Settings.ini"))));
        QVERIFY(!QFileInfo::exists(current.filePath(QStringLiteral("Settings.ini"))));
    }

    void initRefusesAnotherProgramsDatabase()
    {
        QTemporaryDir data;
        {
            auto c =
                Connection::open(ConnectionString::forDataFolder(data.path()), Connection::OpenMode::Create);
            // Tables that are not the program's, so the file looks like another program's
            // database.
            c->exec(QStringLiteral("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)"));
            c->exec(QStringLiteral("CREATE TABLE notes (id INTEGER, body TEXT)"));
        }
        const Run run = admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path());
        // The refusal has to name one of the unknown tables. Afterwards the existing table keeps
        // its columns and none of the program's tables is added.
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
        // A first init builds the full schema; dropping one table then leaves the version row
        // without its table.
        QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path()).exitCode,
                 0);
        {
            auto c = Connection::open(ConnectionString::forDataFolder(data.path()));
            c->exec(QStringLiteral("DROP TABLE invoice"));
        }
        const Run run = admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path());
        QCOMPARE(run.exitCode, 0);
        // The repair message uses the program's spelling of the table, "Invoice".
        QVERIFY2(run.out.contains(QStringLiteral("Repaired")) &&
                     run.out.contains(QStringLiteral("table Invoice")),
                 qPrintable(run.out));
        auto c = Connection::open(ConnectionString::forDataFolder(data.path()));
        QVERIFY(c->tableExists(QStringLiteral("invoice")));
    }

    void loadRoutine_data() { TestDatabase::addBackendRows(); }

    // The daily routine of the user guide (routines.md): a fresh database, the sample files loaded
    // one table after the other, a second load refused until --again, and
    // the load log listing what came in.
    void loadRoutine()
    {
        // The rows come from loadRoutine_data rather than global data, so QFETCH is used here
        // instead of the macro's QFETCH_GLOBAL.
        QFETCH(QString, backend);
        QString why;
        if (!TestDatabase::available(backend, &why))
            QSKIP(qPrintable(why));
        // No schema is made, because the tool's own init has to create it on either backend.
        TestDatabase db(backend, false);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QTemporaryDir cwd;
        // Every call names the database through --connection, which works for SQLite and
        // PostgreSQL alike.
        const QStringList where{QStringLiteral("--connection"), db.connectionString()};
        const Run init = admin(QStringList{QStringLiteral("init")} + where, cwd.path());
        QVERIFY2(init.exitCode == 0, qPrintable(init.out + init.err));
        // Expected row count of each sample file, in load order.
        const QList<std::pair<QString, int>> files{{QStringLiteral("Account"), 3},
                                                   {QStringLiteral("Invoice"), 4},
                                                   {QStringLiteral("Paid"), 2},
                                                   {QStringLiteral("ContainerInvoice"), 2},
                                                   {QStringLiteral("AdjustmentTable"), 1},
                                                   {QStringLiteral("GreenBook"), 2}};
        for (const auto &[table, rows] : files) {
            const Run run = admin(QStringList{QStringLiteral("load"), table, sample(table),
                                              QStringLiteral("--user"), QStringLiteral("Dana Whitfield")} +
                                      where,
                                  cwd.path());
            QVERIFY2(run.exitCode == 0, qPrintable(table + run.out + run.err));
            // For example "Loaded 3 rows from <path>/Account.csv into Account in ", followed by
            // the time taken.
            QVERIFY2(run.out.contains(QStringLiteral("Loaded %1 rows from %2 into %3 in ")
                                          .arg(rows)
                                          .arg(QDir::toNativeSeparators(sample(table)), table)),
                     qPrintable(run.out));
        }
        // The table is given in lower case and still matched. The same file is refused with exit
        // 1, and the message names it with its earlier row count.
        const Run again = admin(QStringList{QStringLiteral("load"), QStringLiteral("invoice"),
                                            sample(QStringLiteral("Invoice"))} +
                                    where,
                                cwd.path());
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(
                     QStringLiteral("the same file was loaded before: Invoice.csv into Invoice (4 rows)")) &&
                     again.err.contains(QStringLiteral("Give --again")),
                 qPrintable(again.err));
        auto c = Connection::open(db.connectionString());
        // The refused load added nothing: still 4 rows.
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Invoice")).toInt(), 4);

        const Run forced = admin(QStringList{QStringLiteral("load"), QStringLiteral("Invoice"),
                                             sample(QStringLiteral("Invoice")), QStringLiteral("--again")} +
                                     where,
                                 cwd.path());
        QVERIFY2(forced.exitCode == 0, qPrintable(forced.out + forced.err));
        // --again loads the file a second time, so 4 + 4 = 8 rows.
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Invoice")).toInt(), 8);

        const Run loads = admin(QStringList{QStringLiteral("loads")} + where, cwd.path());
        QCOMPARE(loads.exitCode, 0);
        const QStringList lines = loads.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One heading line, seven loads (the six files plus the forced one, since the refused try
        // is not logged) and one summary line.
        QCOMPARE(lines.size(), 1 + 7 + 1);
        // The first entry is the first file loaded, with the --user name given.
        QVERIFY2(lines.at(1).contains(QStringLiteral("Dana Whitfield")) &&
                     lines.at(1).endsWith(QStringLiteral("Account.csv")),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.last().startsWith(QStringLiteral("7 file(s) loaded")), qPrintable(lines.last()));
    }

    // A bad file among good ones: the good ones load, the bad one loads
    // nothing, the report lists every bad row, and the exit code says so.
    void loadWithReport()
    {
        QTemporaryDir data;
        QTemporaryDir files;
        // One data row, which loads.
        const QString good =
            writeBytes(files, QStringLiteral("good.csv"), "Account,TotalCharge\r\n1,5.00\r\n");
        const QString bad = writeBytes(files, QStringLiteral("bad.csv"),
                                       "Account,TotalCharge,InvoiceDate\r\n"
                                       "1,5.00,1/2/2026\r\n"
                                       "2,five,1/2/2026\r\n"
                                       "3,5.00,2/29/2026\r\n");
        const QString report = files.filePath(QStringLiteral("report.txt"));
        QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path()).exitCode,
                 0);
        const Run run = admin({QStringLiteral("load"), QStringLiteral("Invoice"), good, bad,
                               QStringLiteral("--report"), report, QStringLiteral("--data"), data.path()},
                              data.path());
        // One refused file is enough for exit 1, even though the other file loaded.
        QCOMPARE(run.exitCode, 1);
        // The error names the first problem and counts the rest: two problems give "(and 1 more
        // problems)".
        QVERIFY2(run.err.contains(
                     QStringLiteral("Refused %1: line 3, column TotalCharge: \"five\" is not an amount "
                                    "(and 1 more problems). Nothing was loaded from it.")
                         .arg(QDir::toNativeSeparators(bad))),
                 qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("Loaded 1 of 2 files (1 rows)")), qPrintable(run.out));
        const QString g = QDir::toNativeSeparators(good);
        const QString b = QDir::toNativeSeparators(bad);
        // The report has one CRLF line per file, then one line per problem of a refused file.
        QCOMPARE(readBytes(report),
                 QStringLiteral("%1: loaded 1 rows into Invoice.\r\n"
                                "%2: refused, 2 problem(s); nothing was loaded from it.\r\n"
                                "line 3, column TotalCharge: \"five\" is not an amount\r\n"
                                "line 4, column InvoiceDate: the date 2/29/2026 does not exist\r\n")
                     .arg(g, b)
                     .toUtf8());
        auto c = Connection::open(ConnectionString::forDataFolder(data.path()));
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Invoice")).toInt(), 1);
    }

    // A report that cannot be written (a folder's name, a full disk) loads
    // nothing: the file is refused with the system's reason, and loading it
    // again with a report that can be written is not refused as loaded before.
    void loadWithAReportThatCannotBeWritten_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("a folder") << false;
        QTest::newRow("a full disk") << true;
    }

    void loadWithAReportThatCannotBeWritten()
    {
        QFETCH(bool, fullDisk);
        // Made in both rows, but only the full-disk row needs the mount to succeed.
        SmallFileSystem disk;
        if (fullDisk) {
            if (!disk.mounted())
                QSKIP(qPrintable(disk.reason()));
            QVERIFY(disk.fill());
        }
        QTemporaryDir data;
        QTemporaryDir files;
        const QString good =
            writeBytes(files, QStringLiteral("good.csv"), "Account,TotalCharge\r\n1,5.00\r\n2,6.00\r\n");
        // The folder row gives the folder itself as the report path. Each row expects the system's
        // wording for its failure.
        const QString report = fullDisk ? disk.filePath(QStringLiteral("report.txt")) : files.path();
        const QString reason = fullDisk ? QStringLiteral("No space left on device")
                                        : QStringLiteral("Filename refers to a directory");
        QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path()).exitCode,
                 0);
        const Run refused = admin({QStringLiteral("load"), QStringLiteral("Invoice"), good,
                                   QStringLiteral("--report"), report, QStringLiteral("--data"), data.path()},
                                  data.path());
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Refused %1: ").arg(QDir::toNativeSeparators(good))),
                 qPrintable(refused.err));
        QVERIFY2(refused.err.contains(reason), qPrintable(refused.err));
        // The rows were not loaded even though the data was valid.
        QVERIFY2(!refused.out.contains(QStringLiteral("Loaded 2 rows")), qPrintable(refused.out));
        {
            auto c = Connection::open(ConnectionString::forDataFolder(data.path()));
            // Both Invoice and LoadLog stay empty. The block closes the connection before the tool
            // runs again.
            QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Invoice")).toInt(), 0);
            QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM LoadLog")).toInt(), 0);
        }

        // The second run is refused as loaded before only if the first run logged the file, which
        // it must not have.
        const QString written = files.filePath(QStringLiteral("report.txt"));
        const Run loaded = admin({QStringLiteral("load"), QStringLiteral("Invoice"), good,
                                  QStringLiteral("--report"), written, QStringLiteral("--data"), data.path()},
                                 data.path());
        QVERIFY2(loaded.exitCode == 0, qPrintable(loaded.out + loaded.err));
        // A report that can be written holds just the one summary line.
        QCOMPARE(readBytes(written), QStringLiteral("%1: loaded 2 rows into Invoice.\r\n")
                                         .arg(QDir::toNativeSeparators(good))
                                         .toUtf8());
        auto c = Connection::open(ConnectionString::forDataFolder(data.path()));
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM Invoice")).toInt(), 2);
    }

    // A report that fills the disk while it is written names the system's
    // reason, and the file it reports on is still refused alone.
    void reportThatFillsTheDisk()
    {
        SmallFileSystem disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QTemporaryDir data;
        QTemporaryDir files;
        QByteArray bytes("Account,TotalCharge\r\n");
        // 3000 bad rows give one report line each, roughly 70 bytes every one, about 210 KB, which
        // cannot fit in the default 64 KB tmpfs.
        for (int i = 0; i < 3000; ++i)
            bytes += QByteArray::number(i) + ",not-an-amount-at-all\r\n";
        const QString bad = writeBytes(files, QStringLiteral("bad.csv"), bytes);
        QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path()).exitCode,
                 0);
        const Run run =
            admin({QStringLiteral("load"), QStringLiteral("Invoice"), bad, QStringLiteral("--report"),
                   disk.filePath(QStringLiteral("report.txt")), QStringLiteral("--data"), data.path()},
                  data.path());
        QCOMPARE(run.exitCode, 1);
        // The system's reason must appear, not a generic one.
        QVERIFY2(run.err.contains(QStringLiteral("No space left on device")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("Unknown error")), qPrintable(run.err));
        // The half-written report is not left on the disk.
        QVERIFY(!QFileInfo::exists(disk.filePath(QStringLiteral("report.txt"))));
    }

    void loadUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Each row gives arguments that must end with exit 2 and the message shown.
        QTest::newRow("no table") << QStringList{QStringLiteral("load")}
                                  << "load needs a table and at least one file";
        QTest::newRow("no file") << QStringList{QStringLiteral("load"), QStringLiteral("Invoice")}
                                 << "load needs a table and at least one file";
        QTest::newRow("table not loadable")
            << QStringList{QStringLiteral("load"), QStringLiteral("Recall"), QStringLiteral("x.csv")}
            << "\"Recall\" is not a table files are loaded into";
        QTest::newRow("unknown option") << QStringList{QStringLiteral("load"), QStringLiteral("Invoice"),
                                                       QStringLiteral("x.csv"), QStringLiteral("--force")}
                                        << "Unknown option --force";
        QTest::newRow("option of another command")
            << QStringList{QStringLiteral("load"), QStringLiteral("Invoice"), QStringLiteral("x.csv"),
                           QStringLiteral("--size"), QStringLiteral("3")}
            << "--size belongs to the demo command";
        QTest::newRow("report without its file")
            << QStringList{QStringLiteral("load"), QStringLiteral("Invoice"), QStringLiteral("x.csv"),
                           QStringLiteral("--report")}
            << "The option --report needs a value";
        QTest::newRow("loads with an argument")
            << QStringList{QStringLiteral("loads"), QStringLiteral("Invoice")} << "loads takes no arguments";
    }

    void loadUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir data;
        // --data is appended after the row's own arguments, so the tool knows where the database
        // would be.
        const Run run = admin(arguments + QStringList{QStringLiteral("--data"), data.path()}, data.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A usage error creates no database file.
        QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("TORVALE.db"))));
    }

    void backupRestoreCheck_data() { TestDatabase::addBackendRows(); }

    // The routine of the guide: a backup, a check, a mistake, the way back.
    void backupRestoreCheck()
    {
        QFETCH(QString, backend);
        QString why;
        if (!TestDatabase::available(backend, &why))
            QSKIP(qPrintable(why));
        TestDatabase db(backend, false);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QTemporaryDir data;
        const QStringList where{QStringLiteral("--connection"), db.connectionString(),
                                QStringLiteral("--data"), data.path()};
        // The demo fills the database; a check right after must find nothing wrong.
        const Run demo =
            admin(QStringList{QStringLiteral("demo"), QStringLiteral("--size"), QStringLiteral("20")} + where,
                  data.path());
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.out + demo.err));
        const Run check = admin(QStringList{QStringLiteral("check")} + where, data.path());
        QVERIFY2(check.exitCode == 0 && check.out.startsWith(QStringLiteral("No problems found")),
                 qPrintable(check.out + check.err));

        const Run backup = admin(QStringList{QStringLiteral("backup")} + where, data.path());
        QVERIFY2(backup.exitCode == 0, qPrintable(backup.out + backup.err));
        const QStringList lines = backup.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The last output line names the copy and its timing.
        QVERIFY2(lines.last().startsWith(QStringLiteral("Backed up to ")) &&
                     lines.last().contains(QStringLiteral(" s; ")),
                 qPrintable(backup.out));
        // SQLite backups go next to the database file, in db.folder(); PostgreSQL backups go into
        // the --data folder. Exactly one copy is expected either way.
        const QString folder = backend == QLatin1String("sqlite")
                                   ? QDir(db.folder()).filePath(QStringLiteral("backups"))
                                   : data.filePath(QStringLiteral("backups"));
        const QStringList copies = QDir(folder).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        const QString copy = QDir(folder).filePath(copies.first());
        QVERIFY2(lines.last().contains(QDir::toNativeSeparators(copy)), qPrintable(backup.out));

        auto c = Connection::open(db.connectionString());
        const int notes = c->scalar(QStringLiteral("SELECT count(*) FROM notes")).toInt();
        QVERIFY(notes > 0);
        // Deleting notes is not a problem that check counts; the invented collector is, so one
        // problem is reported.
        c->exec(QStringLiteral("DELETE FROM notes"));
        c->exec(QStringLiteral(
            "UPDATE account SET collector = 'QQQ' WHERE account = (SELECT min(account) FROM account)"));
        const Run found = admin(QStringList{QStringLiteral("check")} + where, data.path());
        QCOMPARE(found.exitCode, 1);
        QVERIFY2(found.out.contains(QStringLiteral("collector QQQ")) &&
                     found.out.contains(QStringLiteral("1 problem(s) found")),
                 qPrintable(found.out));

        // A PostgreSQL restore is refused because the target database already holds tables.
        if (backend != QLatin1String("sqlite")) {
            // The server's database holds tables: nothing is replaced.
            const Run refused = admin(QStringList{QStringLiteral("restore"), copy} + where, data.path());
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains(QStringLiteral("empty database")), qPrintable(refused.err));
            return;
        }
        // Closes this connection so the restore can replace the SQLite file.
        c.reset();
        const Run restore = admin(QStringList{QStringLiteral("restore"), copy} + where, data.path());
        // The restore first saves the current database, and its name in the output includes
        // "before-restore-".
        QVERIFY2(restore.exitCode == 0 && restore.out.contains(QStringLiteral("before-restore-")),
                 qPrintable(restore.out + restore.err));
        c = Connection::open(db.connectionString());
        // The notes deleted earlier are back in full.
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM notes")).toInt(), notes);
        const Run clean = admin(QStringList{QStringLiteral("check")} + where, data.path());
        QCOMPARE(clean.exitCode, 0);
    }

    // A full disk: exit 1 with the reason, and no half copy left.
    void backupToAFullDisk()
    {
        QTemporaryDir data;
        // The demo data goes on the normal disk first; only the backup target is full.
        const Run demo = admin({QStringLiteral("demo"), QStringLiteral("--size"), QStringLiteral("5"),
                                QStringLiteral("--data"), data.path()},
                               data.path());
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.out + demo.err));
        SmallFileSystem disk;
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.fill());
        const Run run = admin({QStringLiteral("backup"), QStringLiteral("--data"), data.path(),
                               QStringLiteral("--to"), disk.path()},
                              data.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("no room left on the disk")), qPrintable(run.err));
        // Hidden files are listed too, so a leftover temporary copy would also show up; only the
        // filler may remain.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("filler")});
    }

    // A load cannot be undone: an SQLite database is copied first.
    void loadLeavesACopy()
    {
        QTemporaryDir data;
        const Run init = admin({QStringLiteral("init"), QStringLiteral("--data"), data.path()}, data.path());
        QVERIFY2(init.exitCode == 0, qPrintable(init.out + init.err));
        const Run run = admin({QStringLiteral("load"), QStringLiteral("Invoice"),
                               sample(QStringLiteral("Invoice")), QStringLiteral("--user"),
                               QStringLiteral("Dana Whitfield"), QStringLiteral("--data"), data.path()},
                              data.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // Copies made before a load match TORVALE-*-load.db.
        const QStringList copies = QDir(data.filePath(QStringLiteral("backups")))
                                       .entryList({QStringLiteral("TORVALE-*-load.db")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(run.out.contains(QStringLiteral("Backed up to")), qPrintable(run.out));
        auto copy = Connection::open(ConnectionString::forSqliteFile(
            QDir(data.filePath(QStringLiteral("backups"))).filePath(copies.first())));
        // The copy was taken before the load, so it holds no invoices.
        QCOMPARE(copy->scalar(QStringLiteral("SELECT count(*) FROM invoice")).toInt(), 0);
        // The copy's connection is released before the next run.
        copy.reset();
        // torvale.ini in the data folder turns the copy off. The next load must therefore leave
        // the backups folder at one file.
        writeBytes(data, QStringLiteral("torvale.ini"), "[Backup]\nBeforeLoad=no\n");
        const Run again = admin({QStringLiteral("load"), QStringLiteral("Paid"),
                                 sample(QStringLiteral("Paid")), QStringLiteral("--user"),
                                 QStringLiteral("Dana Whitfield"), QStringLiteral("--data"), data.path()},
                                data.path());
        QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
        QCOMPARE(QDir(data.filePath(QStringLiteral("backups"))).entryList(QDir::Files).size(), 1);
    }

    void restoreNeedsOneFile()
    {
        QTemporaryDir data;
        // A restore with no file is a usage error (exit 2).
        const Run run =
            admin({QStringLiteral("restore"), QStringLiteral("--data"), data.path()}, data.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("restore needs one file")), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
