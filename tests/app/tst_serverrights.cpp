// What each job may do on a shared PostgreSQL server, run through the
// program's own stores as a login role of that job signed on with its
// password: the server refuses the rest, nothing is written, the refusal
// names the work, and the connection goes on. Skipped without a test server.

#include "accounts/AccountMaintenanceRules.h"
#include "aging/AgingStore.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/db/Roles.h"
#include "core/db/Schema.h"
#include "core/db/SchemaRights.h"
#include "payments/PaymentFixture.h"
#include "payments/PaymentStore.h"
#include "payments/RemitStore.h"
#include "support/TestDatabase.h"
#include "ui/CommandRights.h"

#include <QAction>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

using namespace torvale;

namespace {

// The owner's connection string comes from the environment. When it is empty, initTestCase skips
// the whole test.
QString pgBase()
{
    return qEnvironmentVariable("TORVALE_TEST_PG");
}

// The connection string of `base` signed on as `role`.
QString asRole(const QString &base, const QString &role)
{
    // Every "User ID=" pair is removed, in any case and with its trailing semicolon. The string
    // then ends in ';' before the new user is added. For example, "Host=h;User
    // ID=owner;Database=d" becomes "Host=h;Database=d;User ID=rt1_2_collector;". No password is
    // added, because initTestCase puts it in PGPASSWORD.
    QString cs = base;
    cs.replace(
        QRegularExpression(QStringLiteral("User ID=[^;]*;?"), QRegularExpression::CaseInsensitiveOption),
        QString());
    if (!cs.endsWith(QLatin1Char(';')))
        cs += QLatin1Char(';');
    return cs + QStringLiteral("User ID=%1;").arg(role);
}

// A fixed day keeps the aging and the recall independent of the day the test runs.
const QDate today(2026, 12, 1);
// closeBatch makes a table of this name, so its existence shows whether a close happened.
const char archiveName[] = "batch_rights_test";

// One piece of work through the stores, and how to see from the owner's
// side whether it was written.
struct Work
{
    // When this is empty, the refusal comes from RecordSet, and its expected message is
    // permissionDeniedMessage of the empty string.
    QString work; // what a refusal names; empty for the record set's own refusal
    // The work is run on the job's connection. Its only way to report a refusal is by throwing
    // DbError.
    std::function<void(Connection &)> run;
    // The check runs on an owner connection, which can read everything, both before the work and
    // after it.
    std::function<bool(Connection &)> written;
};

// The column name is spliced into the SQL, so only literal names from this file reach it. The
// delete check reads an invalid value as the row being gone.
QVariant account10(Connection &c, const char *column)
{
    return c.scalar(QStringLiteral("SELECT %1 FROM Account WHERE Account = 10").arg(QLatin1String(column)));
}

void changeAccount10(Connection &c, const char *column, const QString &value)
{
    // The no-op deleter lets RecordSet hold shared ownership without ever freeing a connection the
    // caller owns.
    auto shared = std::shared_ptr<Connection>(&c, [](Connection *) {});
    RecordSet rs;
    // Opening with the table name "Account" and an optimistic lock makes the set writable. The
    // update then goes out as the job's own UPDATE.
    rs.open(shared, QStringLiteral("SELECT * FROM Account WHERE Account = ?"), {10}, LockType::Optimistic,
            QStringLiteral("Account"));
    rs.setValue(QString::fromLatin1(column), value);
    rs.update();
}

void addRow(Connection &c, const char *table, const QVariantMap &values)
{
    // This is the same borrowed-connection wrapper as changeAccount10.
    auto shared = std::shared_ptr<Connection>(&c, [](Connection *) {});
    RecordSet rs;
    // The set is opened on account 10's rows of the table, and addNew appends one row, which
    // update() inserts.
    rs.open(shared, QStringLiteral("SELECT * FROM %1 WHERE Account = ?").arg(QLatin1String(table)), {10},
            LockType::Optimistic, QString::fromLatin1(table));
    rs.addNew();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        rs.setValue(it.key(), it.value());
    rs.update();
}

PaymentStore::WorkRow paymentRow()
{
    PaymentStore::WorkRow row;
    row.account = QStringLiteral("20");
    row.invoice = QStringLiteral("123");
    row.airline = QStringLiteral("006");
    row.origin = QStringLiteral("IAH");
    row.destination = QStringLiteral("MIA");
    row.airBill = QStringLiteral("44444444");
    // 25000 cents is 250.00.
    row.payment = Money::fromCents(25000);
    row.company = QStringLiteral(" Far  Away Freight");
    row.page = 1;
    return row;
}

const QHash<QString, Work> &works()
{
    static const QHash<QString, Work> all{
        {QStringLiteral("post a payment"),
         {QStringLiteral("posting payments"),
          [](Connection &c) { PaymentStore::postPayment(c, paymentRow()); },
          [](Connection &c) {
              // The setup's batch row uses air bill 33333333, so it does not count here. Only a
              // row this work posted does.
              return c.scalar(QStringLiteral("SELECT count(*) FROM APAYTARVIN WHERE AirBill = '44444444'"))
                         .toInt() == 1;
          }}},
        {QStringLiteral("close the batch"),
         {QStringLiteral("closing the batch"),
          [](Connection &c) {
              // The transmission records are passed as the printed copy. A refused close throws
              // before the comparison is reached.
              const QByteArray printed = RemitStore::transmissionRecords(c).bytes();
              QCOMPARE(int(RemitStore::closeBatch(c, QString::fromLatin1(archiveName), printed, {})),
                       int(RemitStore::CloseOutcome::Closed));
          },
          [](Connection &c) {
              // A close needs both the archive and an empty batch. The setup's single row takes
              // the count from 1 to 0.
              return c.tableExists(QString::fromLatin1(archiveName)) &&
                     c.scalar(QStringLiteral("SELECT count(*) FROM APAYTARVIN")).toInt() == 0;
          }}},
        {QStringLiteral("change Company"),
         {QString(), [](Connection &c) { changeAccount10(c, "Company", QStringLiteral("Renamed Cargo")); },
          [](Connection &c) {
              return account10(c, "Company").toString() == QLatin1String("Renamed Cargo");
          }}},
        {QStringLiteral("change ADDRESS1"),
         {QString(), [](Connection &c) { changeAccount10(c, "ADDRESS1", QStringLiteral("7 New Street")); },
          [](Connection &c) {
              return account10(c, "ADDRESS1").toString() == QLatin1String("7 New Street");
          }}},
        {QStringLiteral("delete an account"),
         {QStringLiteral("deleting accounts"),
          [](Connection &c) { AccountMaintenanceRules::deleteAccount(c, 10); },
          [](Connection &c) { return !account10(c, "Account").isValid(); }}},
        {QStringLiteral("add an account"),
         {QStringLiteral("adding accounts"),
          [](Connection &c) {
              AccountMaintenanceRules::NewAccount row;
              row.account = 60;
              row.company = QStringLiteral("Foxtrot Freight");
              row.start = today;
              AccountMaintenanceRules::insertAccount(c, row);
          },
          [](Connection &c) {
              return c.scalar(QStringLiteral("SELECT count(*) FROM Account WHERE Account = 60")).toInt() == 1;
          }}},
        {QStringLiteral("write a note"),
         {QString(),
          [](Connection &c) {
              addRow(c, "Notes",
                     {{QStringLiteral("Account"), 10},
                      {QStringLiteral("Note"), QStringLiteral("TRV - called")},
                      {QStringLiteral("Code"), QStringLiteral("CALL")}});
          },
          [](Connection &c) {
              // Setup writes no notes, so a count of one means this work's insert went through.
              return c.scalar(QStringLiteral("SELECT count(*) FROM Notes WHERE Account = 10")).toInt() == 1;
          }}},
        {QStringLiteral("set a recall"),
         {QString(),
          [](Connection &c) {
              addRow(c, "Recall",
                     {{QStringLiteral("Account"), 10},
                      {QStringLiteral("RecallDate"), today},
                      {QStringLiteral("Collector"), QStringLiteral("TRV")}});
          },
          [](Connection &c) {
              return c.scalar(QStringLiteral("SELECT count(*) FROM Recall WHERE Account = 10")).toInt() == 1;
          }}},
        {QStringLiteral("age an account"),
         {QStringLiteral("aging accounts"), [](Connection &c) { AgingRun(c).run(10, today); },
          [](Connection &c) {
              // A finished run leaves a marker naming account 10 and three rows in AgeInvoice.
              return readAgingMarker(c).account == std::optional<qlonglong>(10) &&
                     c.scalar(QStringLiteral("SELECT count(*) FROM AgeInvoice")).toInt() == 3;
          }}},
        // Straight at the owner's function, past the store: only the jobs
        // granted it may run it.
        {QStringLiteral("call the close function"),
         {QString(),
          [](Connection &c) {
              // This calls the owner's function directly with the same archive name, bypassing
              // RemitStore.
              c.scalar(QStringLiteral("SELECT torvale_close_batch(?)"), {QString::fromLatin1(archiveName)});
          },
          [](Connection &c) { return c.tableExists(QString::fromLatin1(archiveName)); }}},
    };
    return all;
}

} // namespace

