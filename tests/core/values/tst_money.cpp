// Exact amounts: parsing what users and files type, arithmetic, the formats
// the windows show, and the forms the databases hand back.
#include "core/values/Money.h"

#include <QTest>

#include <stdexcept>

using namespace torvale;

// Lets std::optional<qint64> be a QTest column, so a row can expect either a cent count or the
// empty refusal.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Reduces an optional Money to its cents so QCOMPARE can compare and print it; an empty optional
// stays empty.
std::optional<qint64> centsOf(const std::optional<Money> &m)
{
    return m ? std::optional<qint64>(m->cents()) : std::nullopt;
}

// The empty optional; rows that expect a refusal use it.
const std::optional<qint64> refused;

// "C" maps to QLocale::c(), any other name to the locale of that name.
QLocale localeNamed(const QString &name)
{
    return name == QLatin1String("C") ? QLocale::c() : QLocale(name);
}

} // namespace

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void sumsAreExact();
    void arithmeticPastTheRangeThrows();
    void formats_data();
    void formats();
    void storedText_data();
    void storedText();
    void storedReal_data();
    void storedReal();
    void storedRealReadsAsItsShortestText();
    void variantHoldsMoneyNotADouble();
};

void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<std::optional<qint64>>("cents");
    using C = std::optional<qint64>;
    // Under the C locale a comma groups thousands and the point marks decimals.
    QTest::newRow("12.34 is 1234 cents") << "12.34"
                                         << "C" << C(1234);
    QTest::newRow("thousands separator") << "1,234.5"
                                         << "C" << C(123450);
    QTest::newRow("millions") << "1234567.89"
                              << "C" << C(123456789);
    QTest::newRow("grouped millions") << "1,234,567.89"
                                      << "en_US" << C(123456789);
    QTest::newRow("negative whole") << "-7"
                                    << "C" << C(-700);
    QTest::newRow("explicit plus") << "+3.10"
                                   << "C" << C(310);
    QTest::newRow("blanks around") << "  42 "
                                   << "C" << C(4200);
    QTest::newRow("no whole part") << ".25"
                                   << "C" << C(25);
    QTest::newRow("point without decimals") << "5."
                                            << "C" << C(500);
    // More than two decimals round half away from zero: 12.345 gives 1235 cents, -12.345 gives
    // -1235, and 0.005 gives one cent.
    QTest::newRow("three decimals round up") << "12.345"
                                             << "C" << C(1235);
    QTest::newRow("three decimals round down") << "12.344"
                                               << "C" << C(1234);
    QTest::newRow("negative half away from zero") << "-12.345"
                                                  << "C" << C(-1235);
    // Rounding weighs the decimals as a whole: rounding one digit at a time from the end would
    // carry 0.0049999 to 0.005 and then to a cent, but the result is 0.
    QTest::newRow("many decimals just below half") << "0.0049999"
                                                   << "C" << C(0);
    QTest::newRow("half a cent") << "0.005"
                                 << "C" << C(1);
    QTest::newRow("negative half a cent") << "-0.005"
                                          << "C" << C(-1);
    // maxCents is 999,999,999,999,999.99 in cents; grouped or not, both signs reach it.
    QTest::newRow("largest amount") << "999,999,999,999,999.99"
                                    << "C" << C(Money::maxCents);
    QTest::newRow("largest negative") << "-999999999999999.99"
                                      << "C" << C(-Money::maxCents);
    // 999999999999999.995 rounds one cent past maxCents and is refused, as is any sixteenth whole
    // digit.
    QTest::newRow("rounds past the largest") << "999999999999999.995"
                                             << "C" << refused;
    QTest::newRow("sixteen whole digits") << "1000000000000000"
                                          << "C" << refused;
    // Leading zeros do not count against the digit limit: twenty-one digits still give 1250 cents.
    QTest::newRow("leading zeros") << "000000000000000000012.50"
                                   << "C" << C(1250);
    QTest::newRow("empty") << ""
                           << "C" << refused;
    QTest::newRow("blank") << "   "
                           << "C" << refused;
    QTest::newRow("letters") << "abc"
                             << "C" << refused;
    QTest::newRow("letter after digits") << "12A"
                                         << "C" << refused;
    QTest::newRow("two points") << "1.2.3"
                                << "C" << refused;
    QTest::newRow("exponent") << "1e5"
                              << "C" << refused;
    QTest::newRow("sign alone") << "-"
                                << "C" << refused;
    QTest::newRow("point alone") << "."
                                 << "C" << refused;
    // A group separator may not open the text or follow the decimal point.
    QTest::newRow("separator first") << ",5"
                                     << "C" << refused;
    QTest::newRow("separator after point") << "1.2,5"
                                           << "C" << refused;
    QTest::newRow("currency sign") << "$5"
                                   << "C" << refused;
    QTest::newRow("blank inside") << "1 234"
                                  << "C" << refused;
    // Under de_DE the point groups and the comma marks decimals, so a second comma is refused.
    QTest::newRow("German decimal comma") << "1.234,5"
                                          << "de_DE" << C(123450);
    QTest::newRow("German refuses a second comma") << "1,2,3"
                                                   << "de_DE" << refused;
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(std::optional<qint64>, cents);
    QCOMPARE(centsOf(Money::parse(text, localeNamed(locale))), cents);
}

