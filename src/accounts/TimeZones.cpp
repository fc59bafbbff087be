/*
 * Two lookup sets built on fixed tables. TimeZones maps six US zone names to the state codes
 * listed for each, and builds the name list and the name-to-states hash once, on first use.
 * DebtorTime maps a state or territory code to an IANA zone and converts a moment into that zone.
 * It then says whether the moment falls within weekday office hours, which it reads leniently from
 * several time formats. A state that spans two zones gets only the zone of its larger part.
 */
#include "accounts/TimeZones.h"

#include "accounts/Recalls.h"

#include <QHash>

namespace torvale::TimeZones {

namespace {

// One row of the zone table: a zone name and its states as one blank-separated string.
struct Zone
{
    const char *name;
    const char *states;
};

// Blank-separated state lists.
const Zone zones[] = {
    {"HAWAII", "HI"},
    {"ALASKA", "AK"},
    {"PACIFIC", "CA ID NV OR WA"},
    {"MOUNTAIN", "AZ CO ID KS MT NE NM ND OR SD TX UT WY"},
    {"CENTRAL", "AL AR FL IL IN IA KS KY LA MI MN MS MO NE ND OK SD TN TX WI"},
    {"EASTERN", "CT DE DC FL GA IN KY ME MD MA MI NH NJ NY NC OH PA RI SC TN VT VA WV"},
};

const QHash<QString, QStringList> &table()
{
    // Built once, on the first call, by the immediately invoked lambda; C++ makes initialising a
    // function-local static thread-safe.
    static const QHash<QString, QStringList> t = [] {
        QHash<QString, QStringList> h;
        for (const Zone &z : zones)
            h.insert(QString::fromLatin1(z.name), QString::fromLatin1(z.states).split(QLatin1Char(' ')));
        return h;
    }();
    return t;
}

} // namespace

const QStringList &names()
{
    // Kept in table order, HAWAII through EASTERN, whereas the hash's order is unspecified.
    static const QStringList n = [] {
        QStringList l;
        for (const Zone &z : zones)
            l << QString::fromLatin1(z.name);
        return l;
    }();
    return n;
}

bool isZone(const QString &name)
{
    // Case-sensitive: only "PACIFIC" is a zone, not "pacific".
    return table().contains(name);
}

QStringList states(const QString &zone)
{
    // An unknown zone gives an empty list.
    return table().value(zone);
}

} // namespace torvale::TimeZones

