#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace torvale {

// The one way the program reads a typed date and shows a date on screen,
// whatever the locale:
// - month/day/year, each separated by '/', with a one- or two-digit month
//   and day;
// - a two-digit year 00-29 is 2000-2029 and 30-99 is 1930-1999; a
//   four-digit year is taken as typed;
// - a day that does not exist (2/30/26) is refused.
// Dates are shown as month/day/two-digit year where that reads back to the
// same date (1930-2029), else with the four-digit year.
namespace DateEntry {

std::optional<QDate> parseDate(const QString &text);
// A date, optionally followed by a time: "h:mm" or "h:mm:ss" on the 24-hour
// clock, or with AM/PM and an hour from 1 to 12.
std::optional<QDateTime> parseDateTime(const QString &text);
std::optional<QTime> parseTime(const QString &text);

QString formatDate(const QDate &date);
QString formatTime(const QTime &time); // "2:05 PM"
QString formatDateTime(const QDateTime &dateTime);

} // namespace DateEntry
} // namespace torvale
