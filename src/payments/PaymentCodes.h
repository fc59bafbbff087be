#pragma once

#include "core/values/Money.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

namespace torvale {

// The two small codes of the client's transmission records.

// An amount in dollars as whole cents: the leading number of the text (0
// when there is none) in cents, with no decimal point or separators; a
// whole number of dollars is written as its digits and "00" (0 gives "000"),
// a negative amount keeps its minus sign, and more than two decimals round
// half away from zero to the cent. Shorter results are blank-filled on the
// right to eight characters; longer ones are written whole. Empty when the
// leading number is beyond any amount the program holds.
std::optional<QString> amountToCents(QStringView amountText);
// The same field for an amount already held exactly.
QString amountToCents(Money amount);

// The day of the year of a date as three digits: 1 January is "001",
// 31 December of a leap year "366".
QString dayOfYearCode(QDate date);

} // namespace torvale
