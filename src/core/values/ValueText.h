#pragma once

#include "core/db/Dialect.h"
#include "core/values/Money.h"

#include <QLocale>
#include <QString>
#include <QVariant>

namespace torvale {

// How the windows show and read the values of the tables: one place for the
// bound text boxes, the grids and the reports, free of any widget.

// The text a bound box shows: dates in the one form the date-entry rule
// reads back (core/values/DateEntry.h; a date/time at midnight as its date), amounts as a plain number
// without trailing zeros ("1234.5"), other numbers as they are.
QString fieldText(const QVariant &value);

// The text a grid cell shows: dates and times as the date-entry rule shows them, amounts and
// other fractions with two decimals ("1234.50"), yes/no as "True"/"False".
QString gridText(const QVariant &value);

// The message for a typed amount that Money::parseTyped refused, naming the
// field: not an amount (with an example in the locale's form), or too large.
QString typedAmountMessage(const QString &typed, const QString &fieldName, Money::TypedProblem problem,
                           const QLocale &locale = QLocale());

// A typed text as a value of a column's kind: empty gives null for numbers
// and dates; amounts go through Money::parseTyped under the current locale;
// dates follow the date-entry rule whatever the locale.
// Throws DbError(InvalidOperation) naming the field when the text does not
// fit ("12A" for an amount, "13/45/2026" for a date).
QVariant parseFieldText(const QString &text, ColumnType type, const QString &fieldName);

} // namespace torvale
