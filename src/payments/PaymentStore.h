#pragma once

#include "core/values/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace torvale {

class Connection;
class Dialect;

// The statements of the payment screen and the invoice viewer on the
// receivables tables and the payment work table. Every value is bound;
// failures throw DbError and show nothing.
namespace PaymentStore {

// The work table of the current batch.
QString workTableName();

enum class SearchBy { Account, Invoice, Item };

// The invoice lines found by a search, each as the nine texts of the payment
// screen's invoice grid: Customer Name, Invoice, Account, A/N, Org, Dst, Air
// Way, Charge (two decimals) and Pay (a date or empty); a null is empty.
// Account and Item compare the column with the number; Invoice compares the
// numeric value of the invoice number, so leading zeros do not matter.
QVector<QStringList> findInvoiceLines(Connection &connection, SearchBy by, qint64 number);
// The statement, with one mark for the number.
QString searchSql(const Dialect &dialect, SearchBy by);

// The process date of an earlier payment of the air waybill (serial number
// as text) by the account, from the client's record of payments; none when
// it was not paid or the payment carries no process date.
std::optional<QDate> paidProcessDate(Connection &connection, const QString &serial, qint64 account);
// The statement, with marks for the serial text and the account number.
QString paidCheckSql(const Dialect &dialect);

// One row of the work table as the posting writes it.
struct WorkRow
{
    QString account;
    QString invoice;
    QString airline;
    QString origin;
    QString destination;
    QString airBill;
    Money payment;
    QString company;
    int page = 0;
};

enum class PostOutcome { Posted, Duplicate };
// Adds the row. The table's key refuses a second row of the same air
// waybill, whichever workstation wrote the first: that is Duplicate, and
// nothing is written.
PostOutcome postPayment(Connection &connection, const WorkRow &row);
// The insert, with marks for account, invoice, airline, origin,
// destination, air waybill, payment, company and page.
QString postSql();

// The highest page of the batch; none while the work table is empty.
std::optional<int> maxPage(Connection &connection);

// Deletes the page's rows in one transaction; returns how many went.
int deletePage(Connection &connection, int page);

// The work table's columns in table order, and the statement that reads
// every row in table order.
QStringList workTableColumns();
QString workTableSql();

// The invoice viewer's lines of an account: the twelve texts Invoice, Name,
// Address1, Address2, City, State, ZipCode, Country, Phone1, Phone2, Fax and
// ReferenceNum of every line whose account number, as trimmed text, equals
// the text.
QVector<QStringList> viewerLines(Connection &connection, const QString &accountText);

} // namespace PaymentStore
} // namespace torvale
