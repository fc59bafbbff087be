#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

namespace torvale {

class Connection;

// The shown account's open balance by age, one row per risk table. The
// tables are filled outside the program and only read here.
namespace RiskSummary {

constexpr int rowCount = 4;
constexpr int columnCount = 7;
using Row = std::array<QVariant, columnCount>;
using Rows = std::array<Row, rowCount>;

// The risk tables in row order, and the rows' titles (their brackets).
QStringList tables();
QStringList rowTitles();
// TotalBalance, 0-30, 31-60, 61-90, 91-120, 120+, 91+Percent.
QStringList columns();
QStringList columnTitles();

// Reads the first row of each table for the account whose number is the
// text `account`. A blank or non-numeric number, a missing table or a failed
// query leaves its row empty (invalid values); nothing is reported.
// `processEvents` runs once before the reads.
Rows load(Connection *connection, const QString &account, const std::function<void()> &processEvents = {});
// Asks the connection for load's rows ahead of time (Connection::prefetch).
void prefetch(Connection *connection, const QString &account);

// A cell as shown: amounts in the locale's currency format, the percentage
// with one decimal; a missing value gives an empty cell.
QString cellText(int column, const QVariant &value, const QLocale &locale = QLocale());

} // namespace RiskSummary
} // namespace torvale
