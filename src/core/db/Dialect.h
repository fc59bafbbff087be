#pragma once

#include "core/db/ConnectionString.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace torvale {

// The kinds of value the tables hold.
enum class ColumnType {
    Integer,  // whole number (account numbers, pages)
    Amount,   // money with cents
    Number,   // a number with fractions (percentages)
    Text,     // text, with a length where one is fixed
    LongText, // free notes
    Date,     // a calendar day
    DateTime, // a moment, to the second
    Time,     // a time of day
    Bool,     // yes/no
    AutoKey,  // the surrogate key of a table without a natural one
};

// Statements are written once, in the subset that SQLite and PostgreSQL both
// run; the Dialect supplies what differs between them.
//
// Names: tables and columns are created with lower-case names. Plain names
// are written unquoted (both databases then match them without regard to
// case); names with blanks, signs or reserved words go through ident(), which
// quotes the lower-case form, so "[91+Percent]" is written ident("91+Percent").
// Column titles meant for display go through title(), which keeps their case.
class Dialect
{
public:
    explicit Dialect(Provider provider) : m_provider(provider) {}

    Provider provider() const { return m_provider; }
    bool isSqlite() const { return m_provider == Provider::Sqlite; }

    // A table or column name, quoted: "air waybill serial number".
    QString ident(const QString &name) const;
    // A column alias that keeps its letters as written: "Placed Amnt".
    QString title(const QString &name) const;

    // The numeric value of the leading number of a text, 0 when there is none.
    QString val(const QString &expr) const;
    // The whole days from the date `from` to the date `to` (to - from).
    QString dayDiff(const QString &from, const QString &to) const;
    // The month of the date `expr` as text "YYYY-MM", for grouping by month.
    QString monthOf(const QString &expr) const;
    // Text of a value, for comparing a number column with a typed text.
    QString asText(const QString &expr) const;

    // Make-table: a new table holding the rows of a query.
    QString makeTable(const QString &table, const QString &select) const;
    QString dropTableIfExists(const QString &table) const;
    QString dropViewIfExists(const QString &view) const;
    // A saved query.
    QString createView(const QString &view, const QString &select) const;
    // An update through a join: UPDATE target SET assignments FROM source WHERE condition.
    QString updateFrom(const QString &target, const QString &assignments, const QString &source,
                       const QString &condition) const;

    // The column type in this database.
    QString typeName(ColumnType type, int length = 0) const;

    // A value ready to bind: dates and times become the stored text on
    // SQLite, Money its decimal text on both.
    QVariant bindable(const QVariant &value) const;

private:
    Provider m_provider;
};

// Returns `name` quoted for SQL (double quotes, inner quotes doubled), as is.
QString quoteName(const QString &name);

} // namespace torvale
