#pragma once

// A small ledger and payment record across a year end whose collections from
// November 2025 to February 2026 are worked out by hand below: checks and
// payments on the first and last day of the range and the days just outside
// it, 0.10 + 0.20 (no binary rounding), a collector written in two ways, an
// account without collector, a check whose number is no account, one typed
// without a number, and a collector ID that looks like a formula.

#include "core/db/Connection.h"
#include "core/values/Money.h"
#include "reports/Collections.h"

#include <QDate>
#include <QVariant>

#include <array>

namespace torvale {

inline Collections::Query collectionsFixtureQuery(Collections::Series series = Collections::Series::Both)
{
    Collections::Query q;
    q.from = QDate(2025, 11, 1);
    q.to = QDate(2026, 2, 1);
    q.series = series;
    return q;
}

inline void addCollectionsCheck(Connection &c, const QString &account, const QDate &received, qint64 cents)
{
    c.exec(QStringLiteral("INSERT INTO GreenBook (DateReceived, AccountNumber, AccountName, CheckNo, "
                          "CheckAmount, LInitial) VALUES (?, ?, ?, ?, ?, ?)"),
           {received, account, QStringLiteral("Payer %1").arg(account), QStringLiteral("1001"),
            Money::fromCents(cents).toVariant(), QStringLiteral("BK")});
}

inline void addCollectionsPayment(Connection &c, qlonglong account, const QDate &cashDate, qint64 cents)
{
    c.exec(QStringLiteral("INSERT INTO Paid (Account, AccountName, ItemNumber, ItemSerialNumber, "
                          "CustomerPaymentAmount, CashDate) VALUES (?, ?, ?, ?, ?, ?)"),
           {account, QStringLiteral("Payer %1").arg(account), QStringLiteral("006"), 40000000 + account,
            Money::fromCents(cents).toVariant(), cashDate});
}

inline void fillCollections(Connection &c)
{
    const QVariant none(QMetaType(QMetaType::QString));
    const struct
    {
        qlonglong account;
        QVariant collector;
    } accounts[] = {{201, QStringLiteral("ann")},
                    {202, QStringLiteral("BOB")},
                    {203, QStringLiteral("bob")},
                    {204, none},
                    {205, QStringLiteral("=A1")}};
    for (const auto &a : accounts)
        c.exec(QStringLiteral("INSERT INTO Account (Account, Company, Collector) VALUES (?, ?, ?)"),
               {a.account, QStringLiteral("Company %1").arg(a.account), a.collector});

    addCollectionsCheck(c, QStringLiteral("201"), QDate(2025, 10, 31), 5000); // the day before: not counted
    addCollectionsCheck(c, QStringLiteral("201"), QDate(2025, 11, 1), 10000); // ANN, Nov
    addCollectionsCheck(c, QStringLiteral("201"), QDate(2025, 12, 31), 10);   // ANN, Dec
    addCollectionsCheck(c, QStringLiteral("201"), QDate(2025, 12, 31), 20);   // ANN, Dec: 0.30
    addCollectionsCheck(c, QStringLiteral("202"), QDate(2026, 1, 1), 25000);  // BOB, Jan
    addCollectionsCheck(c, QStringLiteral("203"), QDate(2026, 2, 28), 7525);  // BOB ("bob"), Feb
    addCollectionsCheck(c, QStringLiteral("999"), QDate(2026, 1, 15), 4000);  // no such account: none, Jan
    addCollectionsCheck(c, QStringLiteral(""), QDate(2025, 11, 20), 1000);    // no number: none, Nov
    addCollectionsCheck(c, QStringLiteral("205"), QDate(2026, 2, 1), 500);    // =A1, Feb
    addCollectionsCheck(c, QStringLiteral("202"), QDate(2026, 3, 1), 99900);  // the day after: not counted

    addCollectionsPayment(c, 201, QDate(2025, 12, 15), 2000);  // ANN, Dec
    addCollectionsPayment(c, 201, QDate(2026, 2, 28), 3005);   // ANN, Feb
    addCollectionsPayment(c, 203, QDate(2025, 11, 30), 1234);  // BOB, Nov
    addCollectionsPayment(c, 204, QDate(2026, 1, 31), 700);    // none, Jan
    addCollectionsPayment(c, 206, QDate(2025, 12, 1), 150);    // no such account: none, Dec
    addCollectionsPayment(c, 202, QDate(2025, 10, 31), 50000); // the day before: not counted
    addCollectionsPayment(c, 202, QDate(2026, 3, 1), 60000);   // the day after: not counted
}

// The fixture's collectors in the order the table lists them.
inline QStringList collectionsFixtureCollectors()
{
    return {QString(), QStringLiteral("=A1"), QStringLiteral("ANN"), QStringLiteral("BOB")};
}

// Worked out by hand, in cents, November to February, for each collector of
// collectionsFixtureCollectors():
//            checks                      payments
// (none)     1000, 0, 4000, 0            0, 150, 700, 0
// =A1        0, 0, 0, 500                0, 0, 0, 0
// ANN        10000, 30, 0, 0             0, 2000, 0, 3005
// BOB        0, 0, 25000, 7525           1234, 0, 0, 0
using CollectionsFigures = std::array<std::array<qint64, 4>, 4>;

inline CollectionsFigures collectionsFixtureChecks()
{
    return {{{1000, 0, 4000, 0}, {0, 0, 0, 500}, {10000, 30, 0, 0}, {0, 0, 25000, 7525}}};
}

inline CollectionsFigures collectionsFixturePayments()
{
    return {{{0, 150, 700, 0}, {0, 0, 0, 0}, {0, 2000, 0, 3005}, {1234, 0, 0, 0}}};
}

} // namespace torvale
