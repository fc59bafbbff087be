#pragma once

#include <QString>
#include <QStringList>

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
} // namespace torvale
