// The audit trail's triggers: one entry per change with its user, old and
// new values; the trail refuses to be changed by anyone; changes made with
// other clients are written; bulk work writes one entry.
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/db/SchemaAudit.h"
#include "support/TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace torvale;

namespace {

// One AuditLog entry as trail() reads it back; the fields follow the column order of trail's
// SELECT.
struct Row
{
    QString who;
    QString workstation;
    QString table;
    QString key;
    // The account is a QVariant because entries for tables without an account number (Collectors,
    // GreenBook, APAYTARVIN in these tests) store null.
    QVariant account;
    QString action;
    // The parsed Changes text is a JSON array of [column, old, new] triples, which changeOf and
    // changedColumns read.
    QJsonArray changes;
};

// Reads every entry in RecId order, so the last element of the result is the newest entry. The
// Changes text is parsed from UTF-8 JSON; text that is not a JSON array yields an empty array.
QVector<Row> trail(Connection &c)
{
    QVector<Row> rows;
    for (const QVariantList &v :
         c.query(QStringLiteral(
                     "SELECT ChangedBy, Workstation, TableName, RowKey, Account, Action, Changes FROM "
                     "AuditLog ORDER BY RecId"))
             .rows)
        rows.append({v.at(0).toString(), v.at(1).toString(), v.at(2).toString(), v.at(3).toString(), v.at(4),
                     v.at(5).toString(), QJsonDocument::fromJson(v.at(6).toString().toUtf8()).array()});
    return rows;
}

// Counts entries without parsing them, for before-and-after comparisons.
int trailSize(Connection &c)
{
    return c.scalar(QStringLiteral("SELECT count(*) FROM AuditLog")).toInt();
}

// The changed column's [old, new] as texts ("" for null); numbers as numbers print.
QStringList changeOf(const Row &row, const QString &column)
{
    // Column names are matched without regard to case, so a row that asks for "CITY" finds the
    // triple stored as "city".
    for (const QJsonValue &item : row.changes) {
        const QJsonArray c = item.toArray();
        if (c.at(0).toString().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        // Numbers are printed with QString::number, so 100 gives "100" and 120.5 gives "120.5".
        // Any other JSON value goes through toString, which returns "" for null.
        auto text = [](const QJsonValue &v) {
            if (v.isDouble())
                return QString::number(v.toDouble());
            return v.toString();
        };
        return {text(c.at(1)), text(c.at(2))};
    }
    // An absent column gives an empty list, which never equals the two-element list the tests
    // expect.
    return {};
}

// Lower-cases the names in trail order, so tests can compare them with an exact expected list of
// written columns.
QStringList changedColumns(const Row &row)
{
    QStringList names;
    for (const QJsonValue &item : row.changes)
        names << item.toArray().at(0).toString().toLower();
    return names;
}

// On SQLite the entry's user is the name set with setProgramUser in initTestCase; on the server it
// is the login of the session.
QString expectedUser(Connection &c)
{
    return c.dialect().isSqlite() ? QStringLiteral("Test Tina")
                                  : c.scalar(QStringLiteral("SELECT session_user")).toString();
}

// The parts of TORVALE_TEST_PG that psql and a second login need.
QString pgPart(const QString &key)
{
    // Matches the key at the start of the string or after a ';', allowing spaces around '=', and
    // captures the text up to the next ';'. The match ignores case, and a missing key yields an
    // empty string.
    const QRegularExpression re(QStringLiteral("(?:^|;)\\s*%1\\s*=\\s*([^;]*)").arg(key),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(qEnvironmentVariable("TORVALE_TEST_PG")).captured(1).trimmed();
}

// The Search Path value names the schema that holds the test's tables; LoginRole uses it for its
// grants and for psql's search_path.
QString searchPathOf(const QString &connectionString)
{
    const QRegularExpression re(QStringLiteral("Search Path\\s*=\\s*([^;]*)"),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(connectionString).captured(1).trimmed();
}

// A login role of this test run, with a password, dropped at the end.
class LoginRole
{
public:
    // The random numeric suffix, below 100000000, keeps one run's role apart from others. The role
    // gets usage on the schema and every privilege on the tables the schema holds at grant time.
    LoginRole(Connection &admin, const QString &schema) : m_admin(admin)
    {
        name = QStringLiteral("audit_t%1").arg(QRandomGenerator::global()->generate() % 100000000);
        password = QStringLiteral("pw-%1").arg(QRandomGenerator::global()->generate());
        m_admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(name, password));
        m_admin.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, name));
        m_admin.exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, name));
        m_schema = schema;
    }
    // PostgreSQL refuses to drop a role that still holds privileges, so the grants are revoked
    // first. Errors are logged, not thrown, because an exception leaving a destructor would
    // terminate the test program.
    ~LoginRole()
    {
        try {
            m_admin.exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2").arg(m_schema, name));
            m_admin.exec(QStringLiteral("REVOKE USAGE ON SCHEMA %1 FROM %2").arg(m_schema, name));
            m_admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
        } catch (const DbError &e) {
            qWarning("Dropping the test role %s: %s", qPrintable(name), qPrintable(e.description()));
        }
    }
    // Runs psql as the role with its password in the environment; the output and errors.
    QString psql(const QString &sql, bool *ok) const
    {
        // psql runs as a separate process so that the change arrives through a login and client
        // other than the test's own connection.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the password in PGPASSWORD, psql never prompts, and the password stays off the
        // command line.
        env.insert(QStringLiteral("PGPASSWORD"), password);
        // The search_path option makes unqualified names such as auditlog and account resolve to
        // the test's schema.
        env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=%1").arg(m_schema));
        p.setProcessEnvironment(env);
        // -X skips any user startup file, and ON_ERROR_STOP=1 turns a failed statement into a
        // non-zero exit code, which ok then reports.
        p.start(QStandardPaths::findExecutable(QStringLiteral("psql")),
                {QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                 QStringLiteral("-h"), pgPart(QStringLiteral("Host")), QStringLiteral("-p"),
                 pgPart(QStringLiteral("Port")), QStringLiteral("-U"), name, QStringLiteral("-d"),
                 pgPart(QStringLiteral("Database")), QStringLiteral("-c"), sql});
        // Waits at most 30 seconds for psql to finish.
        p.waitForFinished(30000);
        *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        // Standard output and error are joined so that callers can search either one for the
        // refusal text.
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

    // The name is public because tests compare the entry's user against it; the password is public
    // so tests can check it never reaches the trail.
    QString name;
    QString password;

private:
    // This is a reference to the caller's connection, which must outlive the role so that the
    // destructor can revoke and drop through it.
    Connection &m_admin;
    QString m_schema;
};

} // namespace

