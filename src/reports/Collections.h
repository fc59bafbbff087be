#pragma once

#include "core/files/ReportDocument.h"
#include "core/values/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <optional>

namespace torvale {

class Connection;
class Dialect;

// The money collected per collector per month over a range of months, in
// two series:
//
// - ledger checks: the GreenBook checks, by the month they were received,
//   credited to the collector of the account whose number the check
//   carries (the typed number read as a number);
// - client payments: the Paid rows, by the month of their cash date,
//   credited to the collector of the account paid.
//
// The collector is the account's as it is today, in capitals and trimmed;
// money of an account without collector, or of a number that is no
// account, goes to the group without collector (""). The database works it
// out with one grouped statement; the program reads one row per collector
// and month that has money.
namespace Collections {

enum class Series { Both, Checks, Payments };

// "both", "checks", "payments" (the command line's words), and back.
QString seriesWord(Series series);
std::optional<Series> seriesFromWord(const QString &word);
// "Checks and payments", "Ledger checks", "Client payments".
QString seriesTitle(Series series);

// The first day of the month of `day`.
QDate monthOf(const QDate &day);
// "2026-03"; a month from that text (any day in it ignored), nullopt for
// anything else.
QString monthText(const QDate &month);
std::optional<QDate> monthFromText(const QString &text);

// A range of whole months, both ends included (their first days).
struct Query
{
    QDate from;
    QDate to;
    Series series = Series::Both; // what the report and the table show

    // The twelve months up to and including the month of `today`.
    static Query lastTwelveMonths(const QDate &today);
    // The first day of every month from `from` to `to`; none when `to` is before `from`.
    QVector<QDate> months() const;
    bool isValid() const { return from.isValid() && to.isValid() && from <= to; }
};

// One row of the statement: a collector's money of one month.
struct Cell
{
    QString collector; // upper case; empty for none
    QDate month;       // its first day
    Money checks;
    Money payments;

    bool operator==(const Cell &o) const
    {
        return collector == o.collector && month == o.month && checks == o.checks && payments == o.payments;
    }
};

// The grouped statement and its values.
struct Statement
{
    QString sql;
    QVariantList params;
    // Whole cents on SQLite (which keeps amounts as REAL and sums exactly
    // only integers), amounts on PostgreSQL.
    bool amountsInCents = false;
};
Statement statementFor(const Dialect &dialect, const Query &query);

// Runs the statement: a cell per collector and month with money, ordered by
// collector, then month. Throws DbError.
QVector<Cell> read(Connection &connection, const Query &query);

// The cells laid out as collectors by months, every month of the range
// present (zero where nothing came in), with the totals.
class Table
{
public:
    Table() = default;
    Table(const Query &query, const QVector<Cell> &cells);

    const QVector<QDate> &months() const { return m_months; }
    // In the order of their characters: "" (none) first.
    const QStringList &collectors() const { return m_collectors; }

    Money amount(Series series, int collector, int month) const;
    Money collectorTotal(Series series, int collector) const;
    Money monthTotal(Series series, int month) const;
    Money total(Series series) const;

private:
    QVector<QDate> m_months;
    QStringList m_collectors;
    // [collector][month]
    QVector<QVector<Money>> m_checks;
    QVector<QVector<Money>> m_payments;
};

// The collector as a window shows it: "(none)" for an empty one.
QString collectorText(const QString &collector);

// "Collections 2025-04 to 2026-03: ledger checks" and the like.
QString titleOf(const Query &query);

// The chart of the table: a bar per month of each series the query shows
// (ledger checks and client payments stacked, for both), and a line for the
// agency's total of the months.
ReportChart chartOf(const Query &query, const Table &table);

// The report of the table in the query's series, with its chart: the collector, one column
// per month ("2026-03") and the total as columns, amounts as Money, one row
// per collector in `order` (indexes into the table's collectors; all, in
// the table's order, when empty), and the document's total row (its
// collector "Total") with the month totals and the agency's total.
ReportDocument reportFor(const Query &query, const Table &table, const QVector<int> &order = {});
// The lines of the CSV file: the report's columns, the rows, then the total
// row as the last line. Amounts are plain numbers with two decimals and a
// point; texts that look like formulas are made inert as in every CSV export.
QStringList csvLines(const Query &query, const Table &table);

} // namespace Collections
} // namespace torvale