// Cents add exactly: 0.1 plus 0.2 is 0.3, a thousand tenths are 10000 cents, and 100.00 less
// 100.01 is -1 cent.
void TestMoney::sumsAreExact()
{
    const Money tenth = *Money::parse(u"0.1");
    QCOMPARE(tenth + *Money::parse(u"0.2"), *Money::parse(u"0.3"));
    Money total;
    for (int i = 0; i < 1000; ++i)
        total += tenth;
    QCOMPARE(total.cents(), qint64(10000));
    QCOMPARE((total - *Money::parse(u"100.01")).cents(), qint64(-1));
    // Unary minus negates the cents, and amounts order by cents, with -1 cent below a default
    // Money.
    QCOMPARE(-Money::fromCents(250), Money::fromCents(-250));
    QVERIFY(Money::fromCents(-1) < Money());
    QVERIFY(Money::fromCents(100) > Money::fromCents(99));
}

// fromCents takes cents past maxCents; sums throw std::overflow_error only past qint64's own
// limits, so max - 1 plus 1 lands exactly on the maximum.
void TestMoney::arithmeticPastTheRangeThrows()
{
    const Money huge = Money::fromCents(std::numeric_limits<qint64>::max() - 1);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, huge + Money::fromCents(2));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                             Money::fromCents(std::numeric_limits<qint64>::min()) - Money::fromCents(1));
    QCOMPARE((huge + Money::fromCents(1)).cents(), std::numeric_limits<qint64>::max());
}

void TestMoney::formats_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("usCurrency");
    QTest::addColumn<QString>("germanGrouped");
    // Plain drops trailing zeros, decimal keeps two places, US currency puts negatives in
    // parentheses, and German groups with points and a decimal comma.
    QTest::newRow("trailing zero dropped") << qint64(123450) << "1234.5"
                                           << "1234.50"
                                           << "$1,234.50"
                                           << "1.234,50";
    QTest::newRow("whole dollars") << qint64(-700) << "-7"
                                   << "-7.00"
                                   << "($7.00)"
                                   << "-7,00";
    QTest::newRow("cents only") << qint64(30) << "0.3"
                                << "0.30"
                                << "$0.30"
                                << "0,30";
    QTest::newRow("one cent") << qint64(5) << "0.05"
                              << "0.05"
                              << "$0.05"
                              << "0,05";
    QTest::newRow("negative cents") << qint64(-5) << "-0.05"
                                    << "-0.05"
                                    << "($0.05)"
                                    << "-0,05";
    QTest::newRow("zero") << qint64(0) << "0"
                          << "0.00"
                          << "$0.00"
                          << "0,00";
    QTest::newRow("largest") << Money::maxCents << "999999999999999.99"
                             << "999999999999999.99"
                             << "$999,999,999,999,999.99"
                             << "999.999.999.999.999,99";
}

