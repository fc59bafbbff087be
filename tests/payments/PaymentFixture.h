#pragma once
// Invoice lines and payments for the payment screen's and the invoice
// viewer's tests, on the account tables of the account fixture.
#include "accounts/AccountFixture.h"
#include "core/values/Money.h"

#include <QDate>

namespace torvale {

// Account 10: invoice "00123", three lines: 11111111 (0.10), 22222222 (0.20,
//             paid before, processed 3/4/2026), 33333333 (1234.56).
// Account 20: invoice "123", one line: 44444444 (250.00), billed to
//             " Far  Away Freight" at 9 Pier Rd.
// Account 30: air waybill 55555555 billed twice (invoices "900" and "901").
// Accounts 40 and 50: no lines.
inline QDate paidProcessDate()
{
    return QDate(2026, 3, 4);
}

inline void fillInvoices(Connection &c)
{
    const QString sql = QStringLiteral(
        "INSERT INTO invoice (account, invoicenumber, itemserialnumber, itemnumber, customername, "
        "origincity, "
        "shipmentdestination, totalcharge, invoice, name, address1, city, state, zipcode, country, phone1) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    struct Line
    {
        int account;
        const char *invoice;
        qint64 serial;
        const char *customer;
        const char *destination;
        qint64 cents;
        const char *address;
    };
    const Line lines[] = {
        {10, "00123", 11111111, "Alpha Air Freight", "ORD", 10, "1 Runway Road"},
        {10, "00123", 22222222, "Alpha Air Freight", "LAX", 20, "1 Runway Road"},
        {10, "00123", 33333333, "Alpha Air Freight", "JFK", 123456, "1 Runway Road"},
        {20, "123", 44444444, " Far  Away Freight", "MIA", 25000, "9 Pier Rd"},
        {30, "900", 55555555, "Charlie Logistics", "BOG", 9999, "3 Runway Road"},
        {30, "901", 55555555, "Charlie Logistics", "BOG", 9999, "3 Runway Road"},
    };
    for (const Line &l : lines)
        c.exec(sql, {l.account, QString::fromLatin1(l.invoice), l.serial, QStringLiteral("006"),
                     QString::fromLatin1(l.customer), QStringLiteral("IAH"),
                     QString::fromLatin1(l.destination), Money::fromCents(l.cents).toVariant(),
                     QStringLiteral("INV-") + QString::fromLatin1(l.invoice), QString::fromLatin1(l.customer),
                     QString::fromLatin1(l.address), QStringLiteral("Houston"), QStringLiteral("TX"),
                     QStringLiteral("77001"), QStringLiteral("US"),
                     QStringLiteral("(713) 555-01%1").arg(l.account)});
    c.exec(QStringLiteral("INSERT INTO paid (account, accountname, itemnumber, itemserialnumber, "
                          "customerpaymentamount, cashdate, %1) VALUES (?, ?, ?, ?, ?, ?, ?)")
               .arg(c.dialect().ident(QStringLiteral("Process Date"))),
           {10, QStringLiteral("Alpha Air Freight"), QStringLiteral("006"), 22222222,
            Money::fromCents(20).toVariant(), QDate(2026, 3, 1), paidProcessDate()});
    // The same serial paid by another account does not count for account 10's line 11111111.
    c.exec(QStringLiteral("INSERT INTO paid (account, accountname, itemnumber, itemserialnumber, "
                          "customerpaymentamount, cashdate, %1) VALUES (?, ?, ?, ?, ?, ?, ?)")
               .arg(c.dialect().ident(QStringLiteral("Process Date"))),
           {50, QStringLiteral("Echo Express"), QStringLiteral("006"), 11111111,
            Money::fromCents(10).toVariant(), QDate(2026, 3, 1), paidProcessDate()});
}

} // namespace torvale
