#pragma once

#include "core/db/Dialect.h"
#include "core/values/Money.h"

#include <QString>
#include <QVariant>

namespace torvale {

// An amount column as a SUM adds it exactly: its cents as a whole number on
// SQLite (which keeps amounts as binary fractions), the numeric column
// itself on PostgreSQL.
inline QString exactAmount(const Dialect &d, const QString &column)
{
    if (d.isSqlite())
        return QStringLiteral("CAST(round(%1 * 100) AS INTEGER)").arg(column);
    return column;
}

// A sum of exactAmount read back, in cents when the statement ran on
// SQLite; a NULL sum is no money.
inline Money summedAmount(const QVariant &sum, bool inCents)
{
    if (sum.isNull() || !sum.isValid())
        return Money();
    if (inCents)
        return Money::fromCents(sum.toLongLong());
    return Money::fromValue(sum).value_or(Money());
}

} // namespace torvale
