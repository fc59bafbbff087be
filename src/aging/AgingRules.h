#pragma once

#include "core/values/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <optional>

namespace torvale {

// One age bucket: the items older than `lower` days and younger than `upper`
// days (both bounds exclusive), kept in the table `invoiceTable` (invoices)
// and `containerTable` (container invoices), shown under `title`.
struct AgingBucket
{
    int lower = 0;
    int upper = 0;
    QString invoiceTable;
    QString containerTable;
    QString title;
};

namespace AgingRules {

constexpr int bucketCount = 5;

// The five buckets, youngest first ("0-30" ... "121 +").
const std::array<AgingBucket, bucketCount> &buckets();

// Why a line is in no bucket.
enum class UnagedReason {
    BilledTodayOrLater, // its age is 0 days or less
    OlderThanLastBand,  // as old as the last bucket's upper bound, or older
    NoDate              // it has no (usable) invoice date
};
constexpr int unagedReasonCount = 3;

// The bucket (from 0) a line of `age` days falls in, as the run's bucket
// statements place it; -1 for a line in none, with the reason in *reason.
// No age is a line without a date.
int bucketOf(std::optional<int> age, UnagedReason *reason = nullptr);

// The lines in no bucket for one reason, and their charges.
struct UnagedLines
{
    int lines = 0;
    Money amount;
    bool operator==(const UnagedLines &o) const { return lines == o.lines && amount == o.amount; }
};
using UnagedSummary = std::array<UnagedLines, unagedReasonCount>;

// What the aging window shows beside a bucket: "Total" over the sum of the
// charges it lists, two decimals.
QString bucketTotalText(Money total);
// What it shows under the buckets: "Not aged: none", or "Not aged:" and a
// line per reason that has lines ("2 lines billed today or later: 215.00").
QString unagedText(const UnagedSummary &unaged);

// The work tables each run drops first, invoice side then container side,
// in the order the run drops them. Some are never created (see agedNeverMade).
QStringList invoiceWorkTables();
QStringList containerWorkTables();
// The names of the work-table set the run drops but never creates.
QStringList agedNeverMade();

// The aging window's columns: the titles over grid columns 1 to 10 (column 0
// has none) and the widths in twips of columns 0 to 9.
QStringList columnTitles();
const std::array<int, 10> &columnWidthsTwips();

// One grid row as tab-separated text, a tab after the last cell. An invoice
// row takes the ten values InvoiceNumber, InvoiceDate, ItemSerialNumber,
// ShipmentDestination, AirbillDate, AirWaybillReferenceNumber,
// ChargeCodeType, AdjustmentCode, TotalCharge, pay; a container row the five
// values ItemSerialNumber, AirWaybillReferenceNumber, InvoiceDate,
// ActionCode, TotalCharge. Values show as a bound field shows them (dates in
// the date-entry form, amounts as plain numbers); null is an empty cell.
QString invoiceRowText(const QVariantList &values);
QString containerRowText(const QVariantList &values);
// The first cell of a container row.
QString containerMark();

} // namespace AgingRules
} // namespace torvale
