#pragma once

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