// Checks the triggers that write AuditLog. Changes made through the program, through psql and
// through sqlite3 must each produce one entry. The trail must refuse updates, deletes and
// truncates. A load scope or a batch-close scope must replace row entries with a single summary
// entry.
class TestSchemaAudit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    // This name is what SQLite entries carry as their user, so expectedUser and the sqlite3 test
    // compare against it.
    void initTestCase() { SchemaAudit::setProgramUser(QStringLiteral("Test Tina")); }
    void oneEntryPerChange_data();
    void oneEntryPerChange();
    void initInstallsTheTrailOnce();
    void theTrailRefusesChanges();
    void theTrailRefusesEveryRolePg();
    void changeOutsideTheProgramPg();
    void changeOutsideTheProgramSqlite();
    void loadScopeWritesNoRowEntries();
    void batchCloseWritesOneEntry();
    void eventsCannotPoseAsChanges();
};

// Each row gives setup statements, one change, and the entry that change must produce. The entry
// is described by its table spelling, its action, one column with old and new text, every written
// column for updates (an empty list skips that check), and the account, which is invalid when none
// is expected.
void TestSchemaAudit::oneEntryPerChange_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<QStringList>("columns"); // every column written (for updates); empty: not checked
    QTest::addColumn<QVariant>("account");

    // The same insert serves as the change in the first row and as the setup in the next two.
    const QString account =
        QStringLiteral("INSERT INTO account (account, company, city) VALUES (7, 'Acme', 'Reno')");
    // An insert's entry lists only the three columns given values, not every column of Account;
    // its old values are "".
    QTest::newRow("account inserted") << QStringList{} << account << "Account"
                                      << "insert"
                                      << "Company"
                                      << ""
                                      << "Acme" << QStringList{"account", "company", "city"} << QVariant(7);
    QTest::newRow("account company changed")
        << QStringList{account} << "UPDATE account SET company = 'Acme Inc' WHERE account = 7"
        << "Account"
        << "update"
        << "Company"
        << "Acme"
        << "Acme Inc" << QStringList{"company"} << QVariant(7);
    // company is set to the value it already has, yet only city is listed, so unchanged columns
    // are left out of an update entry. Setting city to null gives a new value of "".
    QTest::newRow("account address emptied")
        << QStringList{account} << "UPDATE account SET city = NULL, company = 'Acme' WHERE account = 7"
        << "Account"
        << "update"
        << "CITY"
        << "Reno"
        << "" << QStringList{"city"} << QVariant(7);
    QTest::newRow("note removed")
        << QStringList{"INSERT INTO notes (account, note, code) VALUES (7, 'Called', 'CL')"}
        << "DELETE FROM notes WHERE account = 7"
        << "Notes"
        << "delete"
        << "Note"
        << "Called"
        << "" << QStringList{} << QVariant(7);
    QTest::newRow("recall moved")
        << QStringList{"INSERT INTO recall (account, collector, status) VALUES (7, 'TRV', 'O')"}
        << "UPDATE recall SET collector = 'ABC' WHERE account = 7"
        << "Recall"
        << "update"
        << "Collector"
        << "TRV"
        << "ABC" << QStringList{"collector"} << QVariant(7);
    QTest::newRow("contact added") << QStringList{}
                                   << "INSERT INTO contacts (account, contactname) VALUES (7, 'Pat Lee')"
                                   << "Contacts"
                                   << "insert"
                                   << "ContactName"
                                   << ""
                                   << "Pat Lee" << QStringList{} << QVariant(7);
    // Collectors has no account column, so the entry's account is expected to be null.
    QTest::newRow("collector renamed")
        << QStringList{"INSERT INTO collectors (colid, collectorname) VALUES ('ABC', 'Ann')"}
        << "UPDATE collectors SET collectorname = 'Anne' WHERE colid = 'ABC'"
        << "Collectors"
        << "update"
        << "CollectorName"
        << "Ann"
        << "Anne" << QStringList{"collectorname"} << QVariant();
    // The amounts go in as numbers and come back through changeOf as "100" and "120.5".
    QTest::newRow("check amount changed")
        << QStringList{"INSERT INTO greenbook (checkno, checkamount) VALUES ('1001', 100)"}
        << "UPDATE greenbook SET checkamount = 120.5 WHERE checkno = '1001'"
        << "GreenBook"
        << "update"
        << "CheckAmount"
        << "100"
        << "120.5" << QStringList{"checkamount"} << QVariant();
    // Even though account '7' is given, the expected account is null for APAYTARVIN entries.
    QTest::newRow("payment posted")
        << QStringList{} << "INSERT INTO apaytarvin (account, airbill, payment) VALUES ('7', '12345678', 80)"
        << "APAYTARVIN"
        << "insert"
        << "Payment"
        << ""
        << "80" << QStringList{} << QVariant();
    // A delete's new values are "", the mirror image of an insert's old values.
    QTest::newRow("payment removed")
        << QStringList{"INSERT INTO apaytarvin (account, airbill, payment) VALUES ('7', '12345678', 80)"}
        << "DELETE FROM apaytarvin WHERE airbill = '12345678'"
        << "APAYTARVIN"
        << "delete"
        << "AirBill"
        << "12345678"
        << "" << QStringList{} << QVariant();
}

