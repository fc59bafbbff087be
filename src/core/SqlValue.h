#pragma once

#include "core/Dialect.h"

#include <QByteArray>
#include <QVariant>

namespace torvale {

// The number at the start of a text, as VAL reads it: blanks, tabs and line
// ends anywhere are skipped, a sign, digits, a decimal point and an exponent
// are taken, reading stops at the first other character; 0 when there is no
// number at all ("12A" is 12, "A12" is 0, " 1 207" is 1207).
double leadingNumber(const QByteArray &text);

// A date, date/time or time stored as text ("2026-12-15", "2026-12-15 09:30:00",
// "09:30:00"); an invalid QVariant when the text is not of that shape.
QVariant parseStoredMoment(const char *text, int length, ColumnType type);

} // namespace torvale