void TestMoney::formats()
{
    QFETCH(qint64, cents);
    QFETCH(QString, plain);
    QFETCH(QString, decimal);
    QFETCH(QString, usCurrency);
    QFETCH(QString, germanGrouped);
    const Money m = Money::fromCents(cents);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(m.toPlainString(), plain);
    // The plain form under German is the plain text with its point swapped for a comma, with no
    // grouping.
    QCOMPARE(m.toPlainString(german), QString(plain).replace(QLatin1Char('.'), QLatin1Char(',')));
    QCOMPARE(m.toDecimalString(), decimal);
    QCOMPARE(m.toCurrencyString(us), usCurrency);
    QCOMPARE(m.toGroupedString(german), germanGrouped);
    // German currency is the grouped text, a no-break space (U+00A0) and the euro sign (U+20AC).
    QCOMPARE(m.toCurrencyString(german), germanGrouped + QChar(0x00a0) + QChar(0x20ac));
    // What is shown reads back as the same amount.
    QCOMPARE(Money::parse(m.toPlainString()), std::optional<Money>(m));
    // Grouped text reads back under the locale that made it, and plain text reads back under
    // parse's defaults.
    QCOMPARE(Money::parse(m.toGroupedString(us), us), std::optional<Money>(m));
    QCOMPARE(Money::parse(m.toGroupedString(german), german), std::optional<Money>(m));
}

void TestMoney::storedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<qint64>>("cents");
    using C = std::optional<qint64>;
    // NUMERIC(19,4) text carries four decimals; it rounds to cents half away from zero, so 0.1250
    // gives 13 and -0.1250 gives -13.
    QTest::newRow("four decimals of NUMERIC(19,4)") << QByteArray("1234.5000") << C(123450);
    QTest::newRow("fourth decimal rounds") << QByteArray("0.1250") << C(13);
    QTest::newRow("negative fourth decimal") << QByteArray("-0.1250") << C(-13);
    QTest::newRow("largest the column holds") << QByteArray("999999999999999.9900") << C(Money::maxCents);
    // Stored text may carry an exponent: 1.5e+3 gives 150000 cents, 1.5e-05 rounds to 0, and
    // 1e+300 is past the range and refused.
    QTest::newRow("exponent") << QByteArray("1.5e+3") << C(150000);
    QTest::newRow("small exponent") << QByteArray("1.5e-05") << C(0);
    QTest::newRow("huge exponent") << QByteArray("1e+300") << refused;
    QTest::newRow("text") << QByteArray("n/a") << refused;
    QTest::newRow("trailing letters") << QByteArray("12A") << refused;
    QTest::newRow("empty") << QByteArray("") << refused;
}

void TestMoney::storedText()
{
    QFETCH(QByteArray, text);
    QFETCH(std::optional<qint64>, cents);
    QCOMPARE(centsOf(Money::fromStoredText(text)), cents);
}

void TestMoney::storedReal_data()
{
    QTest::addColumn<double>("real");
    QTest::addColumn<std::optional<qint64>>("cents");
    using C = std::optional<qint64>;
    // 0.1 + 0.2 in double arithmetic lands just above 0.3, yet reads as 30 cents.
    QTest::newRow("0.1 + 0.2 summed by the database") << 0.1 + 0.2 << C(30);
    QTest::newRow("1234567.89") << 1234567.89 << C(123456789);
    // 12.345 is stored as 12.3449999...; it was typed as 12.345 and rounds up.
    QTest::newRow("three decimals as typed") << 12.345 << C(1235);
    QTest::newRow("negative three decimals") << -12.345 << C(-1235);
    // Fifteen significant digits still give every cent: 999999999999999.
    QTest::newRow("fifteen digits") << 9999999999999.99 << C(999999999999999);
    QTest::newRow("whole") << 1e6 << C(100000000);
    // A real past maxCents, or NaN, is refused.
    QTest::newRow("beyond the largest") << 1e18 << refused;
    QTest::newRow("not a number") << std::nan("") << refused;
}

