// Copies of the database and the way back: a round trip keeps every row, a
// copy holds one moment while another connection writes, and a full disk, a
// killed process or a bad file leave the database and the earlier copies as
// they were.
#include "core/db/Backup.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/db/SchemaCheck.h"
#include "core/values/Money.h"
#include "demo/DemoData.h"
#include "support/SmallFileSystem.h"
#include "support/TestDatabase.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace torvale;

namespace {

// A fixed day for the demo data and every request's clock, so that names built from it come out
// the same on each run.
const QDate kToday(2026, 3, 2);

// Every row of every table, as sorted lines: equal contents, equal lists.
QStringList contents(Connection &c)
{
    QStringList out;
    for (const TableDef &t : Schema::tables()) {
        // Tables this database lacks are skipped, so the list covers only what exists and stays
        // comparable.
        if (!c.tableExists(t.name))
            continue;
        QStringList rows;
        for (const QVariantList &row :
             c.query(QStringLiteral("SELECT * FROM %1").arg(c.dialect().ident(t.name))).rows) {
            QStringList values;
            for (const QVariant &v : row)
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            // Values are joined with a control character that ordinary data will not hold, and the
            // table name leads, so rows from different tables or with shifted values cannot yield
            // the same line.
            rows << t.name + QLatin1Char(':') + values.join(QChar(0x1f));
        }
        // SELECT without ORDER BY gives no fixed order, so each table's rows are sorted. Tables
        // keep the order Schema::tables() gives them.
        rows.sort();
        out << rows;
    }
    return out;
}

// An unreadable or missing file gives an empty array, which never equals the hash of a file that
// was there.
QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Demo data at a small scale. The round trip relies on it producing more than a hundred rows.
void fillSmall(Connection &c)
{
    DemoData::fill(c, DemoSize::scaled(30), kToday);
}

bool isSqlite(const QString &backend)
{
    return backend == QLatin1String("sqlite");
}

// A database of its own on the test server for a restore, dropped afterwards.
class ScratchDatabase
{
public:
    // The name joins the process id with a counter shared by every instance, so parallel test
    // processes and several scratch databases in one process do not clash.
    explicit ScratchDatabase(const QString &schema)
    {
        static QAtomicInt serial;
        m_name = QStringLiteral("torvale_restore_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(serial.fetchAndAddRelaxed(1));
        const QString base = qEnvironmentVariable("TORVALE_TEST_PG");
        const ConnectionString cs = ConnectionString::parse(base);
        auto admin = Connection::open(base);
        // A database left under the same name by an earlier process with this id is dropped first.
        admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
        admin->exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        // Host, port and user come from the test server's string, but the database is the new one
        // and the search path is the caller's. This lets a restore land in a schema of the same
        // name as its source.
        m_connection =
            QStringLiteral("PROVIDER=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4;Search Path=%5;")
                .arg(cs.host())
                .arg(cs.port())
                .arg(m_name, cs.user(), schema);
    }
    // WITH (FORCE) ends sessions still attached, and any DbError is swallowed because a destructor
    // must not throw.
    ~ScratchDatabase()
    {
        try {
            auto admin = Connection::open(qEnvironmentVariable("TORVALE_TEST_PG"));
            admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (const DbError &) {
        }
    }
    const QString &connectionString() const { return m_connection; }

private:
    QString m_name;
    QString m_connection;
};

QString schemaOf(const QString &connectionString)
{
    // Reads the Search Path key, giving the schema the test database uses.
    return ConnectionString::parse(connectionString).value(QStringLiteral("Search Path"));
}

Backup::Request requestFor(const TestDatabase &db, const QString &folder)
{
    // Every request starts with the same clock. Tests that need distinct or ordered names
    // overwrite `now`.
    Backup::Request r;
    r.connectionString = db.connectionString();
    r.folder = folder;
    r.now = QDateTime(kToday, QTime(18, 30));
    return r;
}

// Runs `work` in a child process and kills it (SIGKILL) at the first
// report of `stage` (for Copying: once some but not all is copied). False
// when the child ended without reaching that point.
bool killAt(Backup::Stage stage, const std::function<void(const Backup::ProgressFn &)> &work)
{
    // The pipe carries one byte from the child to the parent when the child reaches the wanted
    // point.
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    // The child runs `work` with a hook. If `work` returns without the hook firing, the child
    // exits at once.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int out = fds[1];
        work([stage, out](const Backup::Progress &p) {
            // Other stages are ignored. For Copying, the first report (nothing done) and the last
            // (all done) are ignored too, so the kill falls strictly inside the copy.
            if (p.stage != stage || (stage == Backup::Stage::Copying && (p.done == 0 || p.done == p.total)))
                return;
            (void)!::write(out, "x", 1);
            // After signalling, the child waits forever, so it is still at that exact point when
            // SIGKILL arrives.
            for (;;)
                ::pause();
        });
        ::_exit(3);
    }
    ::close(fds[1]);
    char c = 0;
    // The parent closed its own write end beforehand, so this read returns 0 once the child exits.
    // Otherwise it would block forever when the stage is never reached.
    const ssize_t n = ::read(fds[0], &c, 1);
    ::kill(pid, SIGKILL);
    // Reaps the killed child so no zombie is left behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    return n == 1;
}

QStringList visibleFiles(const QString &folder)
{
    // Hidden files are included so that dot-named leftovers of a killed or failed backup show up.
    // The list is sorted by name.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    // One global row per backend. Every test runs once for each.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    void names();
    void roundTripKeepsEveryRow();
    void copyHoldsOneMomentWhileAnotherConnectionWrites();
    void keepsTheNewestCopies();
    void fullDiskLeavesTheEarlierCopies();
    void killedDuringBackup_data();
    void killedDuringBackup();
    void killedDuringRestore_data();
    void killedDuringRestore();
    void restoreRefusesABadFile_data();
    void restoreRefusesABadFile();
    void restoreRefusesAnOpenDatabase();
    void restoreRefusesADatabaseThatHoldsTables();
    void passwordGoesThroughAPrivateFile();
};

void TestBackup::names()
{
    QFETCH_GLOBAL(QString, backend);
    // File names do not depend on the engine, so this check runs only once.
    if (!isSqlite(backend))
        QSKIP("engine-neutral");
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 4, 7));
    // The name is built from the timestamp, then an optional step suffix, then an extension chosen
    // by provider: .db for SQLite and .dump for PostgreSQL.
    QCOMPARE(Backup::fileName(at, QString(), Provider::Sqlite), QStringLiteral("TORVALE-20260105-090407.db"));
    QCOMPARE(Backup::fileName(at, QStringLiteral("newbatch"), Provider::Sqlite),
             QStringLiteral("TORVALE-20260105-090407-newbatch.db"));
    QCOMPARE(Backup::fileName(at, QStringLiteral("load"), Provider::Postgres),
             QStringLiteral("TORVALE-20260105-090407-load.dump"));
    QTemporaryDir dir;
    // A mix of real copies, a second copy from the same second, a name with a short stamp, a
    // hidden partial file and an unrelated file.
    for (const char *name :
         {"TORVALE-20260105-090407.db", "TORVALE-20260106-000000-newbatch.db", "TORVALE-20260105-090407-2.db",
          "TORVALE-2026.db", ".TORVALE-20270101-000000.db.h-1.partial", "notes.txt"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Only the three well-formed copies count, newest first. The "-2" copy ranks above the plain
    // name from the same second.
    QCOMPARE(Backup::copiesIn(dir.path()), (QStringList{QStringLiteral("TORVALE-20260106-000000-newbatch.db"),
                                                        QStringLiteral("TORVALE-20260105-090407-2.db"),
                                                        QStringLiteral("TORVALE-20260105-090407.db")}));
    // The newest time is parsed from the newest copy's name.
    QCOMPARE(Backup::newestCopyTime(dir.path()), QDateTime(QDate(2026, 1, 6), QTime(0, 0)));
    // A folder that does not exist gives an invalid time, not an error.
    QVERIFY(!Backup::newestCopyTime(dir.filePath(QStringLiteral("none"))).isValid());
}

void TestBackup::roundTripKeepsEveryRow()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto conn = db.open();
    fillSmall(*conn);
    const QStringList before = contents(*conn);
    // Guards against a fill that wrote almost nothing, which would make the comparisons prove
    // little.
    QVERIFY(before.size() > 100);
    QTemporaryDir out;
    const Backup::Result made = Backup::make(requestFor(db, out.path()));
    QVERIFY2(made.ok, qPrintable(made.error));
    QVERIFY(QFileInfo(made.file).isFile());
    // The reported size matches the file on disk.
    QCOMPARE(made.bytes, QFileInfo(made.file).size());
    QVERIFY2(made.summary().contains(QDir::toNativeSeparators(made.file)), qPrintable(made.summary()));
    // The folder holds the copy and nothing else, not even a hidden temporary file.
    QCOMPARE(visibleFiles(out.path()), QStringList{QFileInfo(made.file).fileName()});

    // SQLite is restored over its own file. PostgreSQL is restored into a separate, empty scratch
    // database.
    if (isSqlite(backend)) {
        // Work goes on, then the copy is put back.
        conn->exec(QStringLiteral("DELETE FROM notes"));
        conn->exec(QStringLiteral("UPDATE account SET balance = 0"));
        QVERIFY(contents(*conn) != before);
        // The connection is closed and dropped first, because a restore refuses a database that is
        // still open.
        conn->close();
        conn.reset();
        Backup::RestoreRequest r{
            made.file, db.connectionString(), QDateTime(kToday, QTime(19, 0)), QString(), {}};
        const Backup::RestoreResult restored = Backup::restore(r);
        QVERIFY2(restored.ok, qPrintable(restored.error));
        // The replaced file is kept aside under the database file's name plus the restore time.
        QVERIFY(QFileInfo(restored.keptAs)
                    .fileName()
                    .startsWith(QStringLiteral("TORVALE.db.before-restore-20260302-190000")));
        auto back = db.open();
        QCOMPARE(contents(*back), before);
        auto kept = Connection::open(ConnectionString::forSqliteFile(restored.keptAs));
        // The kept file holds the state just before the restore: notes already emptied.
        QCOMPARE(kept->scalar(QStringLiteral("SELECT count(*) FROM notes")).toInt(), 0);
    } else {
        ScratchDatabase target(schemaOf(db.connectionString()));
        Backup::RestoreRequest r{
            made.file, target.connectionString(), QDateTime(kToday, QTime(19, 0)), QString(), {}};
        const Backup::RestoreResult restored = Backup::restore(r);
        QVERIFY2(restored.ok, qPrintable(restored.error));
        auto back = Connection::open(target.connectionString());
        QCOMPARE(contents(*back), before);
        // Beyond the rows, the restored tables, indexes and the like must pass the schema check.
        const QStringList problems = SchemaCheck::of(*back).problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }
}

void TestBackup::copyHoldsOneMomentWhileAnotherConnectionWrites()
{
    TORVALE_FRESH_DATABASE(db, true);
    {
        auto conn = db.open();
        fillSmall(*conn);
    }
    // Each of the writer's transactions adds a note and posts a payment of 1.25.
    QAtomicInt written;
    QAtomicInt stop;
    QString writerError;
    const QString cs = db.connectionString();
    // The writer has its own connection. Each transaction commits a note and a payment together,
    // so a copy taken mid-transaction would show unequal counts.
    std::unique_ptr<QThread> writer(QThread::create([&] {
        try {
            auto c = Connection::open(cs);
            while (!stop.loadRelaxed()) {
                Transaction tx(*c);
                c->exec(QStringLiteral("INSERT INTO notes (account, note, code, date) VALUES (?, ?, ?, ?)"),
                        {1, QStringLiteral("written during the backup"), QStringLiteral("BKW"),
                         QDateTime(kToday, QTime(12, 0))});
                c->exec(
                    QStringLiteral(
                        "INSERT INTO paid (account, accountname, customerpaymentamount) VALUES (?, ?, ?)"),
                    {1, QStringLiteral("BKW"), Money::parse(QStringLiteral("1.25"))->toVariant()});
                tx.commit();
                // Counted only after commit, so `written` is the number of transactions other
                // connections can see.
                written.fetchAndAddRelaxed(1);
                QThread::usleep(200);
            }
        } catch (const DbError &e) {
            // The error is kept and checked after `wait()`. Only this thread writes it before
            // then.
            writerError = e.description();
        }
    }));
    writer->start();
    // Waits until three transactions are in, or until the writer has died.
    while (written.loadRelaxed() < 3 && writer->isRunning())
        QThread::msleep(1);

    QTemporaryDir out;
    Backup::Request r = requestFor(db, out.path());
    // Copying in small steps yields many Copying reports, giving the writer room to commit between
    // them.
    r.pagesPerStep = 4;
    int atFirst = -1;
    int atLast = -1;
    // Records how many commits existed at the first and last copy step. The 2 ms pause at each
    // step lets the writer run.
    r.progress = [&](const Backup::Progress &p) {
        if (p.stage != Backup::Stage::Copying)
            return;
        if (atFirst < 0)
            atFirst = written.loadRelaxed();
        atLast = written.loadRelaxed();
        QThread::msleep(2);
    };
    const Backup::Result made = Backup::make(r);
    // The writer is stopped only after the backup returns, so it writes throughout the copy.
    stop.storeRelaxed(1);
    writer->wait();
    QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
    QVERIFY2(made.ok, qPrintable(made.error));

    std::unique_ptr<ScratchDatabase> target;
    // A SQLite copy is opened as a file directly. A PostgreSQL dump is first restored into a
    // scratch database.
    QString copyConnection = ConnectionString::forSqliteFile(made.file);
    if (!isSqlite(backend)) {
        target = std::make_unique<ScratchDatabase>(schemaOf(db.connectionString()));
        const Backup::RestoreResult restored = Backup::restore(
            {made.file, target->connectionString(), QDateTime(kToday, QTime(19, 0)), QString(), {}});
        QVERIFY2(restored.ok, qPrintable(restored.error));
        copyConnection = target->connectionString();
    }
    auto copy = Connection::open(copyConnection);
    if (isSqlite(backend))
        QCOMPARE(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const qlonglong notes =
        copy->scalar(QStringLiteral("SELECT count(*) FROM notes WHERE code = 'BKW'")).toLongLong();
    const qlonglong payments =
        copy->scalar(QStringLiteral("SELECT count(*) FROM paid WHERE accountname = 'BKW'")).toLongLong();
    const auto sum = Money::fromValue(copy->scalar(
        QStringLiteral("SELECT sum(customerpaymentamount) FROM paid WHERE accountname = 'BKW'")));
    // Only whole transactions may appear. For example, 7 notes require 7 payments summing 875
    // cents.
    QVERIFY(notes >= 3);
    QCOMPARE(payments, notes);
    QVERIFY(sum);
    QCOMPARE(sum->cents(), 125 * notes);
    if (isSqlite(backend)) {
        // The copy is the moment it began: what was written while it ran is not in it.
        QVERIFY2(atLast > atFirst, "the writer wrote nothing while the pages were copied");
        // The copy holds no more transactions than were committed before the first step.
        QVERIFY(notes <= atFirst);
    }
}

void TestBackup::keepsTheNewestCopies()
{
    TORVALE_FRESH_DATABASE(db, true);
    QTemporaryDir out;
    QStringList made;
    // Five backups one minute apart, the third with a step name, keeping at most three.
    for (int i = 0; i < 5; ++i) {
        Backup::Request r = requestFor(db, out.path());
        r.now = QDateTime(kToday, QTime(8, i));
        r.step = i == 2 ? QStringLiteral("newbatch") : QString();
        r.keep = 3;
        const Backup::Result result = Backup::make(r);
        QVERIFY2(result.ok, qPrintable(result.error));
        // Prepending keeps `made` newest first, the same order copiesIn uses.
        made.prepend(QFileInfo(result.file).fileName());
        // The first three remove nothing. The fourth and fifth each remove the oldest copy.
        QCOMPARE(result.removed.size(), i < 3 ? 0 : 1);
    }
    QCOMPARE(Backup::copiesIn(out.path()), made.mid(0, 3));
    // The third newest is the one made with the step name, so a suffix does not stop it being
    // kept.
    QVERIFY(made.at(2).endsWith(isSqlite(backend) ? QStringLiteral("-newbatch.db")
                                                  : QStringLiteral("-newbatch.dump")));
    // Two in the same second keep both.
    Backup::Request again = requestFor(db, out.path());
    // Same second as the last backup above.
    again.now = QDateTime(kToday, QTime(8, 4));
    const Backup::Result second = Backup::make(again);
    QVERIFY2(second.ok, qPrintable(second.error));
    // Instead of overwriting, the second copy from the same second gets a "-2" suffix.
    QVERIFY2(QFileInfo(second.file).fileName().contains(QStringLiteral("-080400-2.")),
             qPrintable(second.file));
    QCOMPARE(Backup::copiesIn(out.path()).first(), QFileInfo(second.file).fileName());
}

void TestBackup::fullDiskLeavesTheEarlierCopies()
{
    TORVALE_FRESH_DATABASE(db, true);
    {
        auto conn = db.open();
        fillSmall(*conn);
    }
    SmallFileSystem disk;
    // Needs a small mountable file system; the test is skipped with its reason when none is
    // available.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.reason()));
    const QString earlier = disk.filePath(isSqlite(backend) ? QStringLiteral("TORVALE-20260301-180000.db")
                                                            : QStringLiteral("TORVALE-20260301-180000.dump"));
    {
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Stands in for an earlier copy; only its name and bytes matter.
        f.write(QByteArray(2000, 'e'));
    }
    const QByteArray earlierHash = hashOf(earlier);
    QVERIFY(disk.fill());
    Backup::Request r = requestFor(db, disk.path());
    // With keep = 1, pruning before the new copy was complete would delete the earlier one. The
    // checks below show it survives.
    r.keep = 1;
    const Backup::Result result = Backup::make(r);
    QVERIFY(!result.ok);
    // The error joins the program's own wording, the system's message and a note about the earlier
    // backups.
    QVERIFY2(result.error.contains(QStringLiteral("no room left on the disk")) &&
                 result.error.contains(QStringLiteral("No space left on device")) &&
                 result.error.contains(QStringLiteral("earlier backups")),
             qPrintable(result.error));
    QCOMPARE(hashOf(earlier), earlierHash);
    // Only the earlier copy and the filler remain: no partial file, hidden or not.
    QCOMPARE(visibleFiles(disk.path()),
             (QStringList{QFileInfo(earlier).fileName(), QStringLiteral("filler")}));
}

void TestBackup::killedDuringBackup_data()
{
    // The stage is stored as an int and cast back in the test.
    QTest::addColumn<int>("stage");
    QTest::newRow("after some pages") << int(Backup::Stage::Copying);
    QTest::newRow("while checking") << int(Backup::Stage::Checking);
    QTest::newRow("before naming") << int(Backup::Stage::Naming);
}

void TestBackup::killedDuringBackup()
{
    TORVALE_FRESH_DATABASE(db, true);
    QFETCH(int, stage);
    if (!isSqlite(backend) && Backup::Stage(stage) == Backup::Stage::Copying)
        QSKIP("pg_dump reports its bytes only when it runs long enough");
    auto conn = db.open();
    fillSmall(*conn);
    const QStringList before = contents(*conn);
    conn.reset();
    QTemporaryDir out;
    Backup::Request r = requestFor(db, out.path());
    r.now = QDateTime(kToday, QTime(7, 0));
    // An earlier copy at another time, so its name differs from the killed backup's.
    const Backup::Result earlier = Backup::make(r);
    QVERIFY2(earlier.ok, qPrintable(earlier.error));
    const QByteArray earlierHash = hashOf(earlier.file);

    r.now = QDateTime(kToday, QTime(18, 0));
    // Small steps make Copying report more than once, so killAt finds a point between the first
    // and the last.
    r.pagesPerStep = 4;
    QVERIFY(killAt(Backup::Stage(stage), [&](const Backup::ProgressFn &hook) {
        Backup::Request killed = r;
        killed.progress = hook;
        Backup::make(killed);
    }));
    // Whatever the killed backup left must be hidden (dot-named) and must not count as a copy.
    QCOMPARE(Backup::copiesIn(out.path()), QStringList{QFileInfo(earlier.file).fileName()});
    for (const QString &name : visibleFiles(out.path()))
        QVERIFY2(name == QFileInfo(earlier.file).fileName() || name.startsWith(QLatin1Char('.')),
                 qPrintable(name));
    QCOMPARE(hashOf(earlier.file), earlierHash);
    conn = db.open();
    QCOMPARE(contents(*conn), before);
    conn.reset();
    // The next backup clears what the killed one left.
    r.pagesPerStep = 2048;
    const Backup::Result next = Backup::make(r);
    QVERIFY2(next.ok, qPrintable(next.error));
    QCOMPARE(visibleFiles(out.path()).size(), 2);
}

void TestBackup::killedDuringRestore_data()
{
    QTest::addColumn<int>("stage");
    QTest::newRow("while copying") << int(Backup::Stage::Copying);
    QTest::newRow("while checking") << int(Backup::Stage::Checking);
    QTest::newRow("before the swap") << int(Backup::Stage::Naming);
}

void TestBackup::killedDuringRestore()
{
    TORVALE_FRESH_DATABASE(db, true);
    if (!isSqlite(backend))
        QSKIP("PostgreSQL restores in one transaction of the server's");
    QFETCH(int, stage);
    auto conn = db.open();
    fillSmall(*conn);
    QTemporaryDir out;
    const Backup::Result made = Backup::make(requestFor(db, out.path()));
    QVERIFY2(made.ok, qPrintable(made.error));
    // Deleting notes after the copy makes the database differ from it, so a half-done restore
    // would show.
    conn->exec(QStringLiteral("DELETE FROM notes"));
    const QStringList before = contents(*conn);
    conn.reset();
    const QByteArray copyHash = hashOf(made.file);
    // The SQLite file's folder, which a restore writes into.
    const QString folder =
        QFileInfo(ConnectionString::parse(db.connectionString()).dataSource()).absolutePath();
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files);

    QVERIFY(killAt(Backup::Stage(stage), [&](const Backup::ProgressFn &hook) {
        Backup::restore({made.file, db.connectionString(), QDateTime(kToday, QTime(19, 0)), QString(), hook});
    }));
    conn = db.open();
    QCOMPARE(contents(*conn), before);
    conn.reset();
    QCOMPARE(hashOf(made.file), copyHash);
    // Any new file must start with the database file's name followed by a dash.
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QVERIFY2(filesBefore.contains(name) || name.startsWith(QStringLiteral("TORVALE.db-")),
                 qPrintable(name));

    // A restore afterwards goes through and clears the half copy.
    const Backup::RestoreResult restored =
        Backup::restore({made.file, db.connectionString(), QDateTime(kToday, QTime(19, 5)), QString(), {}});
    QVERIFY2(restored.ok, qPrintable(restored.error));
    // Hidden files are checked too: no partial file survives the later restore.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!name.contains(QStringLiteral(".partial")), qPrintable(name));
}

void TestBackup::restoreRefusesABadFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "no such file";
    QTest::newRow("text") << "text"
                          << "not an SQLite database";
    QTest::newRow("empty") << "empty"
                           << "not an SQLite database";
    QTest::newRow("another program's") << "foreign"
                                       << "not a Torvale database";
    // An empty reason is contained in every string, so for these rows only "was not restored" is
    // checked.
    QTest::newRow("cut short") << "cut"
                               << "";
    QTest::newRow("damaged pages") << "damaged"
                                   << "";
    QTest::newRow("an index that lacks its table's rows") << "index"
                                                          << "missing from index probe_a";
}

