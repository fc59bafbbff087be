// The demo accounts, with what hangs on each account itself: its client
// record (CONTACT1), its contacts and its place in the risk tables.

#include "demo/DemoFill.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>

namespace torvale::DemoFill {

namespace {

// The balance tiers run from under $1,000 to over $100,000; the four upper
// ones are the risk tables.
constexpr int kBalanceTiers = 5;

// Draws a balance in cents, evenly within the tier's range; tier must lie in 0 to 4. Tier 2, for
// example, yields $10,000.00 to $49,999.99.
qint64 balanceIn(Rng &rng, int tier)
{
    // From tier 1 up, the low bounds equal writeRisks' floors in reverse order, so a tier-t
    // balance lands in risk table 4 - t.
    static const qint64 low[kBalanceTiers] = {5000, 100000, 1000000, 5000000, 10000000};
    static const qint64 high[kBalanceTiers] = {99999, 999999, 4999999, 9999999, 35000000};
    return rng.between64(low[tier], high[tier]);
}

} // namespace

// Builds the accounts in order and writes one Account row per account. It returns them for
// writeContact1, writeContacts and writeRisks, which read the fields set here. Every draw comes
// from the shared rng, so the order of draws fixes the rows.
std::vector<AccountInfo> writeAccounts(Connection &conn, FillTransaction &chunks, Rng &rng, int count,
                                       const QDate &today)
{
    // Places grouped by zone, so an account draws its zone first.
    std::vector<int> byZone[ZoneCount];
    // Lists the place indexes of each zone, so a drawn zone can then pick one of its own places.
    for (int p = 0; p < kPlaceCount; ++p)
        byZone[kPlaces[p].zone].push_back(p);

    std::vector<AccountInfo> accounts;
    accounts.reserve(std::size_t(count));
    Inserter ins(conn, chunks, QStringLiteral("Account"),
                 {"COM",   "Account", "Company",     "ADDRESS1",    "ADDRESS2",  "CITY",
                  "STATE", "ZIP",     "Phone",       "Fax",         "Status",    "Balance",
                  "Notes", "Start",   "WatchStatus", "WatchReason", "Collector", "HVNotes",
                  "Email", "Contact", "LastWorked"});
    // Each number climbs by 1 to 4, so account numbers are unique and ascending, e.g. 1000003,
    // 1000004, 1000008.
    qint64 number = 1000000;
    for (int i = 0; i < count; ++i) {
        AccountInfo a;
        number += rng.between(1, 4);
        a.number = number;
        a.companyDraw = drawCompany(rng);
        a.contactDraw = drawPerson(rng);
        // The first accounts cover every zone and every status, whatever the size.
        const int zone = i < ZoneCount ? i : rng.weighted(kZoneWeights);
        const std::vector<int> &places = byZone[zone];
        a.place = quint8(places[std::size_t(rng.between(0, int(places.size()) - 1))]);
        a.collector = quint8(rng.weighted(kCollectorWeights));
        a.portfolio = quint8(rng.between(0, kPortfolioCount - 1));
        // Accounts 0 to kStatusCount - 1 take status i in turn; the rest are drawn by weight.
        a.status = quint8(i < kStatusCount ? i : rng.weighted(kStatusWeights));
        // Starts fall 20 days to about five years back, so every start lies before yesterday, as
        // the last-worked range needs.
        a.start = today.addDays(-rng.between(20, 5 * 365));
        // The first four (none of them paid in full) have one balance of each risk tier.
        static const int tierWeights[kBalanceTiers] = {38, 34, 16, 7, 5};
        // Account 0 gets tier 4, account 3 gets tier 1; later accounts draw tiers by weight, e.g.
        // tier 0 about 38 times in 100.
        const int tier = i < kBalanceTiers - 1 ? kBalanceTiers - 1 - i : rng.weighted(tierWeights);
        // The ternary calls balanceIn only for unpaid accounts, so a paid-in-full account draws
        // one number fewer.
        a.balanceCents = a.status == kPaidInFull ? 0 : balanceIn(rng, tier);
        const Place &place = kPlaces[a.place];
        a.phoneDraw = drawPhone(rng);
        const QString company = a.company();
        const QString phone = a.phone();

        const QString fax = rng.chance(70) ? phoneIn(rng, place.area) : QString();
        const QString address2 =
            rng.chance(35) ? QStringLiteral("%1 %2").arg(latin(rng.pick(kUnits))).arg(rng.between(1, 420))
                           : QString();
        const QString email = rng.chance(85) ? latin(rng.pick(kMailboxes)) + QLatin1Char('@') +
                                                   domainOf(company, 22) + QStringLiteral(".com")
                                             : QString();
        // The account just after the status-covering ones is always watched; every other account
        // is watched with a 6% chance.
        const bool watched = i == kStatusCount || rng.chance(6);
        QString hvNotes;
        // Only balances of $50,000 or more can carry a high-value note.
        if (a.balanceCents >= 5000000 && rng.chance(70))
            hvNotes = latin(rng.pick(kHighValueNotes));
        const QString notes = rng.chance(30) ? latin(rng.pick(kAccountNotes)) : QString();
        QVariant lastWorked;
        if (rng.chance(88)) {
            // The day lies between the later of the start and 120 days back, and yesterday.
            const QDate from = std::max(a.start, today.addDays(-120));
            lastWorked = workingMinute(rng, dayBetween(rng, from, today.addDays(-1)));
        }
        // Values must follow the column list given to the Inserter above, one for one.
        ins.add({latin(kPortfolios[a.portfolio]),
                 a.number,
                 company,
                 streetAddress(rng),
                 orNull(address2),
                 latin(place.city),
                 latin(place.state),
                 zipIn(rng, place),
                 phone,
                 orNull(fax),
                 latin(kStatuses[a.status]),
                 amount(a.balanceCents),
                 orNull(notes),
                 a.start,
                 watched ? QStringLiteral("Cash Restricted") : QStringLiteral(" "),
                 watched ? latin(rng.pick(kWatchReasons)) : QStringLiteral(" "),
                 latin(kCollectors[a.collector].id),
                 orNull(hvNotes),
                 orNull(email),
                 a.contact(),
                 lastWorked});
        accounts.push_back(std::move(a));
    }
    ins.finish();
    return accounts;
}

// Gives about 95% of accounts a CONTACT1 row. The placed amount is the balance, plus up to $2,500
// in 40% of cases, so current is never below balx. For example, a $1,000.00 balance with 250000
// cents added gives current $3,500.00 and balx $1,000.00.
int writeContact1(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts)
{
    Inserter ins(conn, chunks, QStringLiteral("CONTACT1"),
                 {"outid", "comtype", "current", "balx", "colid", "Start", "Com", "Status"});
    // The reports read comtype as the customer's name, current as the
    // amount placed with us and balx as what is still owed of it: the
    // account's balance, after whatever was collected since placement.
    for (const AccountInfo &a : accounts) {
        // A skipped account still uses up its chance draw, which keeps the later draws in step.
        if (!rng.chance(95))
            continue;
        const qint64 placed = a.balanceCents + (rng.chance(40) ? rng.between64(0, 250000) : 0);
        ins.add({a.number, a.company(), amount(placed), amount(a.balanceCents),
                 latin(kCollectors[a.collector].id), a.start, latin(kPortfolios[a.portfolio]),
                 latin(kStatuses[a.status])});
    }
    return ins.finish();
}

// Writes perAccount[i] contacts for account i, each with a phone in the account's area code. The
// email is built from the lowercased names with backticks dropped from the last name. SendFax can
// be true only when a fax number was drawn.
int writeContacts(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, int count)
{
    Inserter ins(conn, chunks, QStringLiteral("Contacts"),
                 {"Account", "ContactName", "Email", "Phone", "Fax", "MakeCall", "SendEmail", "SendFax"});
    const std::vector<int> perAccount = spread(rng, count, int(accounts.size()));
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        const Place &place = kPlaces[a.place];
        const QString domain = domainOf(a.company(), 30);
        for (int n = 0; n < perAccount[i]; ++n) {
            const QString first = latin(rng.pick(kFirstNames));
            const QString last = latin(rng.pick(kLastNames));
            const bool hasFax = rng.chance(50);
            ins.add({a.number, first + QLatin1Char(' ') + last,
                     QStringLiteral("%1.%2@%3.com")
                         .arg(first.toLower(), last.toLower().remove(QLatin1Char('`')), domain),
                     phoneIn(rng, place.area), hasFax ? QVariant(phoneIn(rng, place.area)) : QVariant(),
                     rng.chance(85), rng.chance(60), hasFax && rng.chance(40)});
        }
    }
    return ins.finish();
}

