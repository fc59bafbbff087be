// The collections per collector and month on both databases: the
// hand-worked fixture across a year end in each series, the totals per
// month, per collector and of the agency, the months of a range, and the CSV
// lines.
#include "CollectionsFixture.h"

#include "support/TestDatabase.h"

#include <QTest>

using namespace torvale;
using Collections::Series;

// Registers Series with Qt's meta-type system so that it can be a QTest data column.
Q_DECLARE_METATYPE(Collections::Series)

namespace {

// Reads the global backend column. Tests that need no database call this and skip on each backend
// row other than "sqlite", so they run once.
bool noDatabase()
{
    QFETCH_GLOBAL(QString, backend);
    return backend != QLatin1String("sqlite");
}

} // namespace

class TestCollections : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per global row that addBackendRows adds, and the row names its backend
    // in the "backend" column.
    void initTestCase_data() { TestDatabase::addBackendRows(); }

    // from is the first of the month eleven months before today's month, and to is the first of
    // today's month, whatever the day. 15 July 2026 gives 1 August 2025 to 1 July 2026, and 29
    // February 2028 gives 1 March 2027 to 1 February 2028.
    void lastTwelveMonths_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("mid-year") << QDate(2026, 7, 15) << QDate(2025, 8, 1) << QDate(2026, 7, 1);
        QTest::newRow("January") << QDate(2026, 1, 31) << QDate(2025, 2, 1) << QDate(2026, 1, 1);
        QTest::newRow("December") << QDate(2025, 12, 1) << QDate(2025, 1, 1) << QDate(2025, 12, 1);
        QTest::newRow("leap day") << QDate(2028, 2, 29) << QDate(2027, 3, 1) << QDate(2028, 2, 1);
    }
    void lastTwelveMonths()
    {
        if (noDatabase())
            QSKIP("no database involved");
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const Collections::Query q = Collections::Query::lastTwelveMonths(today);
        QCOMPARE(q.from, from);
        QCOMPARE(q.to, to);
        const QVector<QDate> months = q.months();
        // The range from from to to, both included, holds twelve first-of-month dates.
        QCOMPARE(months.size(), 12);
        QCOMPARE(months.first(), from);
        QCOMPARE(months.last(), to);
    }

    // Only "yyyy-MM" with a two-digit month from 01 to 12 is taken, blanks around it aside. A full
    // date, a one-digit month or empty text gives no value.
    void monthFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("month");
        QTest::newRow("month") << QStringLiteral("2026-03") << QDate(2026, 3, 1);
        QTest::newRow("blanks") << QStringLiteral(" 2025-12 ") << QDate(2025, 12, 1);
        QTest::newRow("month 13") << QStringLiteral("2026-13") << QDate();
        QTest::newRow("month 0") << QStringLiteral("2026-00") << QDate();
        QTest::newRow("a day") << QStringLiteral("2026-03-01") << QDate();
        QTest::newRow("one digit") << QStringLiteral("2026-3") << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }
    void monthFromText()
    {
        if (noDatabase())
            QSKIP("no database involved");
        QFETCH(QString, text);
        QFETCH(QDate, month);
        QCOMPARE(Collections::monthFromText(text).value_or(QDate()), month);
        // For an accepted text, monthText writes the month back as the same text without its
        // blanks.
        if (month.isValid())
            QCOMPARE(Collections::monthText(month), text.trimmed());
    }

    void figuresAsWorkedOutByHand()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillCollections(*c);
        const Collections::Query q = collectionsFixtureQuery();
        // read fetches the money for the query, and Table arranges it by collector and month and
        // gives the totals.
        const Collections::Table table(q, Collections::read(*c, q));
        // Collectors come back upper-cased and merged, so "BOB" and "bob" are one, with the empty
        // collector first.
        QCOMPARE(table.collectors(), collectionsFixtureCollectors());
        QCOMPARE(table.months(), (QVector<QDate>{QDate(2025, 11, 1), QDate(2025, 12, 1), QDate(2026, 1, 1),
                                                 QDate(2026, 2, 1)}));
        const CollectionsFigures checks = collectionsFixtureChecks();
        const CollectionsFigures payments = collectionsFixturePayments();
        // Both must equal checks plus payments in each cell, so a sum counted in one series only
        // is caught.
        for (int col = 0; col < 4; ++col) {
            for (int m = 0; m < 4; ++m) {
                const QByteArray where = QStringLiteral("collector %1, month %2").arg(col).arg(m).toUtf8();
                const qint64 ch = checks[std::size_t(col)][std::size_t(m)];
                const qint64 pa = payments[std::size_t(col)][std::size_t(m)];
                QVERIFY2(table.amount(Series::Checks, col, m) == Money::fromCents(ch), where.constData());
                QVERIFY2(table.amount(Series::Payments, col, m) == Money::fromCents(pa), where.constData());
                QVERIFY2(table.amount(Series::Both, col, m) == Money::fromCents(ch + pa), where.constData());
            }
        }
        // The totals, added up by hand from the fixture's comments.
        const qint64 byCollector[] = {5850, 500, 15035, 33759};
        for (int col = 0; col < 4; ++col)
            QCOMPARE(table.collectorTotal(Series::Both, col), Money::fromCents(byCollector[col]));
        // November is 10.00 + 100.00 + 12.34 = 122.34. The month totals add up to 551.44, the same
        // sum as the collector totals.
        const qint64 byMonth[] = {12234, 2180, 29700, 11030};
        for (int m = 0; m < 4; ++m)
            QCOMPARE(table.monthTotal(Series::Both, m), Money::fromCents(byMonth[m]));
        QCOMPARE(table.total(Series::Both), Money::fromCents(55144));
        QCOMPARE(table.total(Series::Checks), Money::fromCents(48055));
        QCOMPARE(table.total(Series::Payments), Money::fromCents(7089));
        // Index 2 is ANN, with 100.00 + 0.10 + 0.20 = 100.30 of checks. Month 1 is December, whose
        // payments are 1.50 + 20.00.
        QCOMPARE(table.collectorTotal(Series::Checks, 2), Money::fromCents(10030));
        QCOMPARE(table.monthTotal(Series::Payments, 1), Money::fromCents(2150));
    }

    void oneMonthAndEmptyRanges()
    {
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillCollections(*c);
        // December alone: ANN's 0.30 of checks and 20.00 paid, and 1.50 without collector.
        Collections::Query december;
        // from equal to to makes a one-month range, and collectors with no money in it are left
        // out of the table.
        december.from = december.to = QDate(2025, 12, 1);
        const Collections::Table table(december, Collections::read(*c, december));
        QCOMPARE(table.collectors(), (QStringList{QString(), QStringLiteral("ANN")}));
        // Cell (0, 0) is December without collector: the 1.50 paid on account 206, which has no
        // Account row.
        QCOMPARE(table.amount(Series::Both, 0, 0), Money::fromCents(150));
        QCOMPARE(table.amount(Series::Checks, 1, 0), Money::fromCents(30));
        QCOMPARE(table.amount(Series::Payments, 1, 0), Money::fromCents(2000));
        // A range that ends before it starts, and a year without money.
        Collections::Query backwards = collectionsFixtureQuery();
        // After the swap, from is 1 February 2026 and to is 1 November 2025, and read returns
        // nothing.
        std::swap(backwards.from, backwards.to);
        QVERIFY(Collections::read(*c, backwards).isEmpty());
        Collections::Query empty;
        empty.from = QDate(2020, 1, 1);
        empty.to = QDate(2020, 12, 1);
        // With no rows the table still has twelve months and no collectors, and the CSV ends in a
        // Total line of twelve month zeros and a zero total.
        const Collections::Table none(empty, Collections::read(*c, empty));
        QVERIFY(none.collectors().isEmpty());
        QCOMPARE(none.months().size(), 12);
        QCOMPARE(Collections::csvLines(empty, none).last(),
                 QStringLiteral("Total,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00"));
    }

    void csvLinesHoldTheFiguresAndTheTotalLast_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<QStringList>("lines");
        // Amounts carry two decimals with a point, the empty collector is written "(none)", and an
        // apostrophe goes before the collector that begins with "=".
        QTest::newRow("both") << Series::Both
                              << QStringList{
                                     QStringLiteral("Collector,2025-11,2025-12,2026-01,2026-02,Total"),
                                     QStringLiteral("(none),10.00,1.50,47.00,0.00,58.50"),
                                     QStringLiteral("'=A1,0.00,0.00,0.00,5.00,5.00"),
                                     QStringLiteral("ANN,100.00,20.30,0.00,30.05,150.35"),
                                     QStringLiteral("BOB,12.34,0.00,250.00,75.25,337.59"),
                                     QStringLiteral("Total,122.34,21.80,297.00,110.30,551.44")};
        // Only checks are summed here, so ANN's December is 0.30 and the Total line drops to
        // 480.55.
        QTest::newRow("checks") << Series::Checks
                                << QStringList{
                                       QStringLiteral("Collector,2025-11,2025-12,2026-01,2026-02,Total"),
                                       QStringLiteral("(none),10.00,0.00,40.00,0.00,50.00"),
                                       QStringLiteral("'=A1,0.00,0.00,0.00,5.00,5.00"),
                                       QStringLiteral("ANN,100.00,0.30,0.00,0.00,100.30"),
                                       QStringLiteral("BOB,0.00,0.00,250.00,75.25,325.25"),
                                       QStringLiteral("Total,110.00,0.30,290.00,80.25,480.55")};
    }
    void csvLinesHoldTheFiguresAndTheTotalLast()
    {
        QFETCH(Series, series);
        QFETCH(QStringList, lines);
        TORVALE_FRESH_DATABASE(db, true);
        auto c = db.open();
        fillCollections(*c);
        const Collections::Query q = collectionsFixtureQuery(series);
        // The same query goes to read, to Table and to csvLines, so the row's series governs the
        // figures, while the months header comes from the query's range.
        QCOMPARE(Collections::csvLines(q, Collections::Table(q, Collections::read(*c, q))), lines);
    }
};

QTEST_GUILESS_MAIN(TestCollections)
#include "tst_collections.moc"
