// What a connection does when its server or its tables change under it:
// kept statements after a schema change, a lost connection made again, a
// server that stops or stops answering, values that never show in messages,
// and bulk loads of values that need escaping.
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <memory>

using namespace torvale;

namespace {

// A PostgreSQL cluster of the test's own, which the test may stop, start
// and freeze without disturbing the server other tests share.
class PrivateServer
{
public:
    PrivateServer()
    {
        m_script = QDir::cleanPath(qEnvironmentVariable("TORVALE_TEST_DATA") +
                                   QStringLiteral("/../../scripts/pg-throwaway.sh"));
        QString out;
        if (!m_dir.isValid() || !run(QStringLiteral("start"), &out))
            return;
        m_connectionString = out.trimmed();
    }
    // Stops the cluster only when its start succeeded, that is, when a connection string was read.
    ~PrivateServer()
    {
        if (!m_connectionString.isEmpty())
            run(QStringLiteral("stop"), nullptr);
        // This runs after the stop command, so removing the directory is left to that command
        // instead of to the QTemporaryDir destructor.
        m_dir.setAutoRemove(false); // the script removes it
    }
    bool isValid() const { return !m_connectionString.isEmpty(); }
    QString error() const { return m_error; }
    // The extra text is appended as it is, with no separator, so callers pass a whole "Key=value;"
    // piece, as in "Statement Timeout=1;".
    QString connectionString(const QString &extra = QString()) const { return m_connectionString + extra; }
    // Both pass through run(); false means the script failed or did not finish in time, with the
    // reason in error().
    bool halt() { return run(QStringLiteral("halt"), nullptr); }
    bool resume() { return run(QStringLiteral("resume"), nullptr); }

private:
    // Runs bash with the script, the command and the directory. It fails if the process has not
    // finished within 120000 ms or exits nonzero, recording its standard error in m_error.
    // Standard output is read only on success and only when out is given.
    bool run(const QString &command, QString *out)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {m_script, command, m_dir.path()});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            m_error = QStringLiteral("pg-throwaway.sh %1 failed: %2")
                          .arg(command, QString::fromUtf8(p.readAllStandardError()));
            return false;
        }
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return true;
    }

    // The cluster's directory. If it could not be made, the constructor never runs the script, so
    // isValid() is false and error() stays empty.
    QTemporaryDir m_dir;
    QString m_script;
    // Empty until start succeeds. It is both the flag isValid() reads and the condition for the
    // destructor's stop.
    QString m_connectionString;
    QString m_error;
};

// Runs `action`, which must fail with `code`; returns the description.
template <typename F> QString failureOf(F action, int code)
{
    // Only DbError is caught; other exceptions reach the test. A DbError with another number is
    // not rethrown: its number and description come back after "wrong code". An action that does
    // not throw yields "no failure". Either way, the caller's text checks are what fail.
    try {
        action();
    } catch (const DbError &e) {
        if (e.number() != code)
            return QStringLiteral("wrong code %1: %2").arg(e.number()).arg(e.description());
        return e.description();
    }
    return QStringLiteral("no failure");
}

// The server process id of the connection's current session. It is used to end or freeze that
// session, and to see whether a later command ran on a new one.
qint64 backendPid(Connection &c)
{
    return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
}

} // namespace

// Each slot runs once per backend row added in initTestCase_data. The PostgreSQL-only slots skip
// other rows through REQUIRE_POSTGRES.
class TestConnectionFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    // Resetting stops the private cluster, if one was started, before the test object is
    // destroyed.
    void cleanupTestCase() { m_server.reset(); }

    void keptStatementsFollowSchemaChanges();
    void valuesNeverShowInMessages();
    void forgottenStatementsLeaveTheServer();
    void lostConnectionIsMadeAgain();
    void lostTransactionIsNotContinued();
    void serverStoppedAndStartedAgain();
    void serverThatStopsAnsweringIsGivenUp();
    void serverStatementTimeoutKeepsConnection();
    void copyEscapesValues_data();
    void copyEscapesValues();

private:
    // The private server, started for the first test that needs it.
    PrivateServer *server();
    // Shared by the two private-server slots so the cluster is started once. It stays null when no
    // slot asks for it.
    std::unique_ptr<PrivateServer> m_server;
};

