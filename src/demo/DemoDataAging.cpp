#include "core/db/Connection.h"
#include "demo/DemoData.h"
#include "core/values/Money.h"

namespace torvale {
namespace DemoData {

namespace {

// The ages (days before the demo's day) of the boundary invoices; a missing
// age is an invoice without a date, -1 one dated the day after.
struct BoundaryLine
{
    int age;
    bool dated;
};

const BoundaryLine kBoundaryLines[] = {{0, true},    {1, true},    {30, true}, {31, true},  {60, true},
                                       {61, true},   {90, true},   {91, true}, {120, true}, {121, true},
                                       {2999, true}, {3000, true}, {-1, true}, {0, false}};

// Reference numbers below the range the generated lines draw from (the
// paid mark matches on them within the account); serial numbers from the
// top of the eight-digit range.
constexpr int kFirstSerial = 99000001;
constexpr int kFirstReference = 101;

} // namespace

int boundaryInvoiceNumber(int index)
{
    return 990001 + index;
}

void fillAgingBoundaries(Connection &conn, qint64 account, const QString &company, const QDate &today)
{
    const QString invoiceSql =
        QStringLiteral("INSERT INTO Invoice (Account, InvoiceNumber, InvoiceDate, ItemSerialNumber, "
                       "ItemNumber, CustomerName, "
                       "origincity, ShipmentDestination, TotalCharge, AirbillDate, "
                       "AirWaybillReferenceNumber, ChargeCodeType, "
                       "Invoice, Name, Country) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const int count = int(sizeof(kBoundaryLines) / sizeof(kBoundaryLines[0]));
    for (int i = 0; i < count; ++i) {
        const BoundaryLine &line = kBoundaryLines[i];
        const QVariant day =
            line.dated ? QVariant(today.addDays(-line.age)) : QVariant(QMetaType(QMetaType::QDate));
        const QString number = QString::number(boundaryInvoiceNumber(i));
        conn.exec(invoiceSql, {account, number, day, kFirstSerial + i, QStringLiteral("057"), company,
                               QStringLiteral("MIA"), QStringLiteral("BOG"),
                               Money::fromCents(10000 + 125 * i).toVariant(), day, kFirstReference + i,
                               QStringLiteral("P"), number, company, QStringLiteral("US")});
    }
    // Payments: two for the waybill 31 days old, one for the one 91 days
    // old, and one whose waybill was never billed.
    const QString paidSql =
        QStringLiteral(
            "INSERT INTO Paid (Account, AccountName, ItemNumber, ItemSerialNumber, CustomerPaymentAmount, "
            "CashDate, AirWaybillReferenceNumber, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(conn.dialect().ident(QStringLiteral("Process Date")));
    struct Payment
    {
        int line; // index into the boundary lines; -1 for no invoice
        int daysAgo;
        qint64 cents;
    };
    const Payment payments[] = {{3, 10, 5000}, {3, 5, 5375}, {7, 20, 10875}, {-1, 3, 4200}};
    for (const Payment &p : payments) {
        const int serial = p.line >= 0 ? kFirstSerial + p.line : kFirstSerial + 98;
        const int reference = p.line >= 0 ? kFirstReference + p.line : kFirstReference + 98;
        const QDate cash = today.addDays(-p.daysAgo);
        conn.exec(paidSql, {account, company, QStringLiteral("057"), serial,
                            Money::fromCents(p.cents).toVariant(), cash, reference, cash});
    }
    // No account aged yet: the work tables hold none.
    conn.exec(QStringLiteral("INSERT INTO AgeMarker (Account, RunNumber, AgedOn) VALUES (?, ?, ?)"),
              {QVariant(QMetaType(QMetaType::LongLong)), 0, QVariant(QMetaType(QMetaType::QDate))});
    // Container lines of three ages.
    const QString containerSql = QStringLiteral(
        "INSERT INTO ContainerInvoice (Account, InvoiceDate, ItemSerialNumber, AirWaybillReferenceNumber, "
        "ActionCode, TotalCharge) VALUES (?, ?, ?, ?, ?, ?)");
    const int containerAges[] = {15, 45, 130};
    for (int i = 0; i < 3; ++i)
        conn.exec(containerSql,
                  {account, today.addDays(-containerAges[i]), kFirstSerial + 50 + i, kFirstReference + 50 + i,
                   QStringLiteral("RB"), Money::fromCents(7500 + 500 * i).toVariant()});
}

} // namespace DemoData
} // namespace torvale