// Writes each listed account into the risk table of its balance, and sometimes into the next
// smaller one too. Each row splits the balance over five aging buckets that add up to it exactly.
int writeRisks(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
               const QDate &today)
{
    // Largest first; an account sits in the table of its balance and now and
    // then also in the next smaller one.
    static const char *const tables[] = {"RiskHundredThous", "RiskFiftyThous", "RiskTenThous",
                                         "RiskOneThous"};
    // These are the floors in cents ($100,000, $50,000, $10,000, $1,000), listed in the same order
    // as the tables.
    static const qint64 floors[] = {10000000, 5000000, 1000000, 100000};
    std::vector<std::unique_ptr<Inserter>> ins;
    for (const char *t : tables)
        ins.push_back(std::make_unique<Inserter>(
            conn, chunks, latin(t),
            std::initializer_list<const char *>{"AccountNumber", "TotalBalance", "0-30", "31-60", "61-90",
                                                "91-120", "120+", "91+Percent"}));
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        // The first four accounts fill every risk table, whatever the size.
        const bool listed = i < 4 || rng.chance(70);
        // For the first four accounts, the || stops before chance(70) is drawn. Paid accounts and
        // balances under $1,000 are skipped.
        if (a.status == kPaidInFull || a.balanceCents < floors[3] || !listed)
            continue;
        // Picks the first floor the balance reaches. For example, 2,000,000 cents fails 10,000,000
        // and 5,000,000 and meets 1,000,000, giving tier 2 (RiskTenThous). The loop ends by
        // floors[3] at the latest, because smaller balances were skipped above.
        int tier = 0;
        while (a.balanceCents < floors[tier])
            ++tier;
        // The longer the account has been with us, the more of its balance
        // sits in the late buckets.
        const qint64 late = std::min<qint64>(150, a.start.daysTo(today) / 8);
        qint64 weights[5];
        qint64 weightSum = 0;
        for (int b = 0; b < 5; ++b) {
            weights[b] = rng.between(0, 100) + (b >= 3 ? late : 0);
            weightSum += weights[b];
        }
        // When all five draws are 0 and late is 0, the sum would be 0 and the division below would
        // fail; the whole balance then goes to 120+.
        if (weightSum == 0) {
            weights[4] = 1;
            weightSum = 1;
        }
        qint64 buckets[5];
        qint64 left = a.balanceCents;
        // Integer division rounds each share down, and the remainder goes to 120+, so the five
        // buckets sum exactly to the balance.
        for (int b = 0; b < 4; ++b) {
            buckets[b] = a.balanceCents * weights[b] / weightSum;
            left -= buckets[b];
        }
        buckets[4] = left;
        const qint64 total = a.balanceCents;
        // total is at least 100000 cents here, so the division is never by zero.
        const double latePercent = double(buckets[3] + buckets[4]) / double(total) * 100.0;
        // Tier 3 has no smaller table, so only tiers 0 to 2 can appear twice.
        const int last = tier < 3 && rng.chance(25) ? tier + 1 : tier;
        for (int t = tier; t <= last; ++t)
            ins[std::size_t(t)]->add({a.number, amount(total), amount(buckets[0]), amount(buckets[1]),
                                      amount(buckets[2]), amount(buckets[3]), amount(buckets[4]),
                                      latePercent});
    }
    // Adds up the rows that each of the four tables reports when finished.
    int written = 0;
    for (auto &i : ins)
        written += i->finish();
    return written;
}

} // namespace torvale::DemoFill
