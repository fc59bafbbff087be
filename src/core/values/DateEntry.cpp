/*
 * Reads typed dates and times in one fixed month/day/year form and writes them back in a form the
 * same readers accept. parseDateTime splits the text at its first blank and hands the halves to
 * parseDate and parseTime. formatDateTime joins formatDate and formatTime with a blank in the same
 * way. The parsers return nothing, rather than throwing, for text that fails the pattern or names
 * a date or time that QDate or QTime rejects.
 */
#include "core/values/DateEntry.h"

#include <QRegularExpression>

namespace torvale::DateEntry {

namespace {

// Expands the year capture: "26" gives 2026, "30" gives 1930 and "2026" stays 2026. The cut at 30
// matches formatDate's short-year range of 1930-2029, so a two-digit year it writes reads back as
// the same year.
int fullYear(const QString &digits)
{
    const int year = digits.toInt();
    if (digits.size() == 4)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

} // namespace

std::optional<QDate> parseDate(const QString &text)
{
    // Static, so the pattern is compiled once. It captures month, day and year, and a three-digit
    // year fails the match.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate refuses a month or day out of range, and year 0.
    const QDate date(fullYear(m.captured(3)), m.captured(1).toInt(), m.captured(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> parseTime(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*(?:([AaPp])\\.?[Mm]\\.?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(1).toInt();
    const QString half = m.captured(4).toUpper();
    // With AM/PM the hour must be 1-12, and hour % 12 maps 12 AM to 0 and 12 PM to 12; 3 PM gives
    // 3 + 12 = 15. Without AM/PM, an hour above 23 is left to QTime to refuse.
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (half == QLatin1String("P") ? 12 : 0);
    }
    // The seconds group is optional, and an empty capture gives 0 seconds.
    const QTime time(hour, m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    // Only the first blank splits, so "1/2/26 3:05 PM" gives the date "1/2/26" and the time "3:05
    // PM"; the time pattern allows the blank before PM.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const std::optional<QDate> date = parseDate(blank < 0 ? t : t.left(blank));
    if (!date)
        return std::nullopt;
    // A date alone is taken as midnight.
    if (blank < 0)
        return QDateTime(*date, QTime(0, 0));
    const std::optional<QTime> time = parseTime(t.mid(blank + 1));
    if (!time)
        return std::nullopt;
    return QDateTime(*date, *time);
}

QString formatDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    const int year = date.year();
    // Two digits are written only where fullYear reads them back to the same year.
    const bool shortYear = year >= 1930 && year <= 2029;
    // Years outside four digits go through QDate::toString. The hand-written path below needs at
    // most ten characters: two for the month, two for the day, two slashes and four for the year.
    if (year < 1000 || year > 9999)
        return date.toString(shortYear ? QStringLiteral("M/d/yy") : QStringLiteral("M/d/yyyy"));
    // Written by hand: long lists show a date in every row.
    char text[10];
    int at = 0;
    // Writes one or two digits, and twoDigits forces a leading zero. So 3/7/2026 gives "3/7/26",
    // and 3/7/1905 writes 19 and then "05" for "3/7/1905".
    auto put = [&text, &at](int number, bool twoDigits) {
        if (twoDigits || number >= 10)
            text[at++] = char('0' + number / 10);
        text[at++] = char('0' + number % 10);
    };
    put(date.month(), false);
    text[at++] = '/';
    put(date.day(), false);
    text[at++] = '/';
    if (!shortYear)
        put(year / 100, true);
    put(year % 100, true);
    return QString::fromLatin1(text, at);
}

QString formatTime(const QTime &time)
{
    if (!time.isValid())
        return QString();
    // Hours 0 and 12 both show as 12, so 0:05 is "12:05 AM" and 12:05 is "12:05 PM". Seconds are
    // dropped.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString formatDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QString();
    return formatDate(dateTime.date()) + QLatin1Char(' ') + formatTime(dateTime.time());
}

} // namespace torvale::DateEntry
