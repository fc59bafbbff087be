// A year of collections for every collector: checks in the ledger and
// payments the client reports, spread over the twelve months up to today
// with a season, a trend of each collector's own and a little chance, so a
// chart of the months per collector has something to read. The ledger of
// the last four months is fillLedgerBook's (DemoDataLedger.cpp); the checks
// here fill the months before it, in the same measure.

#include "demo/DemoData.h"

#include "demo/DemoFill.h"

#include "core/db/Connection.h"
#include "core/values/Money.h"

#include <algorithm>
#include <vector>

namespace torvale {
namespace DemoData {

using namespace DemoFill;

namespace {

constexpr std::uint32_t kCollectionsSeed = 20261217;
// Waybills paid that no invoice line of the demo bills take serials above
// every billed one (the fill bills at most 90,000,000).
constexpr qint64 kUnbilledSerials = 95000000;
// The days fillLedgerBook covers, back from today (and a few more, as it
// moves a weekend day to the Friday before).
constexpr int kRecentLedgerDays = 125;

// How much a month brings in against an average one, in percent: a slow
// start of the year and of the summer, the holidays, the quarter ends.
constexpr int kSeason[12] = {85, 92, 112, 100, 98, 108, 88, 84, 106, 110, 102, 78};

struct OpenLine
{
    qint64 account = 0;
    QString company;
    qint64 serial = 0;
    Money charge;
    QString airline;
    QVariant reference;
};

} // namespace

int fillCollectionsYear(Connection &conn, const QDate &today)
{
    Rng rng(kCollectionsSeed);
    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate firstMonth = thisMonth.addMonths(-11);
    const QDate recentLedger = today.addDays(-kRecentLedgerDays);
    FillTransaction chunks(conn);
    Inserter checks(conn, chunks, QStringLiteral("GreenBook"),
                    {"DateReceived", "AccountNumber", "AccountName", "CheckNo", "CheckAmount", "LInitial",
                     "ProcessDate", "PInitial", "BatchNumber", "SplitCheck"});
    Inserter payments(conn, chunks, QStringLiteral("Paid"),
                      {"Account", "AccountName", "ItemNumber", "ItemSerialNumber", "CustomerPaymentAmount",
                       "CashDate", "AirWaybillReferenceNumber", "Process Date"});
    qint64 unbilled = kUnbilledSerials;
    for (int c = 0; c < kCollectorCount; ++c) {
        const QString collector = latin(kCollectors[c].id);
        std::vector<std::pair<qint64, QString>> accounts;
        for (const QVariantList &row :
             conn.query(QStringLiteral("SELECT Account, Company FROM Account WHERE upper(Collector) = ? "
                                       "ORDER BY Account LIMIT 80"),
                        {collector})
                 .rows)
            accounts.emplace_back(row.value(0).toLongLong(), row.value(1).toString());
        if (accounts.empty())
            continue;
        // Lines billed before the year and never paid: the payments of the
        // year settle them, oldest serial first.
        std::vector<OpenLine> open;
        for (const QVariantList &row :
             conn.query(QStringLiteral("SELECT i.Account, a.Company, i.ItemSerialNumber, i.TotalCharge, "
                                       "i.ItemNumber, i.AirWaybillReferenceNumber FROM Invoice i "
                                       "JOIN Account a ON a.Account = i.Account "
                                       "WHERE upper(a.Collector) = ? AND i.InvoiceDate < ? AND NOT EXISTS "
                                       "(SELECT 1 FROM Paid p WHERE p.ItemSerialNumber = i.ItemSerialNumber) "
                                       "ORDER BY i.ItemSerialNumber LIMIT 150"),
                        {collector, firstMonth})
                 .rows)
            open.push_back({row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toLongLong(),
                            Money::fromValue(row.value(3)).value_or(Money()), row.value(4).toString(),
                            row.value(5)});
        std::size_t nextOpen = 0;
        // A collector's size and trend: the busiest brings in the most, and
        // each gains or loses a little month by month.
        const int weight = kCollectorWeights[c];
        const int trend = rng.between(-2, 3);
        for (int m = 0; m < 12; ++m) {
            const QDate month = firstMonth.addMonths(m);
            const int lastDay = month == thisMonth ? today.day() : month.daysInMonth();
            const int share = kSeason[month.month() - 1] * (100 + trend * (m - 6)) / 100;
            auto dayOf = [&](int last) {
                QDate day = month.addDays(rng.between(0, last - 1));
                while (day.dayOfWeek() > 5 && day.day() > 1)
                    day = day.addDays(-1);
                return day;
            };
            // The checks of the days before the recent ledger.
            const int lastCheckDay = month.addMonths(1) <= recentLedger ? lastDay
                                     : month < recentLedger             ? int(month.daysTo(recentLedger))
                                                                        : 0;
            const int checkCount =
                lastCheckDay > 0 ? std::max(1, weight * share * 12 / 1700 + rng.between(-2, 2)) : 0;
            for (int i = 0; i < checkCount; ++i) {
                const auto &[account, company] =
                    accounts[std::size_t(rng.between(0, int(accounts.size()) - 1))];
                const QDate received = dayOf(lastCheckDay);
                const QDate posted = std::min(today, received.addDays(rng.between(1, 3)));
                checks.add({received, QString::number(account), company, digits(rng, rng.between(4, 6)),
                            amount(rng.between64(2500, 4500000) * share / 100),
                            latin(kCollectors[rng.between(0, kCollectorCount - 1)].id),
                            posted.toString(QStringLiteral("MM/dd/yy")),
                            latin(kCollectors[rng.between(0, kCollectorCount - 1)].id),
                            posted.toString(QStringLiteral("yyMMdd")) +
                                QStringLiteral("-%1").arg(rng.between(1, 12), 2, 10, QLatin1Char('0')),
                            latin(rng.chance(8) ? "Y" : "N")});
            }
            const int paymentCount = std::max(1, weight * share / 100 + rng.between(-2, 3));
            for (int i = 0; i < paymentCount; ++i) {
                const QDate cash = dayOf(lastDay);
                const QDate processed = std::min(today, cash.addDays(rng.between(0, 4)));
                if (nextOpen < open.size() && rng.chance(50)) {
                    // The line paid in full, or in part now and then.
                    const OpenLine &line = open[nextOpen++];
                    const Money paid = rng.chance(20)
                                           ? Money::fromCents(line.charge.cents() * rng.between(30, 80) / 100)
                                           : line.charge;
                    payments.add({line.account, line.company, line.airline, line.serial, paid.toVariant(),
                                  cash, line.reference, processed});
                } else {
                    const auto &[account, company] =
                        accounts[std::size_t(rng.between(0, int(accounts.size()) - 1))];
                    payments.add({account, company, QStringLiteral("006"), ++unbilled,
                                  amount(rng.between64(20000, 600000) * share / 100), cash,
                                  rng.between(1000000, 9999999), processed});
                }
            }
        }
    }
    const int written = checks.finish() + payments.finish();
    chunks.finish();
    return written;
}

} // namespace DemoData
} // namespace torvale