// Runs the setup, counts the entries, makes the change (which must affect exactly one row) and
// checks the single new entry. For updates, it then repeats the change to show that a write which
// changes no value adds no entry.
void TestSchemaAudit::oneEntryPerChange()
{
    TORVALE_FRESH_DATABASE(db, true);
    QFETCH(QStringList, setup);
    QFETCH(QString, change);
    QFETCH(QString, table);
    QFETCH(QString, action);
    QFETCH(QString, column);
    QFETCH(QString, oldValue);
    QFETCH(QString, newValue);
    QFETCH(QStringList, columns);
    QFETCH(QVariant, account);
    const auto c = db.open();
    for (const QString &sql : setup)
        c->exec(sql);
    // The setup statements write entries of their own, so the count is taken after them.
    const int before = trailSize(*c);
    QCOMPARE(c->exec(change), 1);
    const QVector<Row> rows = trail(*c);
    QCOMPARE(rows.size(), before + 1);
    const Row &row = rows.last();
    QCOMPARE(row.table, table);
    QCOMPARE(row.action, action);
    QCOMPARE(row.who, expectedUser(*c));
    QVERIFY(!row.workstation.isEmpty());
    QCOMPARE(changeOf(row, column), (QStringList{oldValue, newValue}));
    if (!columns.isEmpty())
        QCOMPARE(changedColumns(row), columns);
    // Both accounts are compared as 64-bit integers, so a backend that returns the number in
    // another integer or text type still matches; null on both sides compares equal.
    QCOMPARE(row.account.isNull() ? QVariant() : QVariant(row.account.toLongLong()),
             account.isValid() ? QVariant(account.toLongLong()) : QVariant());
    // Every entry must carry a row key, even for tables whose account is null.
    QVERIFY(!row.key.isEmpty());

    // Writing the same values again changes nothing and writes nothing.
    if (action == QLatin1String("update")) {
        // The second run writes the values that are already there, so the trail must not grow.
        c->exec(change);
        QCOMPARE(trailSize(*c), before + 1);
    }
}

