/*
 * Holds the exact cent-based amount. Every reader reduces its input to a sign, a run of decimal
 * digits and a decimal-point position. The readers cover typed text under a locale, database text
 * with an optional exponent, SQLite doubles and QVariants of several types. centsOf then turns
 * that into cents rounded half away from zero, refusing anything past maxCents. Arithmetic throws
 * on 64-bit overflow. The formatters work on the unsigned magnitude, and a converter registered at
 * load time lets a Money variant become a QString.
 */
#include "core/values/Money.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace torvale {

namespace {

// fromDollars refuses anything past this, so multiplying by 100 cannot go beyond maxCents.
constexpr qint64 maxDollars = Money::maxCents / 100; // 999,999,999,999,999

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The cents of the decimal number digits × 10^(point - digits.size()), that
// is `digits` with the decimal point after its first `point` digits, rounded
// half away from zero. Nothing when it is beyond the largest amount.
std::optional<Money> centsOf(bool negative, QByteArray digits, qint64 point)
{
    // Leading zeros carry nothing.
    int lead = 0;
    // Example: digits "0012345" with point 5 lose two zeros and become "12345" with point 3, which
    // is 123.45. Padding gives "123450"; the first five digits give 12345 cents, and the next
    // digit '0' adds nothing.
    while (lead < digits.size() && digits.at(lead) == '0')
        ++lead;
    digits.remove(0, lead);
    point -= lead;
    if (digits.isEmpty())
        return Money();
    // A point past 15 means sixteen or more whole-dollar digits, which is above maxDollars.
    if (point > 15) // more than fifteen digits of whole dollars
        return std::nullopt;
    if (point < -2) // below a thousandth of a dollar: rounds to nothing
        return Money();
    // Zeros are put in front so the point sits at index 0: "7" with point -1 becomes "07" with
    // point 0, which is 0.07.
    if (point < 0) {
        digits.prepend(QByteArray(int(-point), '0'));
        point = 0;
    }
    // This guarantees a digit at index point + 2, the thousandths digit that decides the rounding.
    if (digits.size() < point + 3)
        digits.append(QByteArray(int(point + 3 - digits.size()), '0'));
    qint64 cents = 0;
    // The first point + 2 digits are the whole cents. That is at most 17 digits, which fits in 64
    // bits.
    for (qint64 i = 0; i < point + 2; ++i)
        cents = cents * 10 + (digits.at(int(i)) - '0');
    // "12.345" has point 2: the first four digits give 1234, and the '5' after them rounds up to
    // 1235.
    if (digits.at(int(point + 2)) >= '5')
        ++cents;
    // Rounding up can carry past the limit: 999,999,999,999,999.995 gives maxCents + 1.
    if (cents > Money::maxCents)
        return std::nullopt;
    return Money::fromCents(negative ? -cents : cents);
}

// Callers pass the magnitude, so cents % 100 is between 0 and 99 and is zero-padded: 5 gives "05".
QString twoDigits(qint64 cents)
{
    return QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

void registerMoney()
{
    QMetaType::registerConverter<Money, QString>([](const Money &m) { return m.toPlainString(); });
}
// Q_CONSTRUCTOR_FUNCTION runs registerMoney during static initialization, before any Money variant
// is converted.
Q_CONSTRUCTOR_FUNCTION(registerMoney)

} // namespace

std::optional<Money> Money::fromDollars(qint64 dollars)
{
    // The bounds are symmetric, so the result stays within ±maxCents.
    if (dollars > maxDollars || dollars < -maxDollars)
        return std::nullopt;
    return Money(dollars * 100);
}

std::optional<Money> Money::parse(QStringView text, const QLocale &locale)
{
    const QStringView t = text.trimmed();
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // Under a "." decimal point a comma is also taken as a group separator, even where the
    // locale's own separator is something else.
    const bool pointIsDecimal = decimal == QLatin1String(".");
    qsizetype i = 0;
    bool negative = false;
    // One leading sign is taken: "-", "+" or the locale's negative sign compared as a single
    // character. "+" leaves the amount positive.
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+') ||
                         QStringView(locale.negativeSign()) == t.mid(i, 1))) {
        negative = t.at(i) != QLatin1Char('+');
        ++i;
    }
    QByteArray digits;
    qint64 point = -1;
    bool any = false;
    // Digits of whole dollars since the last group separator, and whether
    // there was one: a separator stands only between whole groups of three
    // digits ("1,250.75"), so "125,50" and "1,2,3" are no amounts.
    int run = 0;
    bool grouped = false;
    // True while no separator has been seen, or while the digits since the last one make a full
    // group.
    auto groupsWhole = [&] { return !grouped || run == 3; };
    while (i < t.size()) {
        const QChar c = t.at(i);
        if (isDigit(c)) {
            digits.append(char(c.unicode()));
            any = true;
            ++run;
            ++i;
        } else if (point < 0 && t.mid(i).startsWith(decimal)) {
            if (!groupsWhole())
                return std::nullopt;
            // point is the number of digits before the decimal point.
            point = digits.size();
            i += decimal.size();
        } else if (point < 0 && any &&
                   ((!group.isEmpty() && t.mid(i).startsWith(group)) ||
                    (pointIsDecimal && c == QLatin1Char(',')))) {
            // The first separator may follow one to three digits ("1,250"); later ones must follow
            // exactly three. "1,2,3" fails at the second separator with run 1, and "1234,5" fails
            // at the first with run 4.
            if (grouped ? run != 3 : run > 3)
                return std::nullopt;
            grouped = true;
            run = 0;
            // The position moves past the locale separator when it matched, and otherwise past the
            // single comma.
            i += (!group.isEmpty() && t.mid(i).startsWith(group)) ? group.size() : 1;
        } else {
            return std::nullopt;
        }
    }
    // This also refuses a short last group when there is no point: "12,50" ends with run 2.
    if (!any || (point < 0 && !groupsWhole()))
        return std::nullopt;
    // Without a point, every digit is whole dollars.
    return centsOf(negative, digits, point < 0 ? digits.size() : point);
}

