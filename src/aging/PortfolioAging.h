#pragma once

#include "core/files/ReportDocument.h"
#include "core/values/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <array>
#include <optional>

namespace torvale {

class Connection;
class Dialect;

// The whole portfolio aged as of a day, grouped by collector, account or
// portfolio. The rule:
//
// - an invoice line counts when it is dated on or before the as-of day;
// - what is still open on it is its charge less the Paid rows of the same
//   air waybill serial number with a cash date on or before the as-of day,
//   never below zero; a line with nothing open drops out;
// - its age is the whole days from its date to the as-of day, and puts it
//   in one of five buckets: 0-30 (the as-of day itself is 0), 31-60, 61-90,
//   91-120, 121 and over.
//
// The database works it out with one grouped statement; the program reads
// one row per group.
namespace PortfolioAging {

constexpr int bucketCount = 5;

enum class Grouping { Collector, Account, Portfolio };

// "collector", "account", "portfolio" (the command line's words), and back.
QString groupingWord(Grouping by);
std::optional<Grouping> groupingFromWord(const QString &word);
// The title of the group column: "Collector", "Account", "Portfolio".
QString groupingTitle(Grouping by);

// The bucket (from 0) of a line `age` days old at the as-of day; -1 for a
// line dated after it (a negative age).
int bucketOfAge(int age);
// "0-30", "31-60", "61-90", "91-120", "121+".
const std::array<QString, bucketCount> &bucketTitles();

// What is asked: the day, the grouping, and optionally only the accounts of
// one collector or one portfolio (the drill-down from a group row).
struct Query
{
    QDate asOf;
    Grouping by = Grouping::Collector;
    std::optional<QString> collector; // compared without regard to case
    std::optional<QString> portfolio;
};

// One group's figures.
struct Row
{
    QString group; // the collector (upper case), the account number, the portfolio; empty for none
    qlonglong openLines = 0;
    std::array<Money, bucketCount> buckets{};

    Money total() const;
    // What is over 90 days (91-120 and 121+).
    Money over90() const;
    bool operator==(const Row &o) const
    {
        return group == o.group && openLines == o.openLines && buckets == o.buckets;
    }
};

// The total of every row, its group empty.
Row totalOf(const QVector<Row> &rows);
// The share of the total over 90 days in tenths of a percent, rounded half
// up (0 for a total of 0): 1 of 3 dollars is 333.
int over90Permille(const Row &row);
// That share as text: "33.3%".
QString over90Text(const Row &row);
// The group as a window shows it: "(none)" for an empty one.
QString groupText(const QString &group);

// The grouped statement and its values.
struct Statement
{
    QString sql;
    QVariantList params;
    // The amounts come back as whole cents (SQLite, which keeps amounts as
    // REAL and sums them exactly only as integers) or as amounts (PostgreSQL).
    bool amountsInCents = false;
};
Statement statementFor(const Dialect &dialect, const Query &query);
// One result row of the statement (group, lines, five buckets) as a Row.
Row rowFromValues(const QVariantList &values, bool amountsInCents);

// Runs the statement; rows in the order of their groups (accounts by number).
// Throws DbError.
QVector<Row> read(Connection &connection, const Query &query);

// The report of the rows: title "Portfolio aging as of <day> by <grouping>",
// the group, open lines, the five buckets and the total as columns, amounts
// as Money. With `withShare` a last column "Over 90" holds the share text.
// The total row is the document's total row (its group "Total").
ReportDocument reportFor(const Query &query, const QVector<Row> &rows, bool withShare);
// The lines of the CSV file: the columns above without the share, then the
// total row as the last line, its group written "Total". Amounts are plain
// numbers with two decimals and a point; texts that look like formulas are
// made inert as in every CSV export.
QStringList csvLines(const Query &query, const QVector<Row> &rows);

// How many groups the chart shows at most.
constexpr int chartGroups = 20;
// The chart of the rows: a stacked bar of the five buckets per group, from
// green (0-30) to dark red (121+). Up to `maxGroups` groups stand in the
// order given (the table's order); of more, the `maxGroups` largest by
// total stand from the largest down (ties in the order given), and the
// chart's note says so: "The 20 largest of 1,234 accounts by total, with
// 12.3% of the open amount." Groups with nothing open are left out either way.
ReportChart chartFor(const Query &query, const QVector<Row> &rows, int maxGroups = chartGroups);

} // namespace PortfolioAging
} // namespace torvale