// Checks that a fresh database has no missing audit parts and that init leaves it alone. One
// dropped trigger must then be reported as missing, restored by init, and afterwards must still
// write exactly one entry per change.
void TestSchemaAudit::initInstallsTheTrailOnce()
{
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    QVERIFY(SchemaAudit::missingParts(*c).isEmpty());
    QStringList added;
    QCOMPARE(Schema::init(*c, &added), Schema::InitOutcome::AlreadyCurrent);
    // A trigger dropped by hand is noticed and made again.
    c->exec(c->dialect().isSqlite() ? QStringLiteral("DROP TRIGGER audit_notes_update")
                                    : QStringLiteral("DROP TRIGGER audit_notes_row ON notes"));
    // Exactly one missing part is reported, so dropping this trigger removes nothing else.
    QCOMPARE(SchemaAudit::missingParts(*c).size(), 1);
    QCOMPARE(Schema::init(*c, &added), Schema::InitOutcome::Repaired);
    QVERIFY2(added.join(QLatin1Char(' ')).contains(QLatin1String("audit_notes")),
             qPrintable(added.join(", ")));
    QVERIFY(SchemaAudit::missingParts(*c).isEmpty());
    c->exec(QStringLiteral("INSERT INTO notes (account, note) VALUES (1, 'a')"));
    c->exec(QStringLiteral("UPDATE notes SET note = 'b'"));
    // An insert and an update give two entries; a trigger installed twice would give more.
    QCOMPARE(trailSize(*c), 2);
}

void TestSchemaAudit::theTrailRefusesChanges()
{
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (1, 'Acme')"));
    // The one entry comes from the insert.
    QCOMPARE(trailSize(*c), 1);
    QStringList statements{QStringLiteral("UPDATE AuditLog SET ChangedBy = 'nobody'"),
                           QStringLiteral("DELETE FROM AuditLog")};
    // SQLite has no TRUNCATE statement, so that statement is tested only on the server.
    if (!c->dialect().isSqlite())
        statements << QStringLiteral("TRUNCATE AuditLog");
    // Each statement must fail with the trail's own refusal text, not just any database error.
    for (const QString &sql : statements) {
        try {
            c->exec(sql);
            QFAIL(qPrintable(QStringLiteral("The trail took: ") + sql));
        } catch (const DbError &e) {
            QVERIFY2(e.description().contains(QLatin1String("never changed or removed")),
                     qPrintable(e.description()));
        }
    }
    // The original entry is still there with its original user, so none of the refused statements
    // took effect.
    const QVector<Row> rows = trail(*c);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().who, expectedUser(*c));
}

// Runs only on PostgreSQL with psql installed. A role with every privilege on the schema's tables
// must still be refused, so the refusal cannot come from missing grants.
void TestSchemaAudit::theTrailRefusesEveryRolePg()
{
    TORVALE_FRESH_DATABASE(db, true);
    if (backend != QLatin1String("postgresql"))
        QSKIP("The server's roles are PostgreSQL's.");
    if (QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty())
        QSKIP("psql is not installed.");
    const auto c = db.open();
    c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (1, 'Acme')"));
    const LoginRole role(*c, searchPathOf(db.connectionString()));
    // Every right on the table, as an owner would have: the trail still refuses.
    for (const QString &sql : {QStringLiteral("UPDATE auditlog SET changedby = 'x'"),
                               QStringLiteral("DELETE FROM auditlog"), QStringLiteral("TRUNCATE auditlog")}) {
        bool ok = false;
        const QString out = role.psql(sql, &ok);
        // The statement must fail, and the output must contain the trail's own refusal text.
        QVERIFY2(!ok, qPrintable(sql + QStringLiteral(": ") + out));
        QVERIFY2(out.contains(QLatin1String("never changed or removed")), qPrintable(out));
    }
    // The single entry written before the role existed is still the only one.
    QCOMPARE(trailSize(*c), 1);
}

