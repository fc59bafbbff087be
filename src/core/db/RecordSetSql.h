#pragma once

// Reading a list statement's text, for the record set's own files
// (RecordSet.cpp, RecordSetWindow.cpp).

#include <QString>

namespace torvale::RecordSetSql {

// The position of the first `word` (letters only, any case) at or after
// `from` that stands as a word of its own outside brackets and quotes; -1
// when there is none.
int topLevelWord(const QString &sql, QLatin1String word, int from = 0);
// The end of the select list: the first top-level FROM.
inline int topLevelFrom(const QString &sql)
{
    return topLevelWord(sql, QLatin1String("from"));
}
// Whether a name stands in a text as a word of its own, ignoring case.
bool containsWord(const QString &text, const QString &name);

} // namespace torvale::RecordSetSql