// Made on first call. A failed start is kept as well, so later callers get isValid() false with
// the same error instead of a new attempt.
PrivateServer *TestConnectionFaults::server()
{
    if (!m_server)
        m_server = std::make_unique<PrivateServer>();
    return m_server.get();
}

// Declares a local backend from the global data row, which the slot's later lines use. It skips
// when the row is not postgresql, or when TestDatabase::available reports the database cannot be
// reached, giving its reason.
#define REQUIRE_POSTGRES()                                                                                   \
    QFETCH_GLOBAL(QString, backend);                                                                         \
    if (backend != QLatin1String("postgresql"))                                                              \
        QSKIP("a PostgreSQL connection only");                                                               \
    {                                                                                                        \
        QString why_;                                                                                        \
        if (!TestDatabase::available(backend, &why_))                                                        \
            QSKIP(qPrintable(why_));                                                                         \
    }

// The same text in all is run again and again so the connection can reuse what it kept. Each
// schema change must show in the next result: 2 columns, then 3 after the other connection adds
// extra, then 4 after this connection adds more.
void TestConnectionFaults::keptStatementsFollowSchemaChanges()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    auto other = db.open();
    c->exec(QStringLiteral("INSERT INTO collectors VALUES (?, ?)"),
            {QStringLiteral("AB"), QStringLiteral("Ann B")});
    const QString all = QStringLiteral("SELECT * FROM collectors WHERE colid = ?");
    QCOMPARE(c->query(all, {QStringLiteral("AB")}).columns.size(), 2);

    // Another connection adds a column: the kept statement shows it.
    other->exec(QStringLiteral("ALTER TABLE collectors ADD COLUMN extra INTEGER"));
    other->exec(QStringLiteral("UPDATE collectors SET extra = 7"));
    // The third column holds the 7 written by the other connection's UPDATE.
    QueryResult r = c->query(all, {QStringLiteral("AB")});
    QCOMPARE(r.columns.size(), 3);
    QCOMPARE(r.rows.at(0).at(2).toInt(), 7);

    // The same connection changes the table inside a transaction.
    {
        Transaction tx(*c);
        // Checked before the change inside the transaction, so the kept statement exists when the
        // ALTER runs.
        QCOMPARE(c->query(all, {QStringLiteral("AB")}).columns.size(), 3);
        c->exec(QStringLiteral("ALTER TABLE collectors ADD COLUMN more INTEGER"));
        r = c->query(all, {QStringLiteral("AB")});
        QCOMPARE(r.columns.size(), 4);
        tx.commit();
    }

    // A table dropped and made again with other columns.
    c->exec(QStringLiteral("CREATE TABLE scratch (a INTEGER, b INTEGER)"));
    c->exec(QStringLiteral("INSERT INTO scratch VALUES (1, 2)"));
    QCOMPARE(c->query(QStringLiteral("SELECT * FROM scratch")).columns.size(), 2);
    // The drop and re-create come from the other connection while the query text stays the same.
    // The result must show the new third column holding x.
    other->exec(QStringLiteral("DROP TABLE scratch"));
    other->exec(QStringLiteral("CREATE TABLE scratch (a INTEGER, b INTEGER, c VARCHAR(5))"));
    other->exec(QStringLiteral("INSERT INTO scratch VALUES (1, 2, 'x')"));
    r = c->query(QStringLiteral("SELECT * FROM scratch"));
    QCOMPARE(r.columns.size(), 3);
    QCOMPARE(r.rows.at(0).at(2).toString(), QStringLiteral("x"));
}