void TestMoney::storedReal()
{
    QFETCH(double, real);
    QFETCH(std::optional<qint64>, cents);
    QCOMPARE(centsOf(Money::fromStoredReal(real)), cents);
}

// A REAL is read as the decimal text it prints as, whatever the way.
void TestMoney::storedRealReadsAsItsShortestText()
{
    // Prints the real with the fewest digits that read back as the same double, then reads that
    // text; fromStoredReal must agree with it.
    auto asText = [](double real) {
        return Money::fromStoredText(QByteArray::number(real, 'g', QLocale::FloatingPointShortest));
    };
    std::vector<double> reals;
    // Steps of 7 thousandths from -200 to 200 give about 57,000 reals, many ending in a 5 in the
    // thousandths, a half cent.
    for (qint64 thousandths = -200000; thousandths <= 200000; thousandths += 7)
        reals.push_back(double(thousandths) / 1000); // half cents among them
    // Seven cent amounts, seven offsets near and at half a cent, and both signs give 98 reals near
    // the rounding edge.
    for (qint64 cents : {qint64(0), qint64(1), qint64(99), qint64(12345678), qint64(99999999999),
                         qint64(100000000000), qint64(123456789012345)})
        for (double offset : {0.0, 0.004, 0.005, 0.0050001, 0.0049999, -0.005, 0.3})
            for (double sign : {1.0, -1.0})
                reals.push_back(sign * (double(cents) / 100 + offset));
    reals.push_back(0.1 + 0.2);
    reals.push_back(1.0 / 3);
    reals.push_back(2.675); // stored below 2.675
    reals.push_back(1.005);
    for (double real : reals) {
        const std::optional<Money> direct = Money::fromStoredReal(real);
        const std::optional<Money> text = asText(real);
        // On a mismatch the message shows the real with 17 significant digits, enough to name the
        // exact double.
        QVERIFY2(direct.has_value() == text.has_value() && (!direct || direct->cents() == text->cents()),
                 qPrintable(QByteArray::number(real, 'g', 17)));
    }
}

void TestMoney::variantHoldsMoneyNotADouble()
{
    // toVariant holds a Money, not a double: it shows as the plain text and compares equal only
    // for the same cents.
    const QVariant v = Money::fromCents(123450).toVariant();
    QVERIFY(Money::isMoney(v));
    QCOMPARE(v.toString(), QStringLiteral("1234.5"));
    QVERIFY(!v.canConvert<double>());
    QCOMPARE(v, Money::fromCents(123450).toVariant());
    QVERIFY(v != Money::fromCents(123451).toVariant());
    QCOMPARE(centsOf(Money::fromValue(v)), std::optional<qint64>(123450));
    // fromValue also reads an integer as whole units, 12 giving 1200 cents, and text in grouped or
    // four-decimal form; words and a null variant are refused.
    QCOMPARE(centsOf(Money::fromValue(QVariant(qlonglong(12)))), std::optional<qint64>(1200));
    QCOMPARE(centsOf(Money::fromValue(QVariant(QStringLiteral("1,234.5")))), std::optional<qint64>(123450));
    QCOMPARE(centsOf(Money::fromValue(QVariant(QStringLiteral("1234.5000")))), std::optional<qint64>(123450));
    QCOMPARE(centsOf(Money::fromValue(QVariant(QStringLiteral("twelve")))), refused);
    QCOMPARE(centsOf(Money::fromValue(QVariant())), refused);
}

// QTEST_APPLESS_MAIN runs the slots with no application object.
QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