std::optional<Money> Money::parseTyped(QStringView text, const QLocale &locale, TypedProblem *problem)
{
    const std::optional<Money> amount = parse(text, locale);
    TypedProblem why = TypedProblem::None;
    // parse already stops at maxCents, and the typed limit is about a hundred times lower. So
    // 10,000,000,000,000 parses but is refused as TooLarge.
    if (!amount)
        why = TypedProblem::NotAnAmount;
    else if (amount->m_cents > maxTypedCents || amount->m_cents < -maxTypedCents)
        why = TypedProblem::TooLarge;
    // *problem is written in every case, including None on success.
    if (problem)
        *problem = why;
    if (why != TypedProblem::None)
        return std::nullopt;
    return amount;
}

std::optional<Money> Money::fromStoredText(QByteArrayView text)
{
    const QByteArrayView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    // Only ASCII signs are taken; the locale plays no part in stored text.
    if (i < t.size() && (t.at(i) == '-' || t.at(i) == '+')) {
        negative = t.at(i) == '-';
        ++i;
    }
    QByteArray digits;
    qint64 point = -1;
    while (i < t.size()) {
        const char c = t.at(i);
        if (c >= '0' && c <= '9') {
            digits.append(c);
        } else if (c == '.' && point < 0) {
            point = digits.size();
        } else {
            // The loop stops at the first other character, which may start an exponent.
            break;
        }
        ++i;
    }
    // A sign or point with no digits is refused, while ".5" and "5." are accepted.
    if (digits.isEmpty())
        return std::nullopt;
    if (point < 0)
        point = digits.size();
    if (i < t.size() && (t.at(i) == 'e' || t.at(i) == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t.at(i) == '-' || t.at(i) == '+')) {
            expNegative = t.at(i) == '-';
            ++i;
        }
        qint64 exponent = 0;
        bool expDigits = false;
        while (i < t.size() && t.at(i) >= '0' && t.at(i) <= '9') {
            // The exponent is capped at 100000 so it cannot overflow. centsOf then refuses or
            // zeroes a point that far out. "1.5e2" moves the point from 1 to 3, giving 150.00.
            exponent = std::min<qint64>(exponent * 10 + (t.at(i) - '0'), 100000);
            expDigits = true;
            ++i;
        }
        if (!expDigits)
            return std::nullopt;
        point += expNegative ? -exponent : exponent;
    }
    // Anything left over, such as a separator or a letter, refuses the whole text.
    if (i != t.size())
        return std::nullopt;
    return centsOf(negative, digits, point);
}