// Changes a row through psql as a separate login role, then checks the entry. Its user must be
// that role, its workstation must hold the client address and application name, and the password
// must not appear anywhere in it.
void TestSchemaAudit::changeOutsideTheProgramPg()
{
    TORVALE_FRESH_DATABASE(db, true);
    if (backend != QLatin1String("postgresql"))
        QSKIP("The server's roles are PostgreSQL's.");
    if (QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty())
        QSKIP("psql is not installed.");
    const auto c = db.open();
    c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (1, 'Acme')"));
    const LoginRole role(*c, searchPathOf(db.connectionString()));
    bool ok = false;
    const QString out =
        role.psql(QStringLiteral("UPDATE account SET company = 'Acme by psql' WHERE account = 1"), &ok);
    // The change itself must succeed; only the trail is protected, not the audited tables.
    QVERIFY2(ok, qPrintable(out));
    const QVector<Row> rows = trail(*c);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last().who, role.name);
    QCOMPARE(rows.last().action, QStringLiteral("update"));
    QCOMPARE(changeOf(rows.last(), QStringLiteral("company")), (QStringList{"Acme", "Acme by psql"}));
    // The workstation: the client's address and its application name.
    QVERIFY2(rows.last().workstation.contains(QLatin1String("127.0.0.1")),
             qPrintable(rows.last().workstation));
    QVERIFY2(rows.last().workstation.contains(QLatin1String("psql")), qPrintable(rows.last().workstation));
    // The password is nowhere in the trail.
    QVERIFY(!rows.last().workstation.contains(role.password));
}

// Runs only on SQLite with the sqlite3 tool installed. A write made by that tool must still be
// recorded, under a fixed marker in place of a program user, and the tool must not be able to
// delete entries.
void TestSchemaAudit::changeOutsideTheProgramSqlite()
{
    TORVALE_FRESH_DATABASE(db, true);
    if (backend != QLatin1String("sqlite"))
        QSKIP("The command-line tool is SQLite's.");
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        QSKIP("sqlite3 is not installed.");
    const auto c = db.open();
    c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (1, 'Acme')"));
    const QString file =
        c->scalar(QStringLiteral("SELECT file FROM pragma_database_list WHERE name = 'main'")).toString();
    // The test connection is closed so that sqlite3 is the only client writing to the file.
    c->close();
    // The other program knows nothing of Torvale's session values: its write works and is written.
    QProcess p;
    // sqlite3 takes the file and the statement as arguments, runs the statement, then exits.
    p.start(sqlite3,
            {file, QStringLiteral("UPDATE account SET company = 'Acme by hand' WHERE account = 1;")});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const auto again = db.open();
    const QVector<Row> rows = trail(*again);
    QCOMPARE(rows.size(), 2);
    // The first entry was written through the program, with the user set in initTestCase; the last
    // comes from sqlite3.
    QCOMPARE(rows.first().who, QStringLiteral("Test Tina"));
    QCOMPARE(rows.last().who, QStringLiteral("(outside Torvale)"));
    QCOMPARE(changeOf(rows.last(), QStringLiteral("company")), (QStringList{"Acme", "Acme by hand"}));
    // And it cannot remove the entries either.
    p.start(sqlite3, {file, QStringLiteral("DELETE FROM auditlog;")});
    QVERIFY(p.waitForFinished(30000));
    // The delete must end with a non-zero exit code, and the count stays at 2.
    QVERIFY(p.exitCode() != 0);
    QCOMPARE(trailSize(*again), 2);
}