void TestConnectionFaults::valuesNeverShowInMessages()
{
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    c->exec(QStringLiteral("INSERT INTO collectors VALUES (?, ?)"),
            {QStringLiteral("Q7Z"), QStringLiteral("first")});
    // The second insert repeats the key Q7Z, so it must fail as a Constraint error. Its
    // description may contain neither bound value.
    const QString text = failureOf(
        [&] {
            c->exec(QStringLiteral("INSERT INTO collectors VALUES (?, ?)"),
                    {QStringLiteral("Q7Z"), QStringLiteral("Zebediah")});
        },
        DbError::Constraint);
    QVERIFY2(!text.contains(QLatin1String("Q7Z")) && !text.contains(QLatin1String("Zebediah")),
             qPrintable(text));
    // The database's own words name what refused the row.
    QVERIFY2(text.contains(QLatin1String("collectors")), qPrintable(text));

    // A typed value the server cannot take as its column's type is left out
    // of the message too (SQLite keeps such a value as it is).
    if (c->provider() != Provider::Postgres)
        return;
    // Each value is bound as text against a column of another type. PostgreSQL's conversion error
    // must name the type but not echo the value.
    const struct
    {
        const char *column;
        const char *value;
        const char *type;
    } conversions[] = {
        {"account", "Q9Zebra", "integer"}, {"start", "2026-13-45", "date"}, {"balance", "12.3.4", "numeric"}};
    for (const auto &conversion : conversions) {
        const QString message = failureOf(
            [&] {
                // The column name goes into the SQL text through arg(), and the bad value goes as
                // a bound parameter. Only the parameter must stay out of the message.
                c->query(QStringLiteral("SELECT count(*) FROM account WHERE %1 = ?")
                             .arg(QLatin1String(conversion.column)),
                         {QString::fromLatin1(conversion.value)});
            },
            DbError::General);
        QVERIFY2(!message.contains(QLatin1String(conversion.value)), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String(conversion.type)), qPrintable(message));
    }
}

void TestConnectionFaults::forgottenStatementsLeaveTheServer()
{
    REQUIRE_POSTGRES();
    TestDatabase db(backend);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    auto c = db.open();
    // Counts the statements prepared in this session, read from the server's own view.
    const QString kept = QStringLiteral("SELECT count(*) FROM pg_prepared_statements");
    // Every round prepares a parameterized query, then changes the schema with CREATE TABLE, then
    // runs execAfter. After eight rounds, a count that grew with each round would exceed the bound
    // of 3 checked below.
    for (int i = 0; i < 8; ++i) {
        c->query(QStringLiteral("SELECT count(*) FROM collectors WHERE colid = ?"), {QStringLiteral("AB")});
        // Numbered per round, so each CREATE is a new table on the same database.
        c->exec(QStringLiteral("CREATE TABLE scratch_%1 (a INTEGER)").arg(i));
        // SELECT 1 runs first, then the insert with i bound.
        c->execAfter({QStringLiteral("SELECT 1")}, QStringLiteral("INSERT INTO scratch_%1 VALUES (?)").arg(i),
                     {i});
    }
    // What the connection forgot at each schema change is let go on the
    // server too: only the statements since the last change stay.
    QVERIFY2(c->scalar(kept).toInt() <= 3, qPrintable(c->scalar(kept).toString()));
}

void TestConnectionFaults::lostConnectionIsMadeAgain()
{
    REQUIRE_POSTGRES();
    TestDatabase db(backend);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    auto c = db.open();
    auto admin = db.open();
    const QString insert = QStringLiteral("INSERT INTO collectors VALUES (?, ?)");
    c->exec(insert, {QStringLiteral("AB"), QStringLiteral("Ann B")});
    // The parameter makes the count go through a kept statement, which must still work after the
    // connection is made again.
    const QString count = QStringLiteral("SELECT count(*) FROM collectors WHERE colid <> ?");
    QCOMPARE(c->scalar(count, {QStringLiteral("-")}).toInt(), 1);

    // The admin connection ends c's session on the server side with c's own pid.
    admin->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {backendPid(*c)});
    const QString text = failureOf(
        [&] {
            c->exec(insert, {QStringLiteral("CD"), QStringLiteral("Carl D")});
        },
        DbError::ConnectionLost);
    // The server's own reason, not only the statement.
    QVERIFY2(text.contains(QLatin1String("terminating connection due to administrator command")),
             qPrintable(text));
    // The object stays open after the loss, so the same Connection is used for the next commands.
    QVERIFY(c->isOpen());

    // The next command connects again; the failed insert was not repeated,
    // and the kept statements are prepared anew on the new connection.
    QCOMPARE(c->scalar(count, {QStringLiteral("-")}).toInt(), 1);
    c->exec(insert, {QStringLiteral("CD"), QStringLiteral("Carl D")});
    QCOMPARE(c->scalar(count, {QStringLiteral("-")}).toInt(), 2);
    // The admin's count of 2 shows both rows are committed on the server, not only visible to c.
    QCOMPARE(admin->scalar(QStringLiteral("SELECT count(*) FROM collectors")).toInt(), 2);
}

