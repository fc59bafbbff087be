#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace torvale {

// The six US time zones the account list can be narrowed to, each with the
// states whose accounts it holds. A state that spans two zones is in both.
namespace TimeZones {

// "HAWAII", "ALASKA", "PACIFIC", "MOUNTAIN", "CENTRAL", "EASTERN", in that order.
const QStringList &names();
bool isZone(const QString &name);
// The two-letter states of a zone; empty for a name that is not a zone.
QStringList states(const QString &zone);

} // namespace TimeZones

// The debtor's local time: the time zone of an account's STATE and whether
// the debtor's office is open at a moment.
namespace DebtorTime {

// The hours the debtors' offices take calls, in their local time, on
// weekdays: [Calling] From and Until in torvale.ini, 8:00 to 17:00 when
// unset. From is the first open minute, Until the first closed one.
struct OfficeHours
{
    QTime from{8, 0};
    QTime until{17, 0};
};
// The hours from the two texts of torvale.ini ("8:00", "17:30", "8:30 AM",
// "5 PM"); a text that is no time of day keeps its default.
OfficeHours officeHours(const QString &from, const QString &until);

// The zone of a two-letter state, district or territory (any letter case,
// blanks around it ignored). A state split between two zones takes the zone
// of its larger part. None for a text that is no state the table knows, and
// for a zone the system's time zone data lacks.
std::optional<QTimeZone> zoneOf(const QString &state);

// The states split between two zones, each with the zone it is given.
QStringList splitStates();

struct LocalTime
{
    QDateTime time;   // the moment in the debtor's zone
    QString zoneName; // the zone's abbreviation at that moment ("EST", "PDT")
    bool open = false;
};
// The debtor's time at `now` (any zone); none for a state the table does
// not know, never a guess.
std::optional<LocalTime> localTime(const QString &state, const QDateTime &now, const OfficeHours &hours);
// Open on Monday to Friday from `from` up to, not including, `until`.
bool isOpen(const QDateTime &local, const OfficeHours &hours);
// "2:05 PM EST", with ", closed" outside the office hours.
QString text(const LocalTime &time);
// The word added to a closed office's time.
QString closedWord();

} // namespace DebtorTime
} // namespace torvale
