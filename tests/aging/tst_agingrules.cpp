// The aging's rules without a database: the buckets' bounds and tables,
// the work tables of a run, and the grid rows of the aging window.
#include "aging/AgingRules.h"
#include "core/values/DateEntry.h"
#include "core/values/Money.h"

#include <QLocale>
#include <QTest>

using namespace torvale;

// Checks the aging rules with no database and no window: the five buckets' table names and day
// bounds, the tables a run drops, and how an age in days maps to a bucket or to a reason for
// staying unaged. It also checks the texts built for bucket totals, the unaged summary, column
// titles and widths, and grid rows. Tests that format text set the default locale, build their
// texts, and restore the previous locale before any comparison, so a failing check never leaves
// the locale changed.
class TestAgingRules : public QObject
{
    Q_OBJECT

private slots:
    void bucketTablesAndBounds()
    {
        QStringList invoice, container, bounds;
        for (const AgingBucket &b : AgingRules::buckets()) {
            invoice << b.invoiceTable;
            container << b.containerTable;
            bounds << QStringLiteral("%1-%2").arg(b.lower).arg(b.upper);
        }
        QCOMPARE(invoice, (QStringList{"DAYS0", "DAYS30", "DAYS60", "DAYS90", "DAYS120"}));
        QCOMPARE(container, (QStringList{"DAYSAC0", "DAYSAC30", "DAYSAC60", "DAYSAC90", "DAYSAC120"}));
        // Both bounds are exclusive: bucket 0 (0-31) takes ages 1 to 30 and bucket 4 (120-3000)
        // takes 121 to 2999, as the bucketOf rows below require.
        QCOMPARE(bounds, (QStringList{"0-31", "30-61", "60-91", "90-121", "120-3000"}));
    }

    void droppedTablesCoverEveryBucket()
    {
        // Every table a run makes is dropped first (names match without case).
        QStringList dropped;
        // The invoice side's and the container side's drop lists are joined and lowered, so a name
        // matches whatever case either list uses.
        for (const QString &t : AgingRules::invoiceWorkTables() + AgingRules::containerWorkTables())
            dropped << t.toLower();
        // Four work tables plus two tables per bucket give 14 made names. Every one must be
        // dropped before it is made.
        QStringList made{"ageinvoice", "agepaid", "agematched", "ageacinvoice"};
        for (const AgingBucket &b : AgingRules::buckets())
            made << b.invoiceTable.toLower() << b.containerTable.toLower();
        for (const QString &t : made)
            QVERIFY2(dropped.contains(t), qPrintable(t));
        for (const QString &t : AgingRules::agedNeverMade()) {
            QVERIFY(dropped.contains(t.toLower()));
            QVERIFY(!made.contains(t.toLower()));
        }
        // The exact count also catches an extra or repeated drop. The 18 covers the 14 made names
        // plus the names that are only dropped.
        QCOMPARE(dropped.size(), 18);
    }

    void bucketOfAnAge_data()
    {
        QTest::addColumn<int>("age"); // -9999: no date
        QTest::addColumn<int>("bucket");
        QTest::addColumn<int>("reason"); // when in no bucket
        using R = AgingRules::UnagedReason;
        // A row whose bucket is -1 gives the reason to expect. The other rows carry R::NoDate as a
        // filler, because the reason is compared only when the line is in no bucket.
        const struct
        {
            const char *name;
            int age;
            int bucket;
            R reason;
        } rows[] = {{"a year ahead", -365, -1, R::BilledTodayOrLater},
                    {"tomorrow", -1, -1, R::BilledTodayOrLater},
                    {"today", 0, -1, R::BilledTodayOrLater},
                    {"1", 1, 0, R::NoDate},
                    {"30", 30, 0, R::NoDate},
                    {"31", 31, 1, R::NoDate},
                    {"60", 60, 1, R::NoDate},
                    {"61", 61, 2, R::NoDate},
                    {"91", 91, 3, R::NoDate},
                    {"120", 120, 3, R::NoDate},
                    {"121", 121, 4, R::NoDate},
                    {"2999", 2999, 4, R::NoDate},
                    {"3000", 3000, -1, R::OlderThanLastBand},
                    {"40000", 40000, -1, R::OlderThanLastBand},
                    {"no date", -9999, -1, R::NoDate}};
        // The reason goes into the data table as an int so it can be fetched with QFETCH(int,
        // ...).
        for (const auto &r : rows)
            QTest::newRow(r.name) << r.age << r.bucket << int(r.reason);
    }

    void bucketOfAnAge()
    {
        QFETCH(int, age);
        QFETCH(int, bucket);
        QFETCH(int, reason);
        // A reason the call must overwrite when the line is in no bucket.
        auto why = AgingRules::UnagedReason(reason == 0 ? 2 : 0);
        // The -9999 sentinel becomes an empty optional, which is how bucketOf is given a line
        // without a date.
        const std::optional<int> given = age == -9999 ? std::nullopt : std::optional<int>(age);
        QCOMPARE(AgingRules::bucketOf(given, &why), bucket);
        if (bucket < 0)
            QCOMPARE(int(why), reason);
        // The overload without a reason pointer must pick the same bucket.
        QCOMPARE(AgingRules::bucketOf(given), bucket);
    }