void TestConnectionFaults::lostTransactionIsNotContinued()
{
    REQUIRE_POSTGRES();
    TestDatabase db(backend);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    auto c = db.open();
    auto admin = db.open();
    const QString insert = QStringLiteral("INSERT INTO collectors VALUES (?, ?)");
    // Read before the transaction starts, while the session is still alive.
    const qint64 pid = backendPid(*c);
    {
        Transaction tx(*c);
        c->exec(insert, {QStringLiteral("AB"), QStringLiteral("Ann B")});
        admin->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        failureOf(
            [&] {
                c->exec(insert, {QStringLiteral("CD"), QStringLiteral("Carl D")});
            },
            DbError::ConnectionLost);
        // What follows in the broken transaction would run outside of it: refused.
        const QString text = failureOf(
            [&] {
                c->exec(insert, {QStringLiteral("EF"), QStringLiteral("Eve F")});
            },
            DbError::ConnectionLost);
        QVERIFY2(text.contains(QLatin1String("during a transaction")), qPrintable(text));
        // Committing the broken transaction throws as well.
        QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
    }
    // After the block, depth is 0 and the AB row, inserted before the kill, is gone. An insert
    // outside any transaction then reaches the server, and the admin sees exactly 1 row.
    QCOMPARE(c->transactionDepth(), 0);
    QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM collectors")).toInt(), 0);
    c->exec(insert, {QStringLiteral("EF"), QStringLiteral("Eve F")});
    QCOMPARE(admin->scalar(QStringLiteral("SELECT count(*) FROM collectors")).toInt(), 1);
}

void TestConnectionFaults::serverStoppedAndStartedAgain()
{
    REQUIRE_POSTGRES();
    // Uses the private cluster because halting stops the whole server.
    PrivateServer *s = server();
    QVERIFY2(s->isValid(), qPrintable(s->error()));
    auto c = Connection::open(s->connectionString());
    c->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS seen (n INTEGER)"));
    // Empties the table a run of another row may have left on the same cluster.
    c->exec(QStringLiteral("DELETE FROM seen"));
    const QString insert = QStringLiteral("INSERT INTO seen VALUES (?)");
    c->exec(insert, {1});

    QVERIFY2(s->halt(), qPrintable(s->error()));
    QString text = failureOf([&] { c->exec(insert, {2}); }, DbError::ConnectionLost);
    // The first command after the halt reports the loss together with the server's own words.
    QVERIFY2(text.contains(QLatin1String("was lost: ")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("terminating connection")) ||
                 text.contains(QLatin1String("server closed")),
             qPrintable(text));
    // While the server is down every command says so, with the reason.
    text =
        failureOf([&] { c->scalar(QStringLiteral("SELECT count(*) FROM seen")); }, DbError::ConnectionLost);
    // The next command tries to connect again, and the message must also carry the refused
    // connection.
    QVERIFY2(text.contains(QLatin1String("cannot be made again")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("Connection refused"), Qt::CaseInsensitive), qPrintable(text));

    QVERIFY2(s->resume(), qPrintable(s->error()));
    // After resume, this insert connects again. Only 1 and 3 are stored, because the insert of 2
    // failed.
    c->exec(insert, {3});
    const QueryResult r = c->query(QStringLiteral("SELECT n FROM seen ORDER BY n"));
    QCOMPARE(r.rows.size(), size_t(2));
    QCOMPARE(r.rows.at(0).at(0).toInt(), 1);
    QCOMPARE(r.rows.at(1).at(0).toInt(), 3);
}

void TestConnectionFaults::serverThatStopsAnsweringIsGivenUp()
{
    REQUIRE_POSTGRES();
    PrivateServer *s = server();
    QVERIFY2(s->isValid(), qPrintable(s->error()));
    // With "Statement Timeout=1;", the expected wait below is at least 1000 ms.
    auto c = Connection::open(s->connectionString(QStringLiteral("Statement Timeout=1;")));
    const qint64 pid = backendPid(*c);
    QVERIFY(pid > 0);
    // SIGSTOP freezes the backend process, so its socket stays open but nothing answers. This
    // needs the cluster on the same host, and kill returns 0 on success.
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    const QString text =
        failureOf([&] { c->scalar(QStringLiteral("SELECT 1 + ?"), {1}); }, DbError::ConnectionLost);
    const qint64 waited = clock.elapsed();
    ::kill(pid_t(pid), SIGCONT);
    QVERIFY2(text.contains(QLatin1String("did not answer within")), qPrintable(text));
    // Given up a little after the timeout, not hanging on.
    QVERIFY2(waited >= 1000 && waited < 15000, qPrintable(QString::number(waited)));
    // The next command works on a new connection.
    QCOMPARE(c->scalar(QStringLiteral("SELECT 1 + ?"), {1}).toInt(), 2);
    // A different pid proves the command ran on a new session.
    QVERIFY(backendPid(*c) != pid);
}