namespace torvale::DebtorTime {

namespace {

// One row of the state table: a two-letter code, an IANA zone name and the split flag.
struct StateZone
{
    const char *state;
    const char *zone;
    bool split; // the state lies in two zones; the zone is that of its larger part
};

// The 50 states, the District of Columbia and the inhabited territories.
const StateZone stateZones[] = {
    {"AL", "America/Chicago", false},
    {"AK", "America/Anchorage", true}, // the western Aleutians keep Hawaii-Aleutian time
    {"AZ", "America/Phoenix", false},  // no daylight saving
    {"AR", "America/Chicago", false},
    {"CA", "America/Los_Angeles", false},
    {"CO", "America/Denver", false},
    {"CT", "America/New_York", false},
    {"DE", "America/New_York", false},
    {"DC", "America/New_York", false},
    {"FL", "America/New_York", true}, // the western panhandle is Central
    {"GA", "America/New_York", false},
    {"HI", "Pacific/Honolulu", false},
    {"ID", "America/Boise", true}, // the northern panhandle is Pacific
    {"IL", "America/Chicago", false},
    {"IN", "America/Indiana/Indianapolis", true}, // the north-west and south-west corners are Central
    {"IA", "America/Chicago", false},
    {"KS", "America/Chicago", true},  // four western counties are Mountain
    {"KY", "America/New_York", true}, // the western half is Central
    {"LA", "America/Chicago", false},
    {"ME", "America/New_York", false},
    {"MD", "America/New_York", false},
    {"MA", "America/New_York", false},
    {"MI", "America/Detroit", true}, // four Upper Peninsula counties are Central
    {"MN", "America/Chicago", false},
    {"MS", "America/Chicago", false},
    {"MO", "America/Chicago", false},
    {"MT", "America/Denver", false},
    {"NE", "America/Chicago", true}, // the western part is Mountain
    {"NV", "America/Los_Angeles", false},
    {"NH", "America/New_York", false},
    {"NJ", "America/New_York", false},
    {"NM", "America/Denver", false},
    {"NY", "America/New_York", false},
    {"NC", "America/New_York", false},
    {"ND", "America/Chicago", true}, // the south-west is Mountain
    {"OH", "America/New_York", false},
    {"OK", "America/Chicago", false},
    {"OR", "America/Los_Angeles", true}, // most of Malheur County is Mountain
    {"PA", "America/New_York", false},
    {"RI", "America/New_York", false},
    {"SC", "America/New_York", false},
    {"SD", "America/Chicago", true}, // the western half is Mountain
    {"TN", "America/Chicago", true}, // East Tennessee is Eastern
    {"TX", "America/Chicago", true}, // El Paso and Hudspeth counties are Mountain
    {"UT", "America/Denver", false},
    {"VT", "America/New_York", false},
    {"VA", "America/New_York", false},
    {"WA", "America/Los_Angeles", false},
    {"WV", "America/New_York", false},
    {"WI", "America/Chicago", false},
    {"WY", "America/Denver", false},
    {"PR", "America/Puerto_Rico", false},
    {"VI", "America/St_Thomas", false},
    {"GU", "Pacific/Guam", false},
    {"MP", "Pacific/Saipan", false},
    {"AS", "Pacific/Pago_Pago", false},
};

const StateZone *find(const QString &state)
{
    // Example: " ny " becomes "NY". A key that is not exactly two characters long is rejected
    // before the linear search.
    const QString key = state.trimmed().toUpper();
    if (key.size() != 2)
        return nullptr;
    for (const StateZone &s : stateZones)
        if (key == QLatin1String(s.state))
            return &s;
    return nullptr;
}

QTime timeFrom(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QTime();
    // Twelve-hour forms are tried first, through RecallText::parseTime.
    if (const std::optional<QTime> twelve = RecallText::parseTime(t))
        return *twelve;
    // "5 PM": an hour alone with its half of the day.
    const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Example: "5 PM" splits into "5" and "PM" and is retried as "5:00 PM". "5:30 PM" contains a
    // colon, so it skips this step.
    if (parts.size() == 2 && !parts.at(0).contains(QLatin1Char(':')))
        if (const std::optional<QTime> hour =
                RecallText::parseTime(parts.at(0) + QStringLiteral(":00 ") + parts.at(1)))
            return *hour;
    // Last come 24-hour forms: "17:30" or "9:05" through H:mm, "09:05" through HH:mm, "17" through
    // H. Anything else yields an invalid QTime.
    for (const QString &format : {QStringLiteral("H:mm"), QStringLiteral("HH:mm"), QStringLiteral("H")}) {
        const QTime time = QTime::fromString(t, format);
        if (time.isValid())
            return time;
    }
    return QTime();
}

} // namespace

OfficeHours officeHours(const QString &from, const QString &until)
{
    OfficeHours hours;
    // Each bound keeps OfficeHours' own default when its text is empty or unreadable, so one bad
    // field leaves the other intact.
    if (const QTime f = timeFrom(from); f.isValid())
        hours.from = f;
    if (const QTime u = timeFrom(until); u.isValid())
        hours.until = u;
    return hours;
}

std::optional<QTimeZone> zoneOf(const QString &state)
{
    const StateZone *s = find(state);
    if (!s)
        return std::nullopt;
    // A zone name the system's time-zone data does not know gives an invalid QTimeZone, which is
    // treated like an unknown state.
    QTimeZone zone(QByteArray(s->zone));
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

QStringList splitStates()
{
    QStringList states;
    for (const StateZone &s : stateZones)
        if (s.split)
            states << QStringLiteral("%1 %2").arg(QLatin1String(s.state), QLatin1String(s.zone));
    return states;
}

bool isOpen(const QDateTime &local, const OfficeHours &hours)
{
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so Saturday and Sunday are closed. An invalid
    // date gives 0 and is closed too.
    const int weekday = local.date().dayOfWeek();
    if (weekday < Qt::Monday || weekday > Qt::Friday)
        return false;
    const QTime t = local.time();
    // The start is inclusive and the end exclusive. With hours 9:00 to 17:00, 16:59 is open and
    // 17:00 is closed.
    return t >= hours.from && t < hours.until;
}

std::optional<LocalTime> localTime(const QString &state, const QDateTime &now, const OfficeHours &hours)
{
    const std::optional<QTimeZone> zone = zoneOf(state);
    if (!zone || !now.isValid())
        return std::nullopt;
    LocalTime local;
    // now may be in any zone. toTimeZone gives the same moment as the state's wall-clock time, so
    // the weekday and hours are judged locally.
    local.time = now.toTimeZone(*zone);
    // The abbreviation is taken for this moment, so it follows daylight saving as the system's
    // zone data records it.
    local.zoneName = zone->abbreviation(local.time);
    local.open = isOpen(local.time, hours);
    return local;
}

QString closedWord()
{
    return QStringLiteral("closed");
}

QString text(const LocalTime &time)
{
    // Example: 4:05 PM in a zone abbreviated CST, outside the hours, reads "4:05 PM CST, closed".
    const QString shown = time.time.toString(QStringLiteral("h:mm AP")) + QLatin1Char(' ') + time.zoneName;
    return time.open ? shown : shown + QStringLiteral(", ") + closedWord();
}

} // namespace torvale::DebtorTime