void TestBackup::restoreRefusesABadFile()
{
    TORVALE_FRESH_DATABASE(db, true);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    if (!isSqlite(backend) && kind != QLatin1String("text") && kind != QLatin1String("missing"))
        QSKIP("an SQLite file");
    // PostgreSQL reports an unreadable file in its own words.
    if (!isSqlite(backend) && kind == QLatin1String("text"))
        reason = QStringLiteral("not a backup pg_restore reads");
    auto conn = db.open();
    fillSmall(*conn);
    const QStringList before = contents(*conn);
    conn.reset();
    QTemporaryDir out;
    const QString bad = out.filePath(QStringLiteral("TORVALE-20260301-120000.db"));
    // For "empty", opening for write alone leaves a zero-length file.
    if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            f.write("Account,Company\n1,Acme\n");
    } else if (kind == QLatin1String("foreign")) {
        // A valid SQLite file whose tables are not this program's.
        auto other = Connection::open(ConnectionString::forSqliteFile(bad), Connection::OpenMode::Create);
        other->exec(QStringLiteral("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)"));
    } else if (kind == QLatin1String("index")) {
        Backup::Request r = requestFor(db, out.path());
        const Backup::Result made = Backup::make(r);
        QVERIFY2(made.ok, qPrintable(made.error));
        QVERIFY(QFile::rename(made.file, bad));
        // The index names another column than the one it was filled from:
        // every page is sound, and only comparing the index with its table
        // finds the fault.
        auto bent = Connection::open(ConnectionString::forSqliteFile(bad));
        bent->exec(QStringLiteral("CREATE TABLE probe (a INTEGER, b INTEGER)"));
        bent->exec(QStringLiteral("CREATE INDEX probe_a ON probe (a)"));
        bent->exec(QStringLiteral("INSERT INTO probe (a, b) VALUES (1, 10), (2, 20), (3, 30)"));
        // Allows sqlite_master to be edited directly, so the index definition can differ from how
        // it was filled.
        bent->exec(QStringLiteral("PRAGMA writable_schema=ON"));
        bent->exec(QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE INDEX probe_a ON probe (b)' "
                                  "WHERE name = 'probe_a'"));
        bent.reset();
        auto look = Connection::open(ConnectionString::forSqliteFile(bad));
        // The quick check passes, which shows this damage is invisible to it.
        QCOMPARE(look->scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        look.reset();
        // The file check itself must find the fault through the full integrity check and name the
        // index.
        const QString problem = Backup::checkSqliteFile(bad);
        QVERIFY2(problem.contains(QStringLiteral("fails the integrity check")) && problem.contains(reason),
                 qPrintable(problem));
    } else if (kind == QLatin1String("cut") || kind == QLatin1String("damaged")) {
        Backup::Request r = requestFor(db, out.path());
        const Backup::Result made = Backup::make(r);
        QVERIFY2(made.ok, qPrintable(made.error));
        QVERIFY(QFile::rename(made.file, bad));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        if (kind == QLatin1String("cut")) {
            // Half the file is cut off.
            QVERIFY(f.resize(size / 2));
        } else {
            // Every page but the first two becomes noise.
            QVERIFY(f.seek(8192));
            QByteArray noise(int(size - 8192), '\0');
            // A fixed pattern, so every run damages the pages the same way.
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 131 + 7) & 0xff);
            f.write(noise);
        }
    }
    // Hash and folder listing exist only for SQLite, where the target is a file.
    const QString target =
        isSqlite(backend) ? ConnectionString::parse(db.connectionString()).dataSource() : QString();
    const QByteArray targetHash = isSqlite(backend) ? hashOf(target) : QByteArray();
    const QString folder = isSqlite(backend) ? QFileInfo(target).absolutePath() : QString();
    const QStringList filesBefore =
        isSqlite(backend) ? QDir(folder).entryList(QDir::Files | QDir::Hidden) : QStringList();

    const Backup::RestoreResult result =
        Backup::restore({bad, db.connectionString(), QDateTime(kToday, QTime(19, 0)), QString(), {}});
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("was not restored")), qPrintable(result.error));
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    // A refused restore keeps nothing aside.
    QVERIFY(result.keptAs.isEmpty());
    if (isSqlite(backend)) {
        QCOMPARE(hashOf(target), targetHash);
        // Neither the database file nor its folder changed, hidden files included.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
    conn = db.open();
    QCOMPARE(contents(*conn), before);
}