void TestConnectionFaults::serverStatementTimeoutKeepsConnection()
{
    REQUIRE_POSTGRES();
    TestDatabase db(backend);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    auto c = Connection::open(db.connectionString() + QStringLiteral("Statement Timeout=1;"));
    const qint64 pid = backendPid(*c);
    // Here the server itself answers, cancelling pg_sleep(5) after the one-second limit. The error
    // is General and the session, checked by pid, is kept.
    const QString text = failureOf([&] { c->exec(QStringLiteral("SELECT pg_sleep(5)")); }, DbError::General);
    QVERIFY2(text.contains(QLatin1String("statement timeout")), qPrintable(text));
    QCOMPARE(backendPid(*c), pid);
    // A value that is not a number is refused when the connection is opened.
    QVERIFY_THROWS_EXCEPTION(
        DbError, Connection::open(db.connectionString() + QStringLiteral("Statement Timeout=soon;")));
}

void TestConnectionFaults::copyEscapesValues_data()
{
    // Each row places one value in the Note column of a bulk load. The rows cover tabs, line
    // breaks, backslashes, the \N mark, null, empty text and characters outside ASCII.
    QTest::addColumn<QVariant>("value");
    QTest::newRow("tab") << QVariant(QStringLiteral("a\tb"));
    QTest::newRow("line breaks") << QVariant(QStringLiteral("one\ntwo\r\nthree\r"));
    QTest::newRow("backslashes") << QVariant(QStringLiteral("C:\\temp\\new \\N \\\\"));
    QTest::newRow("null") << QVariant();
    // Empty text must come back empty and not null; the isNull comparison below tells the two
    // apart.
    QTest::newRow("empty text") << QVariant(QString(""));
    QTest::newRow("the null mark as text") << QVariant(QStringLiteral("\\N"));
    QTest::newRow("non-ascii") << QVariant(QStringLiteral("Été Cargo € 東京 😀"));
    QTest::newRow("quotes and separators") << QVariant(QStringLiteral("O'Neil; \"x\", |y|"));
}

void TestConnectionFaults::copyEscapesValues()
{
    QFETCH(QVariant, value);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // canCopy() decides per backend; backends without bulk load are skipped.
    if (!c->canCopy())
        QSKIP("no bulk load on this database");
    const QDateTime noted(QDate(2026, 12, 15), QTime(9, 30));
    // The values are one flat list filled row by row, four per row, matching the four column
    // names. The second row leaves Code and Date null.
    c->copyRows(
        QStringLiteral("Notes"),
        {QStringLiteral("Account"), QStringLiteral("Note"), QStringLiteral("Code"), QStringLiteral("Date")},
        {1207, value, QStringLiteral("CB"), noted, 1208, QStringLiteral("after"), QVariant(), QVariant()});
    const QueryResult r =
        c->query(QStringLiteral("SELECT account, note, code, %1 FROM notes ORDER BY account")
                     .arg(c->dialect().ident("Date")));
    QCOMPARE(r.rows.size(), size_t(2));
    QCOMPARE(r.rows.at(0).at(0).toInt(), 1207);
    // Comparing both isNull and toString separates a null from empty text, which toString alone
    // would equate.
    QCOMPARE(r.rows.at(0).at(1).isNull(), value.isNull());
    QCOMPARE(r.rows.at(0).at(1).toString(), value.toString());
    QCOMPARE(r.rows.at(0).at(2).toString(), QStringLiteral("CB"));
    QCOMPARE(r.rows.at(0).at(3).toDateTime(), noted);
    // The row after it starts where it should.
    QCOMPARE(r.rows.at(1).at(0).toInt(), 1208);
    QCOMPARE(r.rows.at(1).at(1).toString(), QStringLiteral("after"));
    // A null Code in the second row shows its values were not shifted by the escaping in the first
    // row.
    QVERIFY(r.rows.at(1).at(2).isNull());
}

QTEST_GUILESS_MAIN(TestConnectionFaults)
#include "tst_connectionfaults.moc"