    void totalAndUnagedTexts()
    {
        // A default-constructed QLocale is a copy of the current default, kept so it can be
        // restored after the texts are built.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // 123456750 cents gives "1,234,567.50" under en_US, after "Total" and a newline.
        const QString total = AgingRules::bucketTotalText(Money::fromCents(123456750));
        const QString zero = AgingRules::bucketTotalText(Money());
        // An empty summary gives a one-line text with no newline.
        const QString none = AgingRules::unagedText({});
        // UnagedSummary is indexed by the UnagedReason value, each slot holding a line count and
        // an amount. The text lists slots 0, 1 and 2 in that order, skips empty ones, and writes
        // "line" for a count of 1. For example 21500 cents becomes 215.00, 10 becomes 0.10 and
        // -500 becomes -5.00.
        AgingRules::UnagedSummary some{};
        some[0] = {2, Money::fromCents(21500)};
        some[2] = {1, Money::fromCents(10)};
        const QString two = AgingRules::unagedText(some);
        some[1] = {3, Money::fromCents(-500)};
        const QString three = AgingRules::unagedText(some);
        // The locale is restored before the comparisons, so a failing QCOMPARE cannot return with
        // en_US still set.
        QLocale::setDefault(previous);

        QCOMPARE(total, QStringLiteral("Total\n1,234,567.50"));
        QCOMPARE(zero, QStringLiteral("Total\n0.00"));
        QCOMPARE(none, QStringLiteral("Not aged: none"));
        QCOMPARE(two, QStringLiteral("Not aged:\n2 lines billed today or later: 215.00\n"
                                     "1 line without a date: 0.10"));
        QCOMPARE(three, QStringLiteral("Not aged:\n2 lines billed today or later: 215.00\n"
                                       "3 lines older than the last band (3000 days or more): -5.00\n"
                                       "1 line without a date: 0.10"));
    }

    void columnTitlesAndWidths()
    {
        QCOMPARE(AgingRules::columnTitles(),
                 (QStringList{"INV", "INV  DATE", "A/B  NUMBER", "DST", "A/B  DATE", "REF  NUM", "C", "AC",
                              "CHARGE", "PAID"}));
        // There is one width in twips for each of the ten titles above, in the same order.
        const auto &w = AgingRules::columnWidthsTwips();
        QCOMPARE(std::vector<int>(w.begin(), w.end()),
                 (std::vector<int>{800, 700, 800, 1200, 600, 900, 1000, 400, 400, 800}));
    }

    void gridRows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C");
        QTest::newRow("en_US") << QStringLiteral("en_US");
    }

    void gridRows()
    {
        QFETCH(QString, locale);
        const QLocale previous;
        // Here "C" goes through the string constructor. The row texts must come out the same in
        // both locales.
        QLocale::setDefault(QLocale(locale));
        const QDate invoiced(2026, 1, 5);
        const QDate billed(2026, 1, 3);
        // Values are passed in column order: invoice number, invoice date, airbill number, DST,
        // airbill date, reference, C, AC (null), charge and paid (null).
        const QString invoiceRow =
            AgingRules::invoiceRowText({QStringLiteral("700123"), invoiced, qlonglong(12345678),
                                        QStringLiteral("BOG"), billed, qlonglong(4401), QStringLiteral("P"),
                                        QVariant(), Money::fromCents(125050).toVariant(), QVariant()});
        const QString containerRow =
            AgingRules::containerRowText({qlonglong(87654321), qlonglong(4402), invoiced,
                                          QStringLiteral("RB"), Money::fromCents(7500).toVariant()});
        QLocale::setDefault(previous);

        const QStringList cells = invoiceRow.split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), 12); // eleven cells, a tab after the last
        QCOMPARE(cells.at(0), QStringLiteral("      "));
        QCOMPARE(cells.at(1), QStringLiteral("700123"));
        QCOMPARE(cells.at(3), QStringLiteral("12345678"));
        QCOMPARE(cells.at(4), QStringLiteral("BOG"));
        QCOMPARE(cells.at(6), QStringLiteral("4401"));
        QCOMPARE(cells.at(8), QString());                // no adjustment code
        // 125050 cents becomes "1250.5" with no trailing zero and no grouping, in both locales.
        QCOMPARE(cells.at(9), QStringLiteral("1250.5")); // a plain number
        QCOMPARE(cells.at(10), QString());               // not paid
        QCOMPARE(cells.at(11), QString());
        // The invoice date and the airbill date, in the form a date is typed in.
        QCOMPARE(cells.at(2), DateEntry::formatDate(invoiced));
        // Parsing the cell gives back the date, so the grid text has the same form a user types
        // in.
        QCOMPARE(DateEntry::parseDate(cells.at(2)), std::optional<QDate>(invoiced));
        QCOMPARE(cells.at(5), DateEntry::formatDate(billed));

        // The container row starts with the ACTION cell. Cells the line has no value for hold a
        // single space, and the charge of 7500 cents shows as "75".
        const QStringList ac = containerRow.split(QLatin1Char('\t'));
        QCOMPARE(ac.size(), 12);
        QCOMPARE(ac.at(0), QStringLiteral("ACTION"));
        QCOMPARE(ac.at(1), QStringLiteral(" "));
        QCOMPARE(ac.at(2), cells.at(2)); // invoice date
        QCOMPARE(ac.at(3), QStringLiteral("87654321"));
        QCOMPARE(ac.at(4), QStringLiteral(" "));
        QCOMPARE(ac.at(5), cells.at(2)); // the invoice date again under "A/B  DATE"
        QCOMPARE(ac.at(6), QStringLiteral("4402"));
        QCOMPARE(ac.at(7), QStringLiteral(" "));
        QCOMPARE(ac.at(8), QStringLiteral("RB"));
        QCOMPARE(ac.at(9), QStringLiteral("75"));
        // Unlike the invoice row's empty PAID cell, the container row's PAID cell holds a space.
        QCOMPARE(ac.at(10), QStringLiteral(" "));
    }
};

QTEST_GUILESS_MAIN(TestAgingRules)
#include "tst_agingrules.moc"