void TestBackup::restoreRefusesAnOpenDatabase()
{
    TORVALE_FRESH_DATABASE(db, true);
    if (!isSqlite(backend))
        QSKIP("SQLite's locks");
    auto conn = db.open();
    fillSmall(*conn);
    QTemporaryDir out;
    const Backup::Result made = Backup::make(requestFor(db, out.path()));
    QVERIFY2(made.ok, qPrintable(made.error));
    conn->exec(QStringLiteral("DELETE FROM notes"));
    const QStringList before = contents(*conn);
    // The program is open on another workstation: conn stays open.
    const Backup::RestoreResult result =
        Backup::restore({made.file, db.connectionString(), QDateTime(kToday, QTime(19, 0)), QString(), {}});
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("is open in Torvale")) &&
                 result.error.contains(QStringLiteral("Close the program")),
             qPrintable(result.error));
    QCOMPARE(contents(*conn), before);
    // After the refusal the database can still be written through the open connection.
    conn->exec(
        QStringLiteral("INSERT INTO collectors (colid, collectorname) VALUES ('ZZZ', 'still writable')"));
}

void TestBackup::restoreRefusesADatabaseThatHoldsTables()
{
    TORVALE_FRESH_DATABASE(db, true);
    if (isSqlite(backend))
        QSKIP("PostgreSQL restores into an empty database");
    auto conn = db.open();
    fillSmall(*conn);
    QTemporaryDir out;
    const Backup::Result made = Backup::make(requestFor(db, out.path()));
    QVERIFY2(made.ok, qPrintable(made.error));
    // Changed after the copy, so any partial restore would alter the contents.
    conn->exec(QStringLiteral("DELETE FROM notes"));
    const QStringList before = contents(*conn);
    // Restoring into the populated source database itself must be refused.
    const Backup::RestoreResult result =
        Backup::restore({made.file, db.connectionString(), QDateTime(kToday, QTime(19, 0)), QString(), {}});
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("table(s)")) &&
                 result.error.contains(QStringLiteral("empty database")),
             qPrintable(result.error));
    QCOMPARE(contents(*conn), before);
}

