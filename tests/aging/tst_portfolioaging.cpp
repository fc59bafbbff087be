// The portfolio aging on both databases: the hand-worked fixture by each
// grouping, the drill-down, another as-of day, the share over 90 days and
// the CSV lines.
#include "PortfolioFixture.h"

#include "core/db/DbError.h"
#include "support/TestDatabase.h"

#include <QTest>
#include <QThread>

using namespace torvale;
using PortfolioAging::Grouping;
using PortfolioAging::Query;
using PortfolioAging::Row;

// Registering the enum lets Grouping serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(PortfolioAging::Grouping)

namespace {

// Flattens rows to lines of "group|open lines|five bucket amounts", so a failed comparison prints
// a readable difference.
QString describe(const QVector<Row> &rows)
{
    QStringList out;
    for (const Row &r : rows) {
        QStringList cells{r.group, QString::number(r.openLines)};
        for (const Money &m : r.buckets)
            cells << m.toDecimalString();
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

// Without a second argument, the query is as of the fixture's own day.
Query queryOf(Grouping by, const QDate &asOf = portfolioAsOf())
{
    Query q;
    q.by = by;
    q.asOf = asOf;
    return q;
}

} // namespace

class TestPortfolioAging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    // Edge cases of the bands: a negative age gives -1, 0 to 30 gives 0, and each later band
    // starts one day after the previous ends. 121 days and beyond all give 4.
    void bucketOfAge_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("bucket");
        const struct
        {
            int age;
            int bucket;
        } cases[] = {{-1, -1}, {0, 0},  {30, 0},  {31, 1},  {60, 1},  {61, 2},
                     {90, 2},  {91, 3}, {120, 3}, {121, 4}, {5000, 4}};
        for (const auto &c : cases)
            QTest::addRow("%d days", c.age) << c.age << c.bucket;
    }
    void bucketOfAge()
    {
        // There is no database here, so the test runs only in the sqlite row and skips the others
        // instead of repeating itself.
        QFETCH_GLOBAL(QString, backend);
        if (backend != QLatin1String("sqlite"))
            QSKIP("no database involved");
        QFETCH(int, age);
        QFETCH(int, bucket);
        QCOMPARE(PortfolioAging::bucketOfAge(age), bucket);
    }

    void groupsAsWorkedOutByHand_data()
    {
        QTest::addColumn<Grouping>("by");
        QTest::addColumn<QVector<Row>>("expected");
        QTest::newRow("collector") << Grouping::Collector << portfolioByCollector();
        QTest::newRow("account") << Grouping::Account
                                 << QVector<Row>{
                                        portfolioRow(QStringLiteral("101"), 4, {30000, 17950, 6000, 0, 0}),
                                        portfolioRow(QStringLiteral("102"), 1, {0, 0, 1010, 0, 0}),
                                        portfolioRow(QStringLiteral("103"), 3, {0, 0, 0, 100020, 9999}),
                                        portfolioRow(QStringLiteral("104"), 1, {0, 0, 0, 0, 1234})};
        // Portfolio P1 holds accounts 101 and 102 added together: 4 + 1 = 5 open lines, and 6000 +
        // 1010 = 7010 in the third bucket. P2 is account 103, and "=1+2" is account 104.
        QTest::newRow("portfolio") << Grouping::Portfolio
                                   << QVector<Row>{
                                          portfolioRow(QStringLiteral("=1+2"), 1, {0, 0, 0, 0, 1234}),
                                          portfolioRow(QStringLiteral("P1"), 5, {30000, 17950, 7010, 0, 0}),
                                          portfolioRow(QStringLiteral("P2"), 3, {0, 0, 0, 100020, 9999})};
    }
    void groupsAsWorkedOutByHand()
    {
        QFETCH(Grouping, by);
        QFETCH(QVector<Row>, expected);
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillPortfolio(*c);
        const QVector<Row> rows = PortfolioAging::read(*c, queryOf(by));
        QCOMPARE(describe(rows), describe(expected));
        // Every grouping adds up to the same portfolio.
        const Row total = PortfolioAging::totalOf(rows);
        // 4 + 1 + 3 + 1 = 9 lines. Over 90 days is the last two buckets: 100020 + 9999 + 1234 =
        // 111253. The whole is 30000 + 17950 + 7010 + 100020 + 11233 = 166213.
        QCOMPARE(total.openLines, 9);
        QCOMPARE(total.total(), Money::fromCents(166213));
        QCOMPARE(total.over90(), Money::fromCents(111253));
    }

