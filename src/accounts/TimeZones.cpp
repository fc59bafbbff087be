#include "accounts/TimeZones.h"

#include <QHash>

namespace torvale::TimeZones {

namespace {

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
    return table().contains(name);
}

QStringList states(const QString &zone)
{
    return table().value(zone);
}

} // namespace torvale::TimeZones
