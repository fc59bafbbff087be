#pragma once

// Reading a list statement's text and its rows, for the record set's own files
// (RecordSet.cpp, RecordSetWindow.cpp).

#include "core/db/Connection.h"

#include <QString>

#include <utility>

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

// Hands every row of a result to `take` as a record set row, its values
// (or its raw bytes) moved in.
template <typename Row, typename Take> void takeRows(QueryResult &result, Take take)
{
    for (QVariantList &values : result.rows) {
        Row row;
        row.values = std::move(values);
        take(std::move(row));
    }
    for (QByteArray &raw : result.rawRows) {
        Row row;
        row.raw = std::move(raw);
        take(std::move(row));
    }
}

} // namespace torvale::RecordSetSql