    void drillDownListsTheGroupsAccounts_data()
    {
        QTest::addColumn<QString>("collector");
        QTest::addColumn<QString>("portfolio");
        QTest::addColumn<QStringList>("accounts");
        // Lowercase "bob" is expected to pick both of BOB's spellings.
        QTest::newRow("collector BOB (two spellings)")
            << QStringLiteral("bob") << QString()
            << QStringList{QStringLiteral("102"), QStringLiteral("103")};
        // An empty but non-null collector selects accounts that have no collector.
        QTest::newRow("no collector")
            << QStringLiteral("") << QString() << QStringList{QStringLiteral("104")};
        QTest::newRow("portfolio P1")
            << QString() << QStringLiteral("P1") << QStringList{QStringLiteral("101"), QStringLiteral("102")};
    }
    void drillDownListsTheGroupsAccounts()
    {
        QFETCH(QString, collector);
        QFETCH(QString, portfolio);
        QFETCH(QStringList, accounts);
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillPortfolio(*c);
        Query q = queryOf(Grouping::Account);
        // A null QString means "no filter". The empty literal in the data is not null, so it is
        // still applied.
        if (!collector.isNull())
            q.collector = collector;
        if (!portfolio.isNull())
            q.portfolio = portfolio;
        QStringList got;
        for (const Row &r : PortfolioAging::read(*c, q))
            got << r.group;
        QCOMPARE(got, accounts);
    }

    void theDayAfterCountsItsLinesAndPayments()
    {
        // As of the next day every line is a day older, line 2 counts, and the
        // payment of that day on line 3 counts.
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillPortfolio(*c);
        // The filter on collector ANN keeps only account 101, which gains a fifth line that day.
        Query q = queryOf(Grouping::Account, portfolioAsOf().addDays(1));
        q.collector = QStringLiteral("ANN");
        const QVector<Row> rows = PortfolioAging::read(*c, q);
        QCOMPARE(describe(rows),
                 describe({portfolioRow(QStringLiteral("101"), 5, {15000, 34950, 6000, 0, 0})}));
    }

