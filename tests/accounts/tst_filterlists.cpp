// The account lists the screen can switch to: which accounts each holds, in
// which order, under which name. Runs on every backend.
#include "accounts/FilterLists.h"
#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace torvale;

// Registers the query type with Qt's metatype system so a QTest data column can hold it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(torvale::AccountListQuery)

namespace {

// Inserted out of number order.
void fill(Connection &c)
{
    // One account as inserted; balance and lastWorked are QVariant so a row can carry a null in
    // either column.
    struct Row
    {
        int account;
        const char *company;
        const char *state;
        const char *collector;
        QVariant balance;
        QVariant lastWorked;
    };
    // A default QVariant is null, so rows using it store no balance or no last-worked time;
    // account 42 has both null, which the balance and oldest rows depend on.
    const QVariant none;
    const Row rows[] = {
        {300, "zulu Freight", "NY", "MJK", 250.0, QDateTime(QDate(2025, 9, 1), QTime(8, 0))},
        {7, "Alpha Air", "TX", "TRV", 500.0, QDateTime(QDate(2025, 11, 1), QTime(9, 30))},
        {42, "bravo Cargo", "CA", "abc", none, none},
        {108, "Alpha Air", "or", "TRV", 9000.0, QDateTime(QDate(2025, 11, 1), QTime(9, 0))},
        {215, "Charlie", "FL", "mjk", 500.0, none},
        {520, "Delta", "AK", "ABC", 0.0, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {610, "Echo", "ID", "TRV", 12.5, none},
    };
    // Each timestamp goes through the dialect's bindable before binding, so every backend receives
    // a value in a form it accepts; null timestamps take the same path.
    for (const Row &r : rows)
        c.exec(QStringLiteral("INSERT INTO account (account, company, state, collector, balance, lastworked) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {r.account, QString::fromLatin1(r.company), QString::fromLatin1(r.state),
                QString::fromLatin1(r.collector), r.balance, c.dialect().bindable(r.lastWorked)});
}

// Reads the Account column of each record in record order, so the returned list mirrors the order
// the query produced.
QList<int> accountsOf(RecordSet &list)
{
    QList<int> accounts;
    for (int row = 0; row < list.recordCount(); ++row)
        accounts << list.valueAt(row, list.fieldIndex(QStringLiteral("Account"))).toInt();
    return accounts;
}

} // namespace

class TestFilterLists : public QObject
{
    Q_OBJECT

private slots:
    // Every row added here runs each test in the class once per backend.
    void initTestCase_data() { TestDatabase::addBackendRows(); }
    void lists_data();
    void lists();
};

void TestFilterLists::lists_data()
{
    using Q = AccountListQuery;
    QTest::addColumn<AccountListQuery>("query");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("accounts");
    // "ALL" keeps the database's order, which no test may rely on: its row compares as a set.
    QTest::newRow("all") << Q::all() << "ALL" << QList<int>{7, 42, 108, 215, 300, 520, 610};
    // The rows store "MJK" for 300 and "mjk" for 215, so both matching shows the collector
    // comparison ignores case.
    QTest::newRow("collector, any case")
        << Q::collector(QStringLiteral("MJK")) << "MJK" << QList<int>{215, 300};
    QTest::newRow("collector typed small")
        << Q::collector(QStringLiteral("abc")) << "abc" << QList<int>{42, 520};
    QTest::newRow("collector nobody has")
        << Q::collector(QStringLiteral("Select One")) << "Select One" << QList<int>{};
    QTest::newRow("quote in a collector") << Q::collector(QStringLiteral("O'K")) << "O'K" << QList<int>{};
    // Account 108 stores its state as lower-case "or" and still lands in PACIFIC and MOUNTAIN, so
    // state matching ignores case too; ID (610) also sits in both zones.
    QTest::newRow("pacific") << Q::zone(QStringLiteral("PACIFIC")) << "PACIFIC" << QList<int>{42, 108, 610};
    QTest::newRow("mountain") << Q::zone(QStringLiteral("MOUNTAIN")) << "MOUNTAIN" << QList<int>{7, 108, 610};
    QTest::newRow("central") << Q::zone(QStringLiteral("CENTRAL")) << "CENTRAL" << QList<int>{7, 215};
    QTest::newRow("eastern") << Q::zone(QStringLiteral("EASTERN")) << "EASTERN" << QList<int>{215, 300};
    QTest::newRow("alaska") << Q::zone(QStringLiteral("ALASKA")) << "ALASKA" << QList<int>{520};
    QTest::newRow("hawaii") << Q::zone(QStringLiteral("HAWAII")) << "HAWAII" << QList<int>{};
    QTest::newRow("no such zone") << Q::zone(QStringLiteral("ATLANTIC")) << "ATLANTIC" << QList<int>{};
    // Both "Alpha Air" accounts come first, 7 before 108; lower-case "bravo" sorts before
    // "Charlie" and "zulu" last, so company order ignores case.
    QTest::newRow("alpha: case ignored, ties by number")
        << Q::of(Q::Kind::Alpha) << "Alpha Sort" << QList<int>{7, 108, 42, 215, 520, 610, 300};
    QTest::newRow("numeric") << Q::of(Q::Kind::Numeric) << "Numeric Sort"
                             << QList<int>{7, 42, 108, 215, 300, 520, 610};
    // Balances 9000, 500, 500, 250, 12.5, 0 give 108, 7, 215, 300, 610, 520; the tied 500s come 7
    // then 215, and 42 with no balance ends the list.
    QTest::newRow("balance: highest first, none last")
        << Q::of(Q::Kind::Balance) << "High to Low Balance" << QList<int>{108, 7, 215, 300, 610, 520, 42};
    // 520 (2024) leads, then 300 (September), then 108 and 7 on the same November day ordered by
    // time, 9:00 before 9:30; 42, 215 and 610 have no date and drop out.
    QTest::newRow("oldest worked: never worked left out")
        << Q::of(Q::Kind::Oldest) << "Oldest Date" << QList<int>{520, 300, 108, 7};
}

void TestFilterLists::lists()
{
    QFETCH(AccountListQuery, query);
    QFETCH(QString, name);
    QFETCH(QList<int>, accounts);
    TORVALE_FRESH_DATABASE(db, true);
    auto c = db.open();
    fill(*c);
    RecordSet list;
    // The list is opened straight from the query's own SQL and parameters, so these rows check the
    // query text itself on each backend.
    list.open(c, query.sql(), query.params(), LockType::Optimistic, QStringLiteral("Account"));
    QCOMPARE(query.name(), name);
    QList<int> got = accountsOf(list);
    // Only the ALL list is sorted before comparing, since its order is the database's; every other
    // row compares order as well as membership.
    if (query.kind == AccountListQuery::Kind::All)
        std::sort(got.begin(), got.end());
    QCOMPARE(got, accounts);
    // Every list carries the columns the screen binds.
    for (const char *column : {"COM", "HVNotes", "LastWorked", "WatchReason", "start"})
        QVERIFY2(list.fieldIndex(QString::fromLatin1(column)) >= 0, column);
}

QTEST_GUILESS_MAIN(TestFilterLists)
#include "tst_filterlists.moc"
