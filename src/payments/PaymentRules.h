#pragma once

#include "core/values/Money.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace torvale {

// The payment screen's checks and sums, free of any window.
namespace PaymentRules {

// The invoice grid's columns.
enum GridColumn {
    ColCustomer = 0,
    ColInvoice = 1,
    ColAccount = 2,
    ColAirline = 3,
    ColOrigin = 4,
    ColDestination = 5,
    ColAirWay = 6,
    ColCharge = 7,
    ColPay = 8,
    ColPaid = 9,
    GridColumns = 10
};

// The tag that marks a line for payment in its Pay cell.
QString tag();
bool isTagged(const QString &payCell);

// An account or item number as typed: blanks around, then digits only (a
// leading sign is taken). None for anything else, so nothing but a number
// reaches a statement.
std::optional<qint64> typedWholeNumber(const QString &text);
// The numeric value of the leading whole number of a text, 0 when there is
// none ("00123" and "123abc" give 123).
qint64 leadingNumber(const QString &text);

// Panel 1 after a search: "1 record " for one line, else " 3 records ".
QString recordCountText(int lines);

// The sum of the Charge cells of the tagged rows, exact. None, with the
// row in *badRow, when a tagged row's Charge is not an amount.
struct ChargeCells
{
    QString pay;
    QString charge;
};
std::optional<Money> taggedTotal(const QVector<ChargeCells> &rows, int *badRow = nullptr);

// Whether a key pressed in the item box runs the item search: Enter always,
// any other key (but Backspace) when the box held exactly seven characters
// before it, so that the eighth character searches without Enter.
bool itemKeySearches(int key, int lengthBefore);

// The air waybill serial as the batch and its transmission file hold it:
// eight digits. A serial of one to seven digits is a number whose leading
// zeros were lost in the client's data: they are put back ("1234567" gives
// "01234567"). None for anything else (more digits, not a number).
std::optional<QString> transmissionSerial(const QString &serial);
// Why an invoice line cannot be posted into the batch, whose transmission
// file holds a serial of eight digits and an airline and an origin of three
// characters at most: one sentence naming the line by invoice, account and
// item; empty when the line can be posted.
QString postingProblem(const QString &invoice, const QString &account, const QString &airline,
                       const QString &origin, const QString &serial);

// A page number typed into an input box: a whole number that fits a page
// (blanks around allowed); none for anything else.
std::optional<int> pageNumber(const QString &text);

// One work-table row as the page listing reads it.
struct PageRow
{
    QVariant page; // null when the row has no page
    QString airBill;
    QVariant payment;    // Money or null
    QVariant adjustment; // Money or null
};
// The page listing: one line per row of the page, in table order (air
// waybill, three blanks, the payment right-aligned in ten characters, three
// blanks, the adjustment with a blank or minus before it), then "Total: "
// and the page's total in the locale's currency format.
QStringList pageListing(const QVector<PageRow> &rows, int page, const QLocale &locale = QLocale());

} // namespace PaymentRules
} // namespace torvale
