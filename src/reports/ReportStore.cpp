/*
 * Builds the SQL text of the account reports and browsers, and works values out of the rows those
 * statements return. collectorKey() produces the one parameter of the collector and last-worked
 * statements, each of which compares upper(colid). columnTotal() and totalText() turn an amount
 * column into the text of the total label. placementAt() maps one row of the placement register
 * onto the fields of a new account. Failures are thrown as DbError, and the windows decide how to
 * show them.
 */
#include "reports/ReportStore.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/RecordSet.h"
#include "core/db/Schema.h"
#include "core/platform/FailureLog.h"
#include "core/values/ValueText.h"

#include <QStringList>

namespace torvale {
namespace ReportStore {

namespace {

// Both adjustments statements share this column list, so the browser's fields and the child grid
// below them read the same columns.
const char kAdjustmentColumns[] =
    "ItemSerialNumber,TotalCharge,AccountNumber,AirWaybillReferenceNumber,AirbillDate,InvoiceNumber,"
    "InvoiceDate,CustomerName,InitiatedBy,DtInitiated,AdjustmentCode,Remarks";

// Used only on placement-register rows, which is why its error names the register. A missing
// column throws NoSuchField instead of giving an empty value.
QString text(const RecordSet &rows, int row, const QString &column)
{
    const int field = rows.fieldIndex(column);
    if (field < 0)
        throw DbError(QStringLiteral("The placement register has no column %1.").arg(column),
                      DbError::NoSuchField);
    return fieldText(rows.valueAt(row, field));
}

} // namespace

QString collectorKey(const QString &collector)
{
    // "mbh" and "Mbh" both become "MBH". That matches upper(colid) whatever case the stored
    // collector has.
    return collector.toUpper();
}

QString collectorReportSql(const Dialect &d, CollectorReport kind)
{
    // [current] is a reserved word in PostgreSQL; the aliases keep their letters.
    QString sql = QStringLiteral("select Start, comtype as %1, outid as %2, Com, %3 as %4, balx as %5, "
                                 "Status, colid as %6 from CONTACT1 where ")
                      .arg(d.title(QStringLiteral("CustName")), d.title(QStringLiteral("Account#")),
                           d.ident(QStringLiteral("current")), d.title(QStringLiteral("PlacedAmnt")),
                           d.title(QStringLiteral("Balance")), d.title(QStringLiteral("CollectorID")));
    // Balance gives "... where current <> 0 and balx <> 0 and upper(colid) = ?", and Debtor gives
    // "... where upper(colid) = ?".
    if (kind == CollectorReport::Balance)
        sql += QStringLiteral("%1 <> 0 and balx <> 0 and ").arg(d.ident(QStringLiteral("current")));
    sql += QStringLiteral("upper(colid) = ?");
    return sql;
}

QString lastWorkedSql(const Dialect &d)
{
    // QString::arg replaces every %2, so the identifier for current goes through the dialect both
    // in the select list and in the where clause.
    return QStringLiteral("select colid as %1, Start, %2 as %3, comtype as %4, outid as %5 from CONTACT1 "
                          "where upper(colid) = ? and %2 <> 0")
        .arg(d.title(QStringLiteral("Collector")), d.ident(QStringLiteral("current")),
             d.title(QStringLiteral("Placed Amnt")), d.title(QStringLiteral("Cust Name")),
             d.title(QStringLiteral("Acc #")));
}

QString paymentsSql()
{
    return QStringLiteral(
        "select Account, AccountName, ItemNumber, CustomerPaymentAmount, CashDate from Paid "
        "where Account = ? order by CashDate desc");
}

QStringList placedAccountColumns()
{
    return Schema::placementColumnNames();
}

QString placedAccountsSql()
{
    // The columns come from one list, so the order of the statement and of placedAccountColumns()
    // always agree.
    return QStringLiteral("select %1 from PlacedAccounts Order by PlacedDate")
        .arg(placedAccountColumns().join(QLatin1Char(',')));
}

QString adjustmentsSql()
{
    return QStringLiteral("select %1 from AdjustmentTable Order by InvoiceNumber")
        .arg(QLatin1String(kAdjustmentColumns));
}

QString adjustmentsOfAccountSql(bool nullAccount)
{
    // A missing account number needs "is null", because "= ?" with a null parameter matches no
    // row. That case therefore uses a statement with no parameter.
    return QStringLiteral("select %1 from AdjustmentTable where %2 Order by InvoiceNumber")
        .arg(QLatin1String(kAdjustmentColumns),
             nullAccount ? QStringLiteral("AccountNumber is null") : QStringLiteral("AccountNumber = ?"));
}

std::optional<Money> columnTotal(const RecordSet &rows, const QString &column)
{
    if (!rows.isOpen() || rows.recordCount() == 0)
        return std::nullopt;
    const int field = rows.fieldIndex(column);
    if (field < 0)
        throw DbError(QStringLiteral("The rows have no column %1.").arg(column), DbError::NoSuchField);
    // Amounts 10.50, null, "  " and 2.25 give 12.75. A value such as "abc" in the third row throws
    // "... in row 3 ...", counting rows from 1.
    Money sum;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QVariant value = rows.valueAt(r, field);
        // An empty amount counts as nothing.
        if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
            continue;
        const std::optional<Money> amount = Money::fromValue(value);
        if (!amount)
            throw DbError(QStringLiteral("%1 in row %2 is not an amount.").arg(column).arg(r + 1));
        sum += *amount;
    }
    return sum;
}

std::optional<qlonglong> firstAccountWithPayments(Connection &connection)
{
    // min over an empty table gives a null value, and that null value leads to nullopt.
    const QVariant account = connection.scalar(QStringLiteral("select min(Account) from Paid"));
    if (account.isNull() || !account.isValid())
        return std::nullopt;
    return account.toLongLong();
}

QString totalText(const std::optional<Money> &total)
{
    return total ? total->toPlainString() : QStringLiteral("Total:");
}

Placement placementAt(const RecordSet &rows, int row)
{
    Placement p;
    p.company = text(rows, row, QStringLiteral("ClientName"));
    p.address1 = text(rows, row, QStringLiteral("Address1"));
    p.address2 = text(rows, row, QStringLiteral("Address2"));
    p.city = text(rows, row, QStringLiteral("City"));
    p.state = text(rows, row, QStringLiteral("State"));
    p.zip = text(rows, row, QStringLiteral("ZipCode"));
    p.contact = p.company;
    p.email = text(rows, row, QStringLiteral("ClientEmail"));
    // AmountDue is the only column read here that may be absent. A missing column gives an empty
    // QVariant instead of an error.
    const int amountField = rows.fieldIndex(QStringLiteral("AmountDue"));
    const QVariant amount = amountField >= 0 ? rows.valueAt(row, amountField) : QVariant();
    // A value that is not read as Money falls back to its plain field text, so a non-numeric
    // AmountDue still reaches the window.
    if (const std::optional<Money> m = amount.isNull() ? std::nullopt : Money::fromValue(amount))
        p.amount = m->toPlainString();
    else
        p.amount = fieldText(amount);
    return p;
}

} // namespace ReportStore
} // namespace torvale
