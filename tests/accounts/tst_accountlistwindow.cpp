// The account list read windowed: every filter and order walks like its
// statement with pages of two accounts, and the walk of its keys is served
// by an index on both databases.
#include "accounts/FilterLists.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/values/Money.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace torvale;

Q_DECLARE_METATYPE(torvale::AccountListQuery)

namespace {

// Accounts in an order of their own, with repeated companies, balances and
// work dates, some of them missing, and states of several time zones.
void fillAccounts(Connection &c)
{
    const QStringList states{QStringLiteral("TX"), QStringLiteral("ca"), QStringLiteral("FL"),
                             QStringLiteral("NY"), QStringLiteral("HI")};
    Transaction tx(c);
    for (int i = 0; i < 23; ++i) {
        const int account = ((i * 5) % 23 + 1) * 10;
        c.exec(QStringLiteral("INSERT INTO account (account, company, collector, state, balance, lastworked) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {account, QStringLiteral("Company %1").arg(i % 7),
                i % 3 ? QStringLiteral("TRV") : QStringLiteral("abc"), states.at(i % states.size()),
                i % 4 == 3 ? QVariant() : Money::fromCents(2500 * (i % 6)).toVariant(),
                i % 5 == 4 ? QVariant() : QVariant(QDateTime(QDate(2026, 3, 1 + i % 9), QTime(9, 30)))});
    }
    tx.commit();
}

void addLists()
{
    QTest::addColumn<AccountListQuery>("list");
    QTest::newRow("all") << AccountListQuery::all();
    QTest::newRow("collector") << AccountListQuery::collector(QStringLiteral("trv"));
    QTest::newRow("central zone") << AccountListQuery::zone(QStringLiteral("CENTRAL"));
    QTest::newRow("pacific zone") << AccountListQuery::zone(QStringLiteral("PACIFIC"));
    QTest::newRow("alphabetic") << AccountListQuery::of(AccountListQuery::Kind::Alpha);
    QTest::newRow("numeric") << AccountListQuery::of(AccountListQuery::Kind::Numeric);
    QTest::newRow("balance") << AccountListQuery::of(AccountListQuery::Kind::Balance);
    QTest::newRow("oldest") << AccountListQuery::of(AccountListQuery::Kind::Oldest);
}

} // namespace

class TestAccountListWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void walksLikeItsStatement_data() { addLists(); }
    void walksLikeItsStatement();
    void keysWalkAnIndex_data() { addLists(); }
    void keysWalkAnIndex();
};

void TestAccountListWindow::walksLikeItsStatement()
{
    QFETCH(AccountListQuery, list);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillAccounts(*c);
    // The statement's own order; the list of all accounts has none and
    // lists them by account number.
    const QString sql = list.kind == AccountListQuery::Kind::All
                            ? list.sql() + QStringLiteral(" order by Account")
                            : list.sql();
    QVector<qlonglong> expected;
    for (const QVariantList &row : c->query(sql, list.params()).rows)
        expected << row.at(1).toLongLong();
    QVERIFY(!expected.isEmpty());

    RecordSet rs;
    list.open(rs, c, 2);
    QVERIFY(rs.isWindowed());
    QCOMPARE(rs.recordCount(), int(expected.size()));
    QVector<qlonglong> forward;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        forward << rs.value(QStringLiteral("Account")).toLongLong();
    QCOMPARE(forward, expected);
    QVector<qlonglong> backward;
    for (rs.moveLast(); !rs.bof(); rs.movePrevious())
        backward.prepend(rs.value(QStringLiteral("Account")).toLongLong());
    QCOMPARE(backward, expected);
}

void TestAccountListWindow::keysWalkAnIndex()
{
    QFETCH(AccountListQuery, list);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fillAccounts(*c);
    RecordSet rs;
    list.open(rs, c);
    QVERIFY(rs.isWindowed());
    QStringList lines;
    if (c->dialect().isSqlite()) {
        for (const QVariantList &row :
             c->query(QStringLiteral("EXPLAIN QUERY PLAN ") + rs.keyStatement(), list.params()).rows)
            lines << row.value(3).toString();
    } else {
        // A handful of rows would be read whole by any plan: make the
        // planner show what it does when reading the whole table costs.
        c->exec(QStringLiteral("SET enable_seqscan = off"));
        c->exec(QStringLiteral("SET enable_sort = off"));
        for (const QVariantList &row :
             c->query(QStringLiteral("EXPLAIN ") + rs.keyStatement(), list.params()).rows)
            lines << row.value(0).toString();
    }
    const QString plan = lines.join(QLatin1Char('\n'));
    // Through an index of the account table, never its rows one by one.
    QVERIFY2(plan.contains(QLatin1String("INDEX"), Qt::CaseInsensitive) ||
                 plan.contains(QLatin1String("Index"), Qt::CaseSensitive),
             qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("SCAN Account\n")) &&
                 !plan.endsWith(QLatin1String("SCAN Account")) && !plan.contains(QLatin1String("Seq Scan")),
             qPrintable(plan));
    // In the list's order as the index holds it, except for a zone's
    // several states, which today's plan sorts as well.
    if (list.kind != AccountListQuery::Kind::Zone)
        QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")) && !plan.contains(QLatin1String("Sort")),
                 qPrintable(plan));
}

QTEST_GUILESS_MAIN(TestAccountListWindow)
#include "tst_accountlistwindow.moc"
