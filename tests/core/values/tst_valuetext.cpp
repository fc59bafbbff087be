// Typed amounts: one rule for every amount a person types into the program
// (bound boxes through parseFieldText, the ledger, the searches through
// Money::parseTyped), under the C locale, en_US and de_DE: a group separator
// only between whole groups of three digits, and nothing the database could
// not give back exactly.
#include "core/db/DbError.h"
#include "core/values/Money.h"
#include "core/values/ValueText.h"

#include <QTest>

using namespace torvale;

namespace {

// What a typed text gives: an amount, not an amount, or too large.
struct Typed
{
    enum Kind { Amount, NotAnAmount, TooLarge } kind = NotAnAmount;
    qint64 cents = 0;
};

Typed amount(qint64 cents)
{
    return Typed{Typed::Amount, cents};
}
const Typed refused{Typed::NotAnAmount, 0};
const Typed tooLarge{Typed::TooLarge, 0};

} // namespace

Q_DECLARE_METATYPE(Typed)

class TestValueText : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void typedAmounts_data();
    void typedAmounts();
};

void TestValueText::typedAmounts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Typed>("expected");
    // Each text with what it gives where the decimal point is "." (C,
    // en_US) and where it is "," (de_DE).
    const struct
    {
        const char *text;
        Typed pointDecimal;
        Typed commaDecimal;
    } cases[] = {
        {"125,50", refused, amount(12550)},
        {"12,50", refused, amount(1250)},
        {"1,2,3", refused, refused},
        {"1,250", amount(125000), amount(125)},
        {"1,250.75", amount(125075), refused},
        {"1.250,75", refused, amount(125075)},
        {"12,345,678.9", amount(1234567890), refused},
        {"12.345.678,9", refused, amount(1234567890)},
        {"1250,750", refused, amount(125075)},
        {"1,2500", refused, amount(125)},
        {"1,250,", refused, refused},
        {"1,,250", refused, refused},
        {"1.2.3", refused, refused},
        {"12.50", amount(1250), refused},
        {"-1,250.5", amount(-125050), refused},
        {"1250.75", amount(125075), refused},
        {"1250,75", refused, amount(125075)},
        {"0.1", amount(10), refused},
        {"12A", refused, refused},
        {"9999999999999.99", amount(Money::maxTypedCents), refused},
        {"9,999,999,999,999.99", amount(Money::maxTypedCents), refused},
        {"9.999.999.999.999,99", refused, amount(Money::maxTypedCents)},
        {"-9999999999999", amount(-999999999999900), amount(-999999999999900)},
        {"10000000000000", tooLarge, tooLarge},
        {"-10000000000000", tooLarge, tooLarge},
        {"10,000,000,000,000.00", tooLarge, refused},
        {"10.000.000.000.000,00", refused, tooLarge},
        {"9999999999999.995", tooLarge, refused}, // rounds to 10,000,000,000,000.00
        {"999999999999999.99", tooLarge, refused},
    };
    for (const char *locale : {"C", "en_US", "de_DE"}) {
        const bool commaDecimal = QByteArray(locale) == "de_DE";
        for (const auto &c : cases)
            QTest::addRow("%s %s", locale, c.text)
                << QString::fromLatin1(locale) << QString::fromLatin1(c.text)
                << (commaDecimal ? c.commaDecimal : c.pointDecimal);
    }
}

void TestValueText::typedAmounts()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(Typed, expected);
    const QLocale l = locale == QLatin1String("C") ? QLocale::c() : QLocale(locale);
    QLocale::setDefault(l);

    Money::TypedProblem problem = Money::TypedProblem::None;
    const std::optional<Money> typed = Money::parseTyped(text, l, &problem);
    QCOMPARE(typed.has_value(), expected.kind == Typed::Amount);
    if (typed)
        QCOMPARE(typed->cents(), expected.cents);
    else
        QCOMPARE(problem, expected.kind == Typed::TooLarge ? Money::TypedProblem::TooLarge
                                                           : Money::TypedProblem::NotAnAmount);

    // A bound box reads the same, and a refusal names the field.
    try {
        const QVariant value = parseFieldText(text, ColumnType::Amount, QStringLiteral("Check Amount"));
        QVERIFY2(expected.kind == Typed::Amount, qPrintable(value.toString()));
        QCOMPARE(Money::fromValue(value)->cents(), expected.cents);
    } catch (const DbError &e) {
        QVERIFY2(expected.kind != Typed::Amount, qPrintable(e.description()));
        QVERIFY2(e.description().contains(QLatin1String("Check Amount")), qPrintable(e.description()));
        QVERIFY2(e.description().contains(QLatin1Char('"') + text + QLatin1Char('"')),
                 qPrintable(e.description()));
        const QString largest = locale == QLatin1String("de_DE") ? QStringLiteral("9.999.999.999.999,99")
                                                                 : QStringLiteral("9,999,999,999,999.99");
        if (expected.kind == Typed::TooLarge)
            QVERIFY2(e.description().contains(largest), qPrintable(e.description()));
    }
}

QTEST_APPLESS_MAIN(TestValueText)
#include "tst_valuetext.moc"