void TestBackup::passwordGoesThroughAPrivateFile()
{
    TORVALE_FRESH_DATABASE(db, true);
    if (isSqlite(backend))
        QSKIP("a PostgreSQL role's password");
    const QString schema = schemaOf(db.connectionString());
    // A role name unique to this process, dropped first in case a run with the same id left it.
    const QString role = QStringLiteral("bk_%1").arg(QCoreApplication::applicationPid());
    auto admin = db.open();
    admin->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    // The password holds a colon and a backslash, characters a PostgreSQL password file must
    // escape. A successful backup shows it arrived intact.
    admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'se:cr\\et'").arg(role));
    // Read-only grants on the schema, its tables and its sequences.
    admin->exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role));
    admin->exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, role));
    admin->exec(QStringLiteral("GRANT SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, role));
    const ConnectionString cs = ConnectionString::parse(db.connectionString());
    // This connection string carries no password.
    const QString asRole =
        QStringLiteral("PROVIDER=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4;Search Path=%5;")
            .arg(cs.host())
            .arg(cs.port())
            .arg(cs.database(), role, schema);
    QTemporaryDir out;
    Backup::Request r = requestFor(db, out.path());
    r.connectionString = asRole;
    // Stops the environment from supplying the password.
    qunsetenv("PGPASSWORD");
    const Backup::Result without = Backup::make(r);
    QVERIFY(!without.ok);
    QVERIFY2(without.error.contains(QStringLiteral("password")), qPrintable(without.error));
    // Temporary files with this prefix before the backup, to show afterwards that none is left
    // behind.
    const QStringList tempBefore = QDir::temp().entryList({QStringLiteral("torvale-pgpass-*")}, QDir::Files);
    r.password = QStringLiteral("se:cr\\et");
    const Backup::Result with = Backup::make(r);
    QVERIFY2(with.ok, qPrintable(with.error));
    QCOMPARE(QDir::temp().entryList({QStringLiteral("torvale-pgpass-*")}, QDir::Files), tempBefore);
    // Privileges are revoked first, because PostgreSQL will not drop a role that still holds them.
    admin->exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2").arg(schema, role));
    admin->exec(QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %1 FROM %2").arg(schema, role));
    admin->exec(QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM %2").arg(schema, role));
    admin->exec(QStringLiteral("DROP ROLE %1").arg(role));
}

// Runs without a GUI. The core application also supplies the process id used for unique names.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
