#pragma once

// A small portfolio whose aging as of portfolioAsOf() is worked out by hand
// below: lines on the as-of day and the day after, a payment the day after
// (not counted), one on the day (counted), a partial payment, an
// over-payment, a line paid in full by two payments, 0.30 less 0.10 (no
// binary rounding), every bucket edge (30/31, 60/61, 90/91, 120/121), a line
// without a date, an account without collector, and a portfolio whose name
// looks like a formula.

#include "AgingFixture.h"

#include "aging/PortfolioAging.h"

namespace torvale {

inline QDate portfolioAsOf()
{
    return QDate(2026, 3, 31);
}

inline void addPortfolioAccount(Connection &c, qlonglong account, const QVariant &collector,
                                const QVariant &portfolio)
{
    c.exec(QStringLiteral("INSERT INTO Account (Account, Company, Collector, COM) VALUES (?, ?, ?, ?)"),
           {account, QStringLiteral("Company %1").arg(account), collector, portfolio});
}

inline void fillPortfolio(Connection &c)
{
    const QVariant none(QMetaType(QMetaType::QString));
    addPortfolioAccount(c, 101, QStringLiteral("ann"), QStringLiteral("P1"));
    addPortfolioAccount(c, 102, QStringLiteral("BOB"), QStringLiteral("P1"));
    addPortfolioAccount(c, 103, QStringLiteral("bob"), QStringLiteral("P2"));
    addPortfolioAccount(c, 104, none, QStringLiteral("=1+2"));
    const QDate asOf = portfolioAsOf();
    auto line = [&](qlonglong account, int serial, int age, qint64 cents) {
        addInvoice(c, account, QStringLiteral("INV%1").arg(serial), asOf.addDays(-age), serial, QVariant(),
                   cents);
    };
    line(101, 1, 0, 10000);                         // the as-of day: 0-30, 100.00
    line(101, 2, -1, 5000);                         // the day after: not yet
    line(101, 3, 30, 20000);                        // 0-30, 200.00
    addPayment(c, 101, 3, asOf.addDays(1), 3000);   // paid the day after: not counted
    line(101, 4, 31, 30000);                        // 31-60
    addPayment(c, 101, 4, asOf.addDays(-5), 12050); // partial: 179.50 open
    line(102, 5, 60, 8000);
    addPayment(c, 102, 5, asOf.addDays(-1), 10000); // over-paid: drops out
    line(102, 6, 61, 4525);
    addPayment(c, 102, 6, asOf.addDays(-20), 2000);
    addPayment(c, 102, 6, asOf.addDays(-10), 2525); // paid in full: drops out
    line(102, 7, 90, 1010);                         // 61-90, 10.10
    line(103, 8, 91, 30);                           // 91-120
    addPayment(c, 103, 8, asOf.addDays(-3), 10);    // 0.30 - 0.10 = 0.20
    line(103, 9, 120, 100000);                      // 91-120, 1000.00
    line(103, 10, 121, 9999);                       // 121+, 99.99
    line(104, 11, 400, 1234);                       // 121+, 12.34
    line(101, 12, 61, 7000);
    addPayment(c, 101, 12, asOf, 1000); // paid on the day: 60.00 open, 61-90
    addInvoice(c, 101, QStringLiteral("NODATE"), QDate(), 13, QVariant(), 99900); // no date: never counted
}

// A row: group, open lines, the five buckets in cents.
inline PortfolioAging::Row portfolioRow(const QString &group, qlonglong lines, std::array<qint64, 5> cents)
{
    PortfolioAging::Row row;
    row.group = group;
    row.openLines = lines;
    for (std::size_t b = 0; b < cents.size(); ++b)
        row.buckets[b] = Money::fromCents(cents[b]);
    return row;
}

// By collector as of portfolioAsOf(), worked out by hand:
// ANN (101): 1 100.00, 3 200.00, 4 179.50, 12 60.00
// BOB (102, 103 "bob"): 7 10.10, 8 0.20, 9 1000.00, 10 99.99
// none (104): 11 12.34
inline QVector<PortfolioAging::Row> portfolioByCollector()
{
    return {portfolioRow(QString(), 1, {0, 0, 0, 0, 1234}),
            portfolioRow(QStringLiteral("ANN"), 4, {30000, 17950, 6000, 0, 0}),
            portfolioRow(QStringLiteral("BOB"), 4, {0, 0, 1010, 100020, 9999})};
}

} // namespace torvale
