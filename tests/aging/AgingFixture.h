#pragma once

// Rows for the aging's tests: invoices, payments and container lines of a
// few accounts, and how to read back what a run made.

#include "aging/AgingRules.h"
#include "core/db/Connection.h"
#include "core/values/Money.h"

#include <QDate>
#include <QStringList>

namespace torvale {

// The day the tests' clock shows.
inline QDate agingToday()
{
    return QDate(2026, 3, 2);
}

// An invoice line: `number` is its invoice number, the serial and the
// reference number follow from `serial` (the reference is serial + 1000
// unless given). A null `date` is no date.
inline void addInvoice(Connection &c, qlonglong account, const QString &number, const QDate &date, int serial,
                       const QVariant &pay = QVariant(), qint64 cents = 10000, int reference = -1)
{
    c.exec(
        QStringLiteral("INSERT INTO Invoice (Account, InvoiceNumber, InvoiceDate, ItemSerialNumber, "
                       "CustomerName, ShipmentDestination, TotalCharge, Pay, AirbillDate, "
                       "AirWaybillReferenceNumber, ChargeCodeType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {account, number, date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)), serial,
         QStringLiteral("Customer %1").arg(account), QStringLiteral("BOG"),
         Money::fromCents(cents).toVariant(), pay.isValid() ? pay : QVariant(QMetaType(QMetaType::QDate)),
         date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)),
         reference < 0 ? serial + 1000 : reference, QStringLiteral("P")});
}

inline void addPayment(Connection &c, qlonglong account, int serial, const QDate &cash, qint64 cents = 5000,
                       int reference = -1)
{
    c.exec(QStringLiteral(
               "INSERT INTO Paid (Account, AccountName, ItemNumber, ItemSerialNumber, "
               "CustomerPaymentAmount, CashDate, AirWaybillReferenceNumber) VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {account, QStringLiteral("Customer %1").arg(account), QStringLiteral("057"), serial,
            Money::fromCents(cents).toVariant(), cash, reference < 0 ? serial + 1000 : reference});
}

inline void addContainerLine(Connection &c, qlonglong account, const QDate &date, int serial,
                             const QString &action = QStringLiteral("RB"))
{
    c.exec(QStringLiteral("INSERT INTO ContainerInvoice (Account, InvoiceDate, ItemSerialNumber, "
                          "AirWaybillReferenceNumber, ActionCode, TotalCharge) VALUES (?, ?, ?, ?, ?, ?)"),
           {account, date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)), serial,
            serial + 1000, action, Money::fromCents(7500).toVariant()});
}

// A column of a work table, as sorted text.
inline QStringList columnOf(Connection &c, const QString &table, const QString &column)
{
    QStringList values;
    const QueryResult r = c.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(column, table));
    for (const QVariantList &row : r.rows)
        values << row.at(0).toString();
    return values;
}

inline int rowsOf(Connection &c, const QString &table)
{
    return c.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

} // namespace torvale