    void aDayBeforeEveryLineGivesNoRows()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillPortfolio(*c);
        // A day before every line leaves nothing open, so no row is returned.
        QVERIFY(PortfolioAging::read(*c, queryOf(Grouping::Collector, QDate(2020, 1, 1))).isEmpty());
    }

    void shareOverNinetyDays_data()
    {
        QTest::addColumn<QVector<qlonglong>>("cents");
        QTest::addColumn<int>("permille");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QVector<qlonglong>{100, 0, 0, 0, 0} << 0 << QStringLiteral("0.0%");
        QTest::newRow("all") << QVector<qlonglong>{0, 0, 0, 1, 1} << 1000 << QStringLiteral("100.0%");
        // 100 of 300 is 333.3 permille, shown as 333 and "33.3%".
        QTest::newRow("a third") << QVector<qlonglong>{100, 100, 0, 100, 0} << 333 << QStringLiteral("33.3%");
        // 1 of 2000 is exactly 0.5 permille, which rounds up to 1.
        QTest::newRow("rounds half up")
            << QVector<qlonglong>{1999, 0, 0, 1, 0} << 1 << QStringLiteral("0.1%");
        // 111253 / 166213 is about 669.3 permille, giving 669.
        QTest::newRow("fixture total")
            << QVector<qlonglong>{30000, 17950, 7010, 100020, 11233} << 669 << QStringLiteral("66.9%");
        // A zero total gives 0 instead of a division by zero.
        QTest::newRow("empty") << QVector<qlonglong>{0, 0, 0, 0, 0} << 0 << QStringLiteral("0.0%");
        // 9e18 times 1000 is outside the range of a 64-bit integer, yet the expected share is
        // still exactly 1000.
        QTest::newRow("beyond 64 bits when multiplied")
            << QVector<qlonglong>{0, 0, 0, 0, 9'000'000'000'000'000'000LL} << 1000
            << QStringLiteral("100.0%");
    }
    void shareOverNinetyDays()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != QLatin1String("sqlite"))
            QSKIP("no database involved");
        QFETCH(QVector<qlonglong>, cents);
        QFETCH(int, permille);
        QFETCH(QString, text);
        Row row;
        // Each bucket of the row gets one data value; all other fields of the row keep their
        // defaults.
        for (int b = 0; b < 5; ++b)
            row.buckets[std::size_t(b)] = Money::fromCents(cents.at(b));
        QCOMPARE(PortfolioAging::over90Permille(row), permille);
        QCOMPARE(PortfolioAging::over90Text(row), text);
    }

    void chartStacksTheBucketsOfTheLargestGroups_data()
    {
        // Groups as "name:total in cents" (all of it in one bucket, the
        // bucket by the row's position modulo five), the most the chart
        // shows, the categories expected and the note.
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("maxGroups");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("note");
        // When no more than the maximum are open, groups keep their given order, and an empty
        // group name is shown as "(none)".
        QTest::newRow("few stay in the order given")
            << QStringList{QStringLiteral("BOB:100"), QStringLiteral("ANN:900"), QStringLiteral(":50")} << 3
            << QStringList{QStringLiteral("BOB"), QStringLiteral("ANN"), QStringLiteral("(none)")}
            << QString();
        // A group with a zero total gets no bar, even when there is room for it.
        QTest::newRow("nothing open is left out")
            << QStringList{QStringLiteral("BOB:100"), QStringLiteral("ANN:0"), QStringLiteral("CAT:50")} << 2
            << QStringList{QStringLiteral("BOB"), QStringLiteral("CAT")} << QString();
        // Totals are 100, 700, 300, 300, 0 and 200, so five accounts are open. The three largest
        // hold 700 + 300 + 300 = 1300 of 1600, which is 81.25%, shown as "81.3%". The tie between
        // 3 and 4 keeps the given order.
        QTest::newRow("many: the largest, largest first, ties in order")
            << QStringList{QStringLiteral("1:100"), QStringLiteral("2:700"), QStringLiteral("3:300"),
                           QStringLiteral("4:300"), QStringLiteral("5:0"),   QStringLiteral("6:200")}
            << 3 << QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}
            << QStringLiteral("The 3 largest of 5 accounts by total, with 81.3% of the open amount.");
        QTest::newRow("no rows") << QStringList() << 20 << QStringList() << QString();
    }
    void chartStacksTheBucketsOfTheLargestGroups()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != QLatin1String("sqlite"))
            QSKIP("no database involved");
        QFETCH(QStringList, groups);
        QFETCH(int, maxGroups);
        QFETCH(QStringList, categories);
        QFETCH(QString, note);
        QVector<Row> rows;
        for (int i = 0; i < groups.size(); ++i) {
            const QStringList parts = groups.at(i).split(QLatin1Char(':'));
            Row row;
            row.group = parts.at(0);
            row.openLines = 1;
            // Because of the modulo, consecutive groups put their amount in different buckets, so
            // each series is checked against a different group.
            row.buckets[std::size_t(i % 5)] = Money::fromCents(parts.at(1).toLongLong());
            rows << row;
        }
        const ReportChart chart = PortfolioAging::chartFor(queryOf(Grouping::Account), rows, maxGroups);
        QCOMPARE(chart.categories, categories);
        QCOMPARE(chart.note, note);
        QCOMPARE(chart.bars, ReportChart::Bars::Stacked);
        QCOMPARE(chart.series.size(), 5);
        for (int b = 0; b < 5; ++b) {
            const ReportChart::Series &series = chart.series.at(b);
            QCOMPARE(series.name, PortfolioAging::bucketTitles()[std::size_t(b)]);
            QCOMPARE(series.kind, ReportChart::Kind::Bar);
            QCOMPARE(series.values.size(), categories.size());
            // Each bar's pieces are its group's buckets, exactly.
            for (int c = 0; c < categories.size(); ++c) {
                // Matching on groupText() maps the "(none)" category back to the row whose group
                // is empty.
                const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const Row &r) {
                    return PortfolioAging::groupText(r.group) == categories.at(c);
                });
                QCOMPARE(series.values.at(c), row->buckets[std::size_t(b)]);
            }
        }
    }

    void csvLinesHoldTheFiguresAndTheTotalLast()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillPortfolio(*c);
        const Query q = queryOf(Grouping::Portfolio);
        const QStringList lines = PortfolioAging::csvLines(q, PortfolioAging::read(*c, q));
        // The header and one line per row come first, then the total. A group text starting with
        // "=" is written with a leading apostrophe.
        QCOMPARE(lines,
                 (QStringList{QStringLiteral("Portfolio,Open lines,0-30,31-60,61-90,91-120,121+,Total"),
                              QStringLiteral("'=1+2,1,0.00,0.00,0.00,0.00,12.34,12.34"),
                              QStringLiteral("P1,5,300.00,179.50,70.10,0.00,0.00,549.60"),
                              QStringLiteral("P2,3,0.00,0.00,0.00,1000.20,99.99,1100.19"),
                              QStringLiteral("Total,9,300.00,179.50,70.10,1000.20,112.33,1662.13")}));
    }

    void aCancelledStatementFails()
    {
        // Cancel from another thread stops a long statement with a failure.
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        // canceller() is taken on this thread. The thread then calls the function it returns after
        // 300 ms, while query() is still blocked.
        const std::function<void()> cancel = c->canceller();
        QThread *stopper = QThread::create([cancel] {
            QThread::msleep(300);
            cancel();
        });
        stopper->start();
        // Both statements run for a long time: a recursive count with no end on SQLite, and
        // pg_sleep on PostgreSQL.
        const QString endless =
            c->dialect().isSqlite()
                ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                 "FROM n) SELECT count(*) FROM n")
                : QStringLiteral("SELECT pg_sleep(30)");
        QVERIFY_THROWS_EXCEPTION(DbError, c->query(endless));
        // The thread is waited for before it is deleted, so the cancel call has finished first.
        stopper->wait();
        delete stopper;
        // The connection goes on working.
        QCOMPARE(c->scalar(QStringLiteral("SELECT 1 + 1")).toInt(), 2);
    }
};

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPortfolioAging)
#include "tst_portfolioaging.moc"