// m_tag makes this run's login names unique on a shared server. m_logins records each login made,
// for cleanupTestCase.
class TestServerRights : public QObject
{
    Q_OBJECT

private:
    QString m_tag;
    QStringList m_logins;

    // With tag "rt4242_17" and job "collector", the login is "rt4242_17_collector".
    QString login(const QString &job) const { return m_tag + QLatin1Char('_') + job; }

private slots:
    void initTestCase()
    {
        // Without a server every test is skipped here, and m_logins stays empty for the cleanup.
        if (pgBase().isEmpty())
            QSKIP("no PostgreSQL test server: set TORVALE_TEST_PG to its connection string");
        // The group roles are the server's own; a first init makes them.
        TestDatabase first(QStringLiteral("postgresql"));
        QVERIFY2(first.isValid(), qPrintable(first.error()));
        // The process id and a random number below 1000000 keep two runs on one server apart.
        m_tag = QStringLiteral("rt%1_%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->bounded(1000000));
        // One password for this run's login roles, handed to libpq the way
        // a workstation's environment can.
        const QString password = QString::number(QRandomGenerator::global()->generate64(), 36);
        // libpq reads PGPASSWORD for connection strings that carry no password, which is what
        // asRole produces.
        qputenv("PGPASSWORD", password.toUtf8());
        auto owner = Connection::open(pgBase());
        // Each job's login is created as a member of that job's group role, so it inherits only
        // that group's grants.
        for (const QString &job : Roles::jobs()) {
            owner->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
                            .arg(login(job), password, Roles::groupRole(job)));
            m_logins << login(job);
        }
        // A login of no job at all.
        owner->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                        .arg(login(QStringLiteral("nobody")), password));
        m_logins << login(QStringLiteral("nobody"));
    }

    void cleanupTestCase()
    {
        // An empty list means the test was skipped or failed before any login was made, so there
        // is nothing to drop.
        if (m_logins.isEmpty())
            return;
        auto owner = Connection::open(pgBase());
        // IF EXISTS keeps the cleanup going past a role that is already gone.
        for (const QString &role : m_logins)
            owner->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    }

    void eachJobDoesItsWorkAndNothingElse_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("allowed");
        // Each work string must be a key of works(). The row names come out as "collector: post a
        // payment".
        const struct
        {
            const char *job;
            const char *work;
            bool allowed;
        } cases[] = {
            {"collector", "post a payment", false},
            {"collector", "change Company", false},
            {"collector", "close the batch", false},
            {"collector", "delete an account", false},
            {"collector", "call the close function", false},
            {"collector", "change ADDRESS1", true},
            {"collector", "write a note", true},
            {"collector", "set a recall", true},
            {"collector", "age an account", true},
            {"bookkeeper", "post a payment", true},
            {"bookkeeper", "close the batch", true},
            {"bookkeeper", "change Company", false},
            {"bookkeeper", "age an account", true},
            {"supervisor", "add an account", true},
            {"supervisor", "delete an account", true},
            {"supervisor", "change Company", true},
            {"supervisor", "close the batch", false},
            {"supervisor", "post a payment", false},
            {"administrator", "close the batch", true},
            {"administrator", "delete an account", true},
        };
        for (const auto &c : cases)
            QTest::addRow("%s: %s", c.job, c.work)
                << QString::fromLatin1(c.job) << QString::fromLatin1(c.work) << c.allowed;
    }

    void eachJobDoesItsWorkAndNothingElse()
    {
        QFETCH(QString, job);
        QFETCH(QString, work);
        QFETCH(bool, allowed);
        // Each row gets a fresh database, so one row's writes never reach another's checks.
        TestDatabase db(QStringLiteral("postgresql"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        auto owner = db.open();
        fillAccounts(*owner);
        fillInvoices(*owner);
        // A batch with one payment in it, for the close.
        PaymentStore::WorkRow other = paymentRow();
        other.account = QStringLiteral("10");
        other.airBill = QStringLiteral("33333333");
        other.invoice = QStringLiteral("00123");
        PaymentStore::postPayment(*owner, other);

        const Work &w = works().value(work);
        QVERIFY2(w.run, qPrintable(work));
        // If the work looked written already, neither outcome below would prove anything.
        QVERIFY(!w.written(*owner));
        auto user = Connection::open(asRole(db.connectionString(), login(job)));
        // This confirms asRole replaced the user, so the work really runs as the job's login.
        QCOMPARE(user->scalar(QStringLiteral("SELECT session_user")).toString(), login(job));
        int refusal = 0;
        QString message;
        // Only DbError is caught. Any other exception fails the row.
        try {
            w.run(*user);
        } catch (const DbError &e) {
            refusal = e.number();
            message = e.description();
        }
        // Allowed work is checked on a fresh owner connection, so it must be committed, not just
        // visible inside the user's session.
        if (allowed) {
            QVERIFY2(refusal == 0, qPrintable(message));
            QVERIFY(w.written(*db.open()));
            return;
        }
        // A refusal must be the permission error, with the message naming the work. Record-set
        // works name the empty string.
        QCOMPARE(refusal, int(DbError::PermissionDenied));
        QCOMPARE(message, permissionDeniedMessage(w.work));
        // Nothing was written, the batch and the account are as they were.
        auto check = db.open();
        QVERIFY(!w.written(*check));
        // The setup's batch row and five accounts are untouched, and no archive exists, so a
        // refused close or delete left nothing behind.
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM APAYTARVIN")).toInt(), 1);
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM Account")).toInt(), 5);
        QVERIFY(!check->tableExists(QString::fromLatin1(archiveName)));
        // The user's connection goes on: nothing left open, and a read works.
        QCOMPARE(user->transactionDepth(), 0);
        QCOMPARE(user->scalar(QStringLiteral("SELECT count(*) FROM Account")).toInt(), 5);
    }

    // The tables a job's work makes belong to the schema's owner, never to
    // the user, and everybody reads them.
    void madeTablesBelongToTheOwner()
    {
        TestDatabase db(QStringLiteral("postgresql"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        auto owner = db.open();
        fillAccounts(*owner);
        fillInvoices(*owner);
        // This one payment goes into the batch the bookkeeper closes, so the archive ends up with
        // one row.
        PaymentStore::postPayment(*owner, paymentRow());
        auto bookkeeper = Connection::open(asRole(db.connectionString(), login(Roles::bookkeeper())));
        const QByteArray printed = RemitStore::transmissionRecords(*bookkeeper).bytes();
        QCOMPARE(int(RemitStore::closeBatch(*bookkeeper, QString::fromLatin1(archiveName), printed, {})),
                 int(RemitStore::CloseOutcome::Closed));
        auto collector = Connection::open(asRole(db.connectionString(), login(Roles::collector())));
        // The collector's aging run makes the aging work tables checked below.
        AgingRun(*collector).run(20, today);
        const QString ownerName = owner->scalar(QStringLiteral("SELECT current_user")).toString();
        // The names are lower case because pg_tables stores them folded.
        for (const QString &table : {QString::fromLatin1(archiveName), QStringLiteral("savedqueries"),
                                     QStringLiteral("ageinvoice"), QStringLiteral("days0")}) {
            QCOMPARE(owner
                         ->scalar(QStringLiteral("SELECT tableowner FROM pg_tables WHERE schemaname = "
                                                 "current_schema() AND tablename = ?"),
                                  {table})
                         .toString(),
                     ownerName);
        }
        // The collector did not make the archive, yet can read its one row.
        QCOMPARE(collector->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(archiveName)))
                     .toInt(),
                 1);
        // The saved query is readable by a collector too.
        QCOMPARE(RemitStore::savedQuery(*collector, QStringLiteral("DeleteApay")),
                 std::optional<QString>(QStringLiteral("DELETE FROM APAYTARVIN")));
        // The bookkeeper reads the aging grids the collector's run left for account 20.
        QCOMPARE(loadAgingGrids(*bookkeeper, 20).holdsAccount, true);
        // A collector cannot make a table of its own.
        bool refused = false;
        try {
            collector->exec(QStringLiteral("CREATE TABLE mine (x INTEGER)"));
        } catch (const DbError &e) {
            refused = e.number() == DbError::PermissionDenied;
        }
        QVERIFY(refused);
        // Names other than the aging's are refused by its functions.
        bool badName = false;
        try {
            collector->scalar(QStringLiteral("SELECT torvale_aging_drop(?)"), {QStringLiteral("account")});
        } catch (const DbError &e) {
            badName = e.number() != DbError::PermissionDenied;
        }
        QVERIFY(badName);
        QVERIFY(owner->tableExists(QStringLiteral("account")));
    }

    // The server tells each login its jobs; the owner counts as administrator.
    void theServerNamesTheJobs_data()
    {
        QTest::addColumn<QString>("job");
        for (const QString &job : Roles::jobs())
            QTest::newRow(qPrintable(job)) << job;
        QTest::newRow("nobody") << QStringLiteral("nobody");
    }

    void theServerNamesTheJobs()
    {
        QFETCH(QString, job);
        TestDatabase db(QStringLiteral("postgresql"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        auto user = Connection::open(asRole(db.connectionString(), login(job)));
        // A job's login expects just its own job. The "nobody" login expects an empty list, not a
        // missing one.
        const QStringList expected = Roles::jobs().contains(job) ? QStringList{job} : QStringList{};
        // An engaged empty list for "nobody" means the server answered with no jobs, which is not
        // the same as not being asked.
        QCOMPARE(SchemaRights::sessionJobs(*user), std::optional<QStringList>(expected));
        QVERIFY(SchemaRights::sessionJobs(*db.open())->contains(Roles::administrator()));
    }

    // A second init finds nothing missing; a grant taken away is reported
    // and given back.
    void initRepairsTheGrants()
    {
        TestDatabase db(QStringLiteral("postgresql"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        auto owner = db.open();
        QStringList added;
        // The database is already set up, so init reports it current and adds nothing.
        QCOMPARE(int(Schema::init(*owner, &added)), int(Schema::InitOutcome::AlreadyCurrent));
        QVERIFY2(added.isEmpty(), qPrintable(added.join(QStringLiteral(", "))));
        // One column grant and one function are taken away, to be restored by the next init.
        owner->exec(QStringLiteral("REVOKE UPDATE (address1) ON account FROM torvale_collector"));
        owner->exec(QStringLiteral("DROP FUNCTION torvale_close_batch(text)"));
        QCOMPARE(int(Schema::init(*owner, &added)), int(Schema::InitOutcome::Repaired));
        // The report names each repair, with the function before the grants.
        QCOMPARE(added, (QStringList{QStringLiteral("function torvale_close_batch"),
                                     QStringLiteral("grants for torvale_collector")}));
        QVERIFY(owner
                    ->scalar(QStringLiteral("SELECT has_column_privilege('torvale_collector', 'account', "
                                            "'address1', 'UPDATE')"))
                    .toBool());
        // The repair gives back only the revoked column. Company stays without UPDATE for
        // collectors.
        QVERIFY(!owner
                     ->scalar(QStringLiteral("SELECT has_column_privilege('torvale_collector', 'account', "
                                             "'company', 'UPDATE')"))
                     .toBool());
    }
};

// QTEST_MAIN runs initTestCase, each slot with its data rows, and cleanupTestCase.
QTEST_MAIN(TestServerRights)
#include "tst_serverrights.moc"
