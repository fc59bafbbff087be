#pragma once

#include "core/values/Money.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace torvale {

class Connection;
class Dialect;
class RecordSet;

// The statements of the account reports and browsers, and what is worked
// out from their rows (totals, the placement handed to a new account). No
// window, no message: the windows show what these return.
namespace ReportStore {

enum class CollectorReport {
    Balance, // the collector's rows whose placed amount and balance are both set and not 0
    Debtor,  // every row of the collector
};

// The collector as the reports compare it: without regard to case, as the
// filters do ("mbh" is MBH's account). The one parameter of the two
// statements below.
QString collectorKey(const QString &collector);

// Start, CustName, Account#, Com, PlacedAmnt, Balance, Status, CollectorID of
// CONTACT1 for one collector (one parameter: collectorKey()).
QString collectorReportSql(const Dialect &dialect, CollectorReport kind);

// Collector, Start, Placed Amnt, Cust Name, Acc # of CONTACT1 for the
// collector given (one parameter: collectorKey()), rows whose placed amount
// is not 0.
QString lastWorkedSql(const Dialect &dialect);

// Account, AccountName, ItemNumber, CustomerPaymentAmount, CashDate of Paid
// for one account (one numeric parameter), newest cash date first.
QString paymentsSql();

// The placement register's 49 columns, earliest placement first.
QString placedAccountsSql();
// The column names of placedAccountsSql(), in order.
QStringList placedAccountColumns();

// Every adjustment, in invoice-number order (the adjustments browser's rows).
QString adjustmentsSql();
// The adjustments of one account, in invoice-number order: one parameter, or
// none for the adjustments without an account number (`nullAccount`).
QString adjustmentsOfAccountSql(bool nullAccount);

// The exact sum of an amount column over every row of the set, in its
// order. An empty value counts as nothing. No value when the set has no rows
// (or is closed): the total label then keeps its caption.
std::optional<Money> columnTotal(const RecordSet &rows, const QString &column);
// What a total label shows: the sum as a plain number, or "Total:" when there is none.
QString totalText(const std::optional<Money> &total);

// The lowest account number that has payments; none when Paid is empty.
// Throws DbError.
std::optional<qlonglong> firstAccountWithPayments(Connection &connection);

// A placement as the new-account window takes it.
struct Placement
{
    QString company; // ClientName
    QString address1;
    QString address2;
    QString city;
    QString state;
    QString zip;
    QString contact; // ClientName again
    QString email;   // ClientEmail
    QString amount;  // AmountDue as a plain number; empty when the register has none
};
// The placement in row `row` (from 0) of a set read with placedAccountsSql().
Placement placementAt(const RecordSet &rows, int row);

} // namespace ReportStore

} // namespace torvale
