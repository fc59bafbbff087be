#pragma once

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace torvale {

// An amount of money, exact: a whole number of cents in 64 bits.
//
// Whole cents rather than four decimals: every amount the agency handles is
// money with cents (invoice lines, payments, checks, the whole cents of the
// transmission records), every window shows two decimals, and 64-bit cents
// hold the largest amount a NUMERIC(19,4) column holds to the cent
// (999,999,999,999,999.99), which four decimals in 64 bits cannot
// (they stop at 922,337,203,685,477.5807). Digits past the cent in text or
// in the database are rounded half away from zero when they are read.
//
// Money goes in a QVariant as itself (QVariant::fromValue); such a variant
// converts to QString (the plain form) but deliberately not to double.
class Money
{
public:
    // The largest amount a money column holds, to the cent.
    static constexpr qint64 maxCents = 99'999'999'999'999'999LL;

    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }
    // Whole dollars; nothing when they are beyond the largest amount.
    static std::optional<Money> fromDollars(qint64 dollars);

    // Text a user or a file typed: blanks around, an optional sign, digits
    // with or without thousands separators, an optional decimal point and any
    // number of decimals ("1,234.5", "-7", ".25", "12.345" gives 12.35).
    // The decimal point and the group separator are the locale's; "." and ","
    // are taken under every locale whose decimal point is ".". A separator
    // stands only between whole groups of three digits of the whole part
    // ("1,250" but not "125,50", "12,50" or "1,2,3"). Nothing for text that
    // is not an amount (empty, letters, two points, misplaced separators, an
    // exponent, more than the largest amount).
    static std::optional<Money> parse(QStringView text, const QLocale &locale = QLocale::c());

    // The largest amount a person may type (either sign): 9,999,999,999,999.99.
    // Every database the program works with gives it back exactly; SQLite
    // keeps an amount with cents as a REAL, exact to fifteen significant
    // digits only, so from 10,000,000,000,000.00 up it would be stored
    // rounded.
    static constexpr qint64 maxTypedCents = 999'999'999'999'999LL;
    enum class TypedProblem { None, NotAnAmount, TooLarge };
    // An amount a person typed into a field, the one rule for every typed
    // amount: parse() under the locale, then refused beyond maxTypedCents.
    // Nothing when refused, with the reason in *problem when asked for.
    static std::optional<Money> parseTyped(QStringView text, const QLocale &locale = QLocale(),
                                           TypedProblem *problem = nullptr);

    // A number as a database gives it in text: an optional sign, digits, an
    // optional decimal point and an optional exponent ("1234.5000",
    // "1e+15"). No separators.
    static std::optional<Money> fromStoredText(QByteArrayView text);
    // A number SQLite stored as REAL: read through its shortest decimal form
    // that reads back as the same double ("0.3", not 0.2999...), then rounded
    // to the cent. Exact for every amount of at most 15 significant digits
    // (below 10,000,000,000,000 with cents), which is what a double keeps.
    static std::optional<Money> fromStoredReal(double value);
    // A value read from the database or handed in by a caller: Money itself,
    // a whole number (dollars), a number the database computed (a sum on
    // SQLite, through fromStoredReal), or text (through parse, then
    // fromStoredText). Nothing for a null or anything else.
    static std::optional<Money> fromValue(const QVariant &value);

    qint64 cents() const { return m_cents; }
    bool isZero() const { return m_cents == 0; }
    bool isNegative() const { return m_cents < 0; }

    // Exact; throws std::overflow_error past 64 bits of cents.
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator-() const;
    Money &operator+=(Money other) { return *this = *this + other; }
    Money &operator-=(Money other) { return *this = *this - other; }

    friend bool operator==(Money a, Money b) { return a.m_cents == b.m_cents; }
    friend bool operator!=(Money a, Money b) { return a.m_cents != b.m_cents; }
    friend bool operator<(Money a, Money b) { return a.m_cents < b.m_cents; }
    friend bool operator>(Money a, Money b) { return a.m_cents > b.m_cents; }
    friend bool operator<=(Money a, Money b) { return a.m_cents <= b.m_cents; }
    friend bool operator>=(Money a, Money b) { return a.m_cents >= b.m_cents; }

    // A plain number without trailing zeros or separators: "1234.5", "-7",
    // "0.3"; the decimal point is the locale's.
    QString toPlainString(const QLocale &locale = QLocale::c()) const;
    // Two decimals, "." and no separators: "1234.50", "-7.00". This is the
    // form handed to the database.
    QString toDecimalString() const;
    // The locale's currency format with two decimals: "$1,234.50",
    // "($7.00)" in en_US; "1.234,50 €" in de_DE.
    QString toCurrencyString(const QLocale &locale = QLocale()) const;
    // Two decimals with the locale's decimal point and group separators:
    // "1,234.50", "-7.00".
    QString toGroupedString(const QLocale &locale = QLocale()) const;

    QVariant toVariant() const { return QVariant::fromValue(*this); }
    static bool isMoney(const QVariant &value);

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

} // namespace torvale

Q_DECLARE_METATYPE(torvale::Money)
