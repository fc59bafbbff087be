#pragma once

#include <QString>

namespace torvale {

class RecordSet;

// Looks through an open list for the first row whose field equals a typed
// value. The value is only ever compared, so any character may be typed,
// quotes and percent signs included. An apostrophe and a backtick are the
// same letter in every comparison: apostrophes are stored as backticks, so
// "O'Hara" finds "O`Hara". Needs QtCore and the record set only.
namespace SearchList {

enum class Compare {
    Number, // as numbers: "0042" finds 42; a value that is no number finds nothing
    Text,   // as texts, without regard to letter case and surrounding blanks
    Exact,  // the stored text exactly as typed
};

// The index (from 0) of the first row, from `fromRow` on, whose field
// matches; -1 when none does. Throws DbError when the list is closed or has
// no such field. Does not move the list.
int findRow(const RecordSet &list, const QString &field, const QString &value, Compare how, int fromRow = 0);

// True for a typed account number: digits, with an optional sign and decimal
// point, and blanks around them. A letter anywhere makes it no number.
bool isNumber(const QString &text);

} // namespace SearchList
} // namespace torvale