// Inside a transaction and a LoadScope, three inserts write no row entries; recordLoad writes one
// "load" entry keyed by the file name with Rows 3. After the scope ends, an update is recorded
// again. The scope is declared after the transaction, so it is destroyed first.
void TestSchemaAudit::loadScopeWritesNoRowEntries()
{
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    {
        Transaction tx(*c);
        const SchemaAudit::LoadScope quiet(*c, QStringLiteral("accounts.csv"));
        for (int i = 1; i <= 3; ++i)
            c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (?, 'Loaded')"), {i});
        SchemaAudit::recordLoad(*c, QStringLiteral("Account"), QStringLiteral("accounts.csv"), 3,
                                QStringLiteral("ab12"));
        // The commit comes before the closing brace, so the transaction ends committed rather than
        // undone.
        tx.commit();
    }
    // After the scope, changes are written again.
    c->exec(QStringLiteral("UPDATE account SET company = 'Changed' WHERE account = 2"));
    const QVector<Row> rows = trail(*c);
    // Two entries, the load and the update, and none for the three inserts.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).action, QStringLiteral("load"));
    QCOMPARE(rows.at(0).key, QStringLiteral("accounts.csv"));
    QCOMPARE(rows.at(0).who, expectedUser(*c));
    // Rows reads as "" to "3", with the count as the new value.
    QCOMPARE(changeOf(rows.at(0), QStringLiteral("Rows")), (QStringList{"", "3"}));
    QCOMPARE(rows.at(1).action, QStringLiteral("update"));
}

// Four payments of 10.25 are deleted inside a BatchCloseScope. This must write one "close" entry
// keyed by the batch name, with Rows 4 and a Total of 41.0. A delete outside a scope must be
// recorded row by row.
void TestSchemaAudit::batchCloseWritesOneEntry()
{
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    for (int i = 0; i < 4; ++i)
        c->exec(QStringLiteral("INSERT INTO apaytarvin (account, airbill, payment) VALUES ('7', ?, ?)"),
                {QStringLiteral("1000000%1").arg(i), QStringLiteral("10.25")});
    // Counting after the inserts isolates the entries the close itself writes.
    const int before = trailSize(*c);
    {
        Transaction tx(*c);
        const SchemaAudit::BatchCloseScope close(*c, QStringLiteral("Batch_2026_01_05"));
        // The delete returns 4, so all four rows were removed under the scope.
        QCOMPARE(c->exec(QStringLiteral("DELETE FROM apaytarvin")), 4);
        tx.commit();
    }
    const QVector<Row> rows = trail(*c);
    QCOMPARE(rows.size(), before + 1);
    QCOMPARE(rows.last().action, QStringLiteral("close"));
    QCOMPARE(rows.last().table, QStringLiteral("APAYTARVIN"));
    QCOMPARE(rows.last().key, QStringLiteral("Batch_2026_01_05"));
    QCOMPARE(changeOf(rows.last(), QStringLiteral("Rows")), (QStringList{"", "4"}));
    // The total is 4 × 10.25 = 41.0.
    QCOMPARE(changeOf(rows.last(), QStringLiteral("Total")).value(1).toDouble(), 41.0);
    // A delete outside a close is written row by row.
    c->exec(QStringLiteral("INSERT INTO apaytarvin (account, airbill, payment) VALUES ('7', '2', 1)"));
    c->exec(QStringLiteral("DELETE FROM apaytarvin"));
    // The last entry's action is "delete", so recording row by row resumes once the scope has
    // ended.
    QCOMPARE(trail(*c).last().action, QStringLiteral("delete"));
}

// recordEvent must refuse the actions "update", "delete" and "close", and on the server the
// database function must refuse "update" when called directly. Since nothing may be written, the
// trail must stay empty.
void TestSchemaAudit::eventsCannotPoseAsChanges()
{
    TORVALE_FRESH_DATABASE(db, true);
    const auto c = db.open();
    for (const char *action : {"update", "delete", "close"}) {
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 SchemaAudit::recordEvent(*c, QStringLiteral("Account"), QStringLiteral("1"),
                                                          QString::fromLatin1(action), QStringLiteral("[]")));
    }
    if (!c->dialect().isSqlite()) {
        // Nor through the server's function directly.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 c->scalar(QStringLiteral("SELECT torvale_audit_event('Account', '1', "
                                                          "'update', '[]')")));
    }
    // Zero entries confirms that each refused call wrote nothing before failing.
    QCOMPARE(trailSize(*c), 0);
}

// The moc output for the Q_OBJECT class in this file is included after the main function.
QTEST_GUILESS_MAIN(TestSchemaAudit)
#include "tst_schemaaudit.moc"