std::optional<Money> Money::fromStoredReal(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Below a billion dollars a double is exact to far less than a hundredth
    // of a cent, so away from a half cent the nearest cent of the value is
    // the nearest cent of its shortest decimal form.
    if (std::fabs(value) < 1e9) {
        const double cents = value * 100;
        // Within 1e-4 of a half cent the double may lie on either side of the true half, so the
        // decimal text decides instead. 0.125 gives exactly 12.5 cents and falls through; its text
        // "0.125" rounds to 13. Away from a half, 12.34 gives 1234 cents directly.
        if (std::fabs(cents - std::floor(cents) - 0.5) > 1e-4)
            return Money(qint64(std::llround(cents)));
    }
    // The shortest form that reads back as the same double, written on the stack.
    char text[32];
    // Without a format, to_chars writes the shortest round-trip form, which may use an exponent
    // such as "1e+20"; fromStoredText reads that.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    if (written.ec != std::errc())
        return fromStoredText(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    return fromStoredText(QByteArrayView(text, written.ptr - text));
}

std::optional<Money> Money::fromValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (isMoney(value))
        return value.value<Money>();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Whole numbers are taken as dollars, not cents.
        return fromDollars(value.toLongLong());
    case QMetaType::ULongLong:
        // The value is compared while still unsigned, so anything beyond the qint64 range is
        // refused before it is converted.
        if (value.toULongLong() > quint64(maxDollars))
            return std::nullopt;
        return fromDollars(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromStoredReal(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString();
        // Text is tried first in the typed C-locale form, so "1,234.50" is read, and then in the
        // stored form, so "1e3" is read.
        if (auto typed = parse(text))
            return typed;
        return fromStoredText(text.toLatin1());
    }
    case QMetaType::QByteArray:
        return fromStoredText(value.toByteArray());
    default:
        return std::nullopt;
    }
}

bool Money::isMoney(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<Money>();
}

Money Money::operator+(Money other) const
{
    qint64 sum;
    // Only 64-bit overflow throws; a sum past maxCents is still returned.
    if (__builtin_add_overflow(m_cents, other.m_cents, &sum))
        throw std::overflow_error("amount out of range");
    return Money(sum);
}

Money Money::operator-(Money other) const
{
    qint64 difference;
    if (__builtin_sub_overflow(m_cents, other.m_cents, &difference))
        throw std::overflow_error("amount out of range");
    return Money(difference);
}

Money Money::operator-() const
{
    // Negation goes through subtraction, so negating the most negative value throws instead of
    // overflowing.
    return Money() - *this;
}

QString Money::toPlainString(const QLocale &locale) const
{
    // The magnitude is computed in unsigned arithmetic, which stays defined even for the most
    // negative cents.
    const quint64 magnitude = m_cents < 0 ? quint64(0) - quint64(m_cents) : quint64(m_cents);
    QString text = QString::number(magnitude / 100);
    // Trailing zero cents are dropped: 1250 cents gives "12.5", 1200 gives "12" and 1205 gives
    // "12.05".
    if (const quint64 fraction = magnitude % 100) {
        text += locale.decimalPoint();
        text += QLatin1Char(char('0' + fraction / 10));
        if (fraction % 10)
            text += QLatin1Char(char('0' + fraction % 10));
    }
    if (m_cents < 0)
        text.prepend(locale.negativeSign());
    return text;
}

QString Money::toDecimalString() const
{
    quint64 magnitude = m_cents < 0 ? quint64(0) - quint64(m_cents) : quint64(m_cents);
    char text[24];
    char *end = text + sizeof text;
    char *at = end;
    // The text is built right to left: two cent digits, the point, then at least one dollar digit;
    // -5 cents gives "-0.05". The 24 bytes hold the 20 digits of any quint64 plus the point and
    // the sign.
    for (int digit = 0; digit < 2; ++digit, magnitude /= 10)
        *--at = char('0' + magnitude % 10);
    *--at = '.';
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (m_cents < 0)
        *--at = '-';
    return QString::fromLatin1(at, end - at);
}

QString Money::toGroupedString(const QLocale &locale) const
{
    const quint64 magnitude = m_cents < 0 ? quint64(0) - quint64(m_cents) : quint64(m_cents);
    // Dollars and cents are formatted separately, so no double is involved; the locale decides
    // whether groups appear.
    QString text = locale.toString(qulonglong(magnitude / 100)) + locale.decimalPoint() +
                   twoDigits(qint64(magnitude % 100));
    if (m_cents < 0)
        text.prepend(locale.negativeSign());
    return text;
}

QString Money::toCurrencyString(const QLocale &locale) const
{
    const quint64 magnitude = m_cents < 0 ? quint64(0) - quint64(m_cents) : quint64(m_cents);
    const QString number = locale.toString(qulonglong(magnitude / 100)) + locale.decimalPoint() +
                           twoDigits(qint64(magnitude % 100));
    // The locale's pattern around one unit ("$1", "($1)", "1 €"), with the
    // amount put in place of the unit: QLocale formats fractions only
    // through double.
    QString pattern = locale.toCurrencyString(qlonglong(m_cents < 0 ? -1 : 1));
    // Only the last '1' is replaced, so the sign, the symbol and any parentheses the locale puts
    // around a negative amount stay in place. Without a '1', the number is returned with the
    // negative sign but no currency symbol.
    const qsizetype one = pattern.lastIndexOf(QLatin1Char('1'));
    if (one < 0)
        return (m_cents < 0 ? locale.negativeSign() : QString()) + number;
    return pattern.replace(one, 1, number);
}

} // namespace torvale
