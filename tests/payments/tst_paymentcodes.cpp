// The amount field and the day code of the transmission records.
#include "payments/PaymentCodes.h"

#include <QTest>

using namespace torvale;

class tst_PaymentCodes : public QObject
{
    Q_OBJECT

private slots:
    void amountToCents_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("cents");
        // The field is eight characters: the cents as digits, left-aligned and padded with blanks,
        // so "7" gives "700" and five blanks, and zero gives "000".
        QTest::newRow("zero") << "0"
                              << "000     ";
        QTest::newRow("whole") << "7"
                               << "700     ";
        QTest::newRow("twelve") << "12"
                                << "1200    ";
        QTest::newRow("one decimal") << "7.5"
                                     << "750     ";
        QTest::newRow("half") << "0.5"
                              << "50      ";
        QTest::newRow("one cent") << "0.01"
                                  << "1       ";
        // Decimal arithmetic keeps 12.34 at exactly 1234 cents rather than one cent short.
        QTest::newRow("no binary error") << "12.34"
                                         << "1234    ";
        QTest::newRow("no binary error 2") << "0.29"
                                           << "29      ";
        QTest::newRow("stored with four decimals") << "100.0500"
                                                   << "10005   ";
        QTest::newRow("whole with decimals") << "12.00"
                                             << "1200    ";
        // Nine digits do not fit in eight characters and are written whole, with neither padding
        // nor cutting.
        QTest::newRow("nine digits written whole") << "1234567.89"
                                                   << "123456789";
        QTest::newRow("eight digits") << "999999.99"
                                      << "99999999";
        QTest::newRow("negative") << "-7.5"
                                  << "-750    ";
        QTest::newRow("negative whole") << "-12"
                                        << "-1200   ";
        // A third decimal rounds half away from zero: 12.345 gives 1235 and -0.125 gives -13.
        QTest::newRow("three decimals round up") << "12.345"
                                                 << "1235    ";
        QTest::newRow("three decimals round down") << "12.344"
                                                   << "1234    ";
        QTest::newRow("half away from zero, negative") << "-0.125"
                                                       << "-13     ";
        // Only the leading number counts: trailing text is dropped, and a text with no number, the
        // empty one included, gives the zero field.
        QTest::newRow("leading number only") << "12.5 paid"
                                             << "1250    ";
        QTest::newRow("no number") << "abc"
                                   << "000     ";
        QTest::newRow("empty") << ""
                               << "000     ";
        QTest::newRow("blanks before") << "  3.1"
                                       << "310     ";
        // The comma ends the number, so "1,234.56" reads as 1 and gives "100".
        QTest::newRow("separator ends the number") << "1,234.56"
                                                   << "100     ";
    }
    void amountToCents()
    {
        QFETCH(QString, amount);
        QFETCH(QString, cents);
        const std::optional<QString> got = torvale::amountToCents(amount);
        // Every row above yields a field; only an amount too large for any amount gives none.
        QVERIFY(got.has_value());
        QCOMPARE(*got, cents);
        // An amount already held exactly gives the same field (a text with
        // a thousands separator reads differently: its leading number ends
        // at the separator).
        if (const std::optional<Money> held = Money::parse(amount); held && !amount.contains(u','))
            QCOMPARE(torvale::amountToCents(*held), cents);
    }

    // Twenty-three digits exceed any amount, so no field is made at all.
    void amountBeyondAnyAmount() { QVERIFY(!torvale::amountToCents(u"99999999999999999999999").has_value()); }

    void dayOfYearCode_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("code");
        // The code is the day of the year in three digits with leading zeros.
        QTest::newRow("first day") << QDate(2026, 1, 1) << "001";
        QTest::newRow("first of February") << QDate(2026, 2, 1) << "032";
        QTest::newRow("last day, common year") << QDate(2003, 12, 31) << "365";
        QTest::newRow("last day, leap year") << QDate(2004, 12, 31) << "366";
        // 29 February is day 60 (31 + 29); the hundredth day falls on 10 April in a common year
        // (31 + 28 + 31 + 10).
        QTest::newRow("leap day") << QDate(2024, 2, 29) << "060";
        QTest::newRow("hundredth") << QDate(2026, 4, 10) << "100";
    }
    void dayOfYearCode()
    {
        QFETCH(QDate, date);
        QFETCH(QString, code);
        QCOMPARE(torvale::dayOfYearCode(date), code);
    }
};

QTEST_GUILESS_MAIN(tst_PaymentCodes)
#include "tst_paymentcodes.moc"
