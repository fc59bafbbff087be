// The account list's filters and orders are served by indexes on both
// databases, and init adds those indexes to a database made before them.
#include "accounts/FilterLists.h"
#include "core/db/Connection.h"
#include "core/db/Schema.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace torvale;

// Lets QFETCH carry an AccountListQuery as a test data column.
Q_DECLARE_METATYPE(torvale::AccountListQuery)

namespace {

// How the database would run the list's statement, one line per step.
QString planOf(Connection &c, const AccountListQuery &q)
{
    QStringList lines;
    // SQLite's EXPLAIN QUERY PLAN gives each step's text in its fourth column; PostgreSQL's
    // EXPLAIN gives one text column, one row per plan line.
    if (c.dialect().isSqlite()) {
        for (const QVariantList &row :
             c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql(), q.params()).rows)
            lines << row.value(3).toString();
    } else {
        // A handful of rows would be read whole by any plan: make the
        // planner show what it does when reading the whole table costs.
        c.exec(QStringLiteral("SET enable_seqscan = off"));
        // These settings stay on the connection for the rest of its life, so they also shape the
        // EXPLAIN just below.
        c.exec(QStringLiteral("SET enable_sort = off"));
        for (const QVariantList &row : c.query(QStringLiteral("EXPLAIN ") + q.sql(), q.params()).rows)
            lines << row.value(0).toString();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestAccountListPlans : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs once for each backend row, on SQLite and on PostgreSQL.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void listsUseTheirIndex_data();
    void listsUseTheirIndex();
    void initAddsTheIndexesToAnOlderDatabase();
};

void TestAccountListPlans::listsUseTheirIndex_data()
{
    QTest::addColumn<AccountListQuery>("list");
    QTest::addColumn<QString>("index");
    QTest::newRow("collector") << AccountListQuery::collector(QStringLiteral("trv"))
                               << "account_collector_upper";
    QTest::newRow("alphabetic") << AccountListQuery::of(AccountListQuery::Kind::Alpha)
                                << "account_company_lower";
    QTest::newRow("balance") << AccountListQuery::of(AccountListQuery::Kind::Balance)
                             << "account_balance_order";
    QTest::newRow("oldest") << AccountListQuery::of(AccountListQuery::Kind::Oldest) << "account_lastworked";
}

void TestAccountListPlans::listsUseTheirIndex()
{
    QFETCH(AccountListQuery, list);
    QFETCH(QString, index);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    // Two hundred rows: every third has collector "abc" and the others "TRV", every fifth has no
    // balance, and the companies repeat over 37 names, so each index holds duplicates and gaps.
    for (int i = 1; i <= 200; ++i)
        c->exec(
            QStringLiteral(
                "INSERT INTO account (account, company, collector, state, balance) VALUES (?, ?, ?, ?, ?)"),
            {i, QStringLiteral("Company %1").arg(i % 37),
             i % 3 ? QStringLiteral("TRV") : QStringLiteral("abc"), QStringLiteral("TX"),
             i % 5 ? QVariant(i * 10.5) : QVariant()});
    const QString plan = planOf(*c, list);
    // The expected index name must appear somewhere in the plan text of either database.
    QVERIFY2(plan.contains(index), qPrintable(plan));
    // Walked in the list's order, not sorted afterwards.
    QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")) && !plan.contains(QLatin1String("Sort")),
             qPrintable(plan));
}

void TestAccountListPlans::initAddsTheIndexesToAnOlderDatabase()
{
    TORVALE_FRESH_DATABASE(db, true);
    // The names of the five indexes an upgrade has to add.
    auto c = db.open();
    // As a database of the first schema version was: the old plain indexes.
    const QStringList added{QStringLiteral("account_collector_upper"), QStringLiteral("account_state_upper"),
                            QStringLiteral("account_company_lower"), QStringLiteral("account_balance_order"),
                            QStringLiteral("account_lastworked")};
    for (const QString &name : added)
        c->exec(QStringLiteral("DROP INDEX %1").arg(name));
    // The single plain collector index the old version had; the upgrade must drop it.
    c->exec(QStringLiteral("CREATE INDEX account_collector ON account (collector)"));
    // The recorded version is set back to 1, so init takes the upgrade path rather than finding
    // the schema current.
    c->exec(QStringLiteral("DELETE FROM torvale_schema"));
    c->exec(QStringLiteral("INSERT INTO torvale_schema (version) VALUES (1)"));
    // A row written before the upgrade, checked afterwards to show the data survives it.
    c->exec(QStringLiteral("INSERT INTO account (account, company) VALUES (?, ?)"),
            {7, QStringLiteral("Kept")});

    // The outcomes are compared as ints.
    QCOMPARE(int(Schema::init(*c)), int(Schema::InitOutcome::Upgraded));
    // Index names come from each database's own catalog, limited to the account table.
    const QString sql =
        c->dialect().isSqlite()
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'account'")
            : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                             "AND tablename = 'account'");
    QStringList indexes;
    for (const QVariantList &row : c->query(sql).rows)
        indexes << row.value(0).toString();
    for (const QString &name : added)
        QVERIFY2(indexes.contains(name), qPrintable(indexes.join(QLatin1Char(' '))));
    // After the upgrade the old plain index must be gone.
    QVERIFY2(!indexes.contains(QLatin1String("account_collector")),
             qPrintable(indexes.join(QLatin1Char(' '))));
    QCOMPARE(c->scalar(QStringLiteral("SELECT company FROM account WHERE account = 7")).toString(),
             QStringLiteral("Kept"));
    // The recorded schema version has moved on to the current one.
    QCOMPARE(Schema::installedVersion(*c), Schema::currentVersion);
}

// Runs the tests without a GUI application, since no window is built.
QTEST_GUILESS_MAIN(TestAccountListPlans)
#include "tst_accountlistplans.moc"
