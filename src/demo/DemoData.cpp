// The demo fill: its sizes, the order the tables are filled in, and the
// placement register. What each table is filled with is in the files beside
// this one (DemoDataAccounts, DemoDataNotes, DemoDataReceivables,
// DemoDataLedger, DemoDataAging, DemoDataLoad, DemoDataPayments,
// DemoDataCollections).

#include "demo/DemoData.h"

#include "demo/DemoFill.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/db/SchemaAudit.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdint>

namespace torvale {

using namespace DemoFill;

namespace {

// Separate seeds for the main fill and the placement register. Each builds its own Rng, so the
// placement draws do not depend on how many draws the main fill made.
constexpr std::uint32_t kSeed = 20261215;
constexpr std::uint32_t kPlacementSeed = 20261216;

} // namespace

// Every table size comes from the account count, with a floor per table and zero throughout when
// there are no accounts. 50 accounts give 500 notes, 500 invoices, 100 payments, 30 recalls, 75
// contacts, 25 container lines, 10 adjustments and 10 checks. 3 accounts give 30, 30, 6, 3, 4, 1,
// 1 and 2, with the recalls, adjustments and checks raised to their floors.
DemoSize DemoSize::scaled(int accounts)
{
    DemoSize s;
    // A negative count becomes zero.
    s.accounts = std::max(accounts, 0);
    // Held as qint64 so that n * 10 cannot overflow int for large counts.
    const qint64 n = s.accounts;
    auto atLeast = [n](qint64 value, int minimum) {
        return n == 0 ? 0 : int(std::max<qint64>(value, minimum));
    };
    s.notes = atLeast(n * 10, 12);
    s.invoices = atLeast(n * 10, 6);
    s.payments = atLeast(n * 2, 5);
    s.recalls = atLeast(n * 6 / 10, 3);
    s.contacts = atLeast(n * 3 / 2, 1);
    s.containerLines = atLeast(n / 2, 1);
    s.adjustments = atLeast(n / 5, 1);
    s.checks = atLeast(n / 5, 2);
    return s;
}

DemoSize DemoSize::small()
{
    // 200 accounts, with notes raised from 2000 to 2400.
    DemoSize s = scaled(200);
    s.notes = 2400;
    return s;
}

DemoSize DemoSize::large()
{
    // 100000 accounts, which gives 1,000,000 notes and 1,000,000 invoice lines.
    return scaled(100000);
}

namespace DemoData {

void fill(Connection &conn, const DemoSize &size, const QDate &today,
          const std::function<void(QString)> &progress)
{
    // Waybill serials have eight digits; payments without a billed waybill
    // take theirs from the same range.
    if (qint64(size.invoices) + size.payments > 90000000)
        throw DbError(
            QStringLiteral("Demo data holds at most 90,000,000 invoice lines and payments together."),
            DbError::InvalidOperation);
    Rng rng(kSeed);
    QElapsedTimer clock;
    clock.start();
    // Each report shows the seconds since the previous one, because restart() resets the timer.
    auto report = [&](const QString &what, int rows) {
        if (progress)
            progress(QStringLiteral("%1: %2 rows (%3 s)")
                         .arg(what)
                         .arg(rows)
                         .arg(double(clock.restart()) / 1000.0, 0, 'f', 1));
    };

    // The load settings, the audit scope, the transaction and the deferred indexes are held for
    // the whole fill. chunks is shared by every Inserter and writer below.
    BulkLoadSettings bulkLoad(conn);
    // Made-up rows are not the trail's business: the fill writes one entry.
    const SchemaAudit::LoadScope quiet(conn, QStringLiteral("demo data"));
    FillTransaction chunks(conn);
    // These tables are the ones the fill writes, and indexes.rebuild() later reports how many
    // indexes it made.
    DeferredIndexes indexes(conn, {QStringLiteral("Account"), QStringLiteral("CONTACT1"),
                                   QStringLiteral("Contacts"), QStringLiteral("RiskHundredThous"),
                                   QStringLiteral("RiskFiftyThous"), QStringLiteral("RiskTenThous"),
                                   QStringLiteral("RiskOneThous"), QStringLiteral("Notes"),
                                   QStringLiteral("Recall"), QStringLiteral("Invoice"),
                                   QStringLiteral("Paid"), QStringLiteral("ContainerInvoice"),
                                   QStringLiteral("AdjustmentTable"), QStringLiteral("GreenBook")});
    {
        // Collectors and portfolios come from fixed lists and draw nothing from rng; finish()
        // returns the row count that is reported.
        Inserter collectors(conn, chunks, QStringLiteral("Collectors"), {"COLID", "CollectorName"});
        for (const Collector &c : kCollectors)
            collectors.add({latin(c.id), latin(c.name)});
        report(QStringLiteral("Collectors"), collectors.finish());
        Inserter portfolios(conn, chunks, QStringLiteral("Portfolio"), {"PortfolioName"});
        for (const char *p : kPortfolios)
            portfolios.add({latin(p)});
        report(QStringLiteral("Portfolio"), portfolios.finish());
    }

    // Accounts are drawn first, and every later writer takes this vector. The writers share rng,
    // so their call order fixes the sequence of draws, and reordering them changes every later
    // table.
    std::vector<AccountInfo> accounts = writeAccounts(conn, chunks, rng, size.accounts, today);
    const qlonglong accountCount = qlonglong(accounts.size());
    report(QStringLiteral("Account"), int(accountCount));
    report(QStringLiteral("CONTACT1"), writeContact1(conn, chunks, rng, accounts));
    report(QStringLiteral("Contacts"), writeContacts(conn, chunks, rng, accounts, size.contacts));
    report(QStringLiteral("Risk tables"), writeRisks(conn, chunks, rng, accounts, today));
    report(QStringLiteral("Notes"), writeNotes(conn, chunks, rng, accounts, size.notes, today));
    report(QStringLiteral("Recall"), writeRecalls(conn, chunks, rng, accounts, size.recalls, today));

    // With no accounts, the invoice lines, payments, container lines, adjustments, checks, load
    // log and payment cases are all skipped. accounts.front() below needs at least one account.
    if (accountCount > 0) {
        // The lines are drawn where they are written; what the payments and
        // adjustments need of them is filled in as the lines go by.
        const LineDraws lines = drawLines(rng, accounts, size.invoices, today);
        {
            // Payments and adjustments are drawn against the line count before the invoices are
            // written, because writeInvoices takes both.
            std::vector<PaymentPlan> payments =
                drawPayments(rng, lines.count, int(accountCount), size.payments);
            const AdjustmentDraws adjusted = drawAdjustments(rng, lines.count, size.adjustments);
            report(QStringLiteral("Invoice"),
                   writeInvoices(conn, chunks, rng, accounts, lines, payments, adjusted, today));
            report(QStringLiteral("Paid"),
                   writePayments(conn, chunks, rng, accounts, lines.count, payments, today));
            // The payment plans are released once both writers have used them.
            payments = {};
            // Takes only the first account and today, not rng, so it does not shift the draws.
            fillAgingBoundaries(conn, accounts.front().number, accounts.front().company(), today);
            report(QStringLiteral("ContainerInvoice"),
                   writeContainerLines(conn, chunks, rng, accounts, lines, size.containerLines, today));
            report(QStringLiteral("AdjustmentTable"),
                   writeAdjustments(conn, chunks, rng, accounts, lines, adjusted, today));
        }
        report(QStringLiteral("GreenBook"),
               writeChecks(conn, chunks, rng, accounts, QStringLiteral("GreenBook"), size.checks, 730, false,
                           today));
    }
    // The index builds sort in memory of their own: the accounts go first.
    accounts = {};
    const int made = indexes.rebuild();
    if (progress)
        progress(QStringLiteral("Indexes: %1 made (%2 s)")
                     .arg(made)
                     .arg(double(clock.restart()) / 1000.0, 0, 'f', 1));
    if (accountCount > 0) {
        report(QStringLiteral("LoadLog"), fillLoadLog(conn, today));
        fillPaymentCases(conn, today);
    }
    // The event carries the account count under the key Accounts.
    SchemaAudit::recordEvent(conn, QStringLiteral("Account"), QStringLiteral("demo data"),
                             QStringLiteral("load"),
                             SchemaAudit::changesJson({{QStringLiteral("Accounts"), accountCount}}));
    // The ledger book and the year's collections take only the connection, not chunks, and run
    // after chunks.finish().
    chunks.finish();
    report(QStringLiteral("GreenBook (recent months)"), fillLedgerBook(conn, today));
    report(QStringLiteral("Collections of the year"), fillCollectionsYear(conn, today));
    // SQLite is skipped.
    if (!conn.dialect().isSqlite()) {
        // The server plans from table statistics, which a bulk fill leaves
        // stale until autovacuum catches up: gather them now, so the first
        // session after the fill gets the index plans.
        conn.exec(QStringLiteral("ANALYZE"));
        // Zero rows; the report only records the time ANALYZE took.
        report(QStringLiteral("Statistics"), 0);
    }
}

// Fills the placement register on its own connection with count invented placements. Account
// numbers start from 8,800,000 and climb by a draw between 3 and 40 before each row, so they rise
// with every row.
void fillPlacements(Connection &registerConn, int count, const QDate &today)
{
    Rng rng(kPlacementSeed);
    FillTransaction chunks(registerConn);
    Inserter ins(registerConn, chunks, Schema::placementTable().name, Schema::placementColumnNames());
    static const char *const statuses[] = {"New", "New", "Acknowledged", "Assigned"};
    static const char *const authorizers[] = {"Priya Raman", "Colin Mercer", "Lucia Ferraro"};
    static const char *const comments[] = {"Customer stopped paying after the March rate change.",
                                           "Several waybills over 180 days; customer unresponsive.",
                                           "Partial payments stopped; guarantor letter enclosed.",
                                           "Disputes fuel surcharges on all invoices."};
    int accountNumber = 8800000;
    for (int i = 0; i < count; ++i) {
        const Place &place = kPlaces[rng.between(0, kPlaceCount - 1)];
        const QString company = companyName(rng);
        const QString domain = domainOf(company, 24);
        // A placement date up to 60 days back, and an earliest date 90 to 420 days before that; a
        // later value is the earliest date plus 30 days.
        const QDate placed = today.addDays(-rng.between(0, 60));
        const QDate earliest = placed.addDays(-rng.between(90, 420));
        // When guarantor is drawn, the guarantor fields are filled from a second place; otherwise
        // they are null.
        const bool guarantor = rng.chance(30);
        const Place &gPlace = kPlaces[rng.between(0, kPlaceCount - 1)];
        accountNumber += rng.between(3, 40);
        // The values are positional and must follow the order of Schema::placementColumnNames().
        ins.add({placed, QStringLiteral("Altavia Air Cargo"), QStringLiteral("(305) 555-0142"),
                 QStringLiteral("credit@altaviacargo.com"), company, QString::number(accountNumber),
                 streetAddress(rng), QVariant(), amount(rng.between64(50000, 9000000)),
                 latin(rng.pick(authorizers)), latin(place.city), QStringLiteral("2200 Cargo Center Dr"),
                 QStringLiteral("Building 7"), QStringLiteral("Miami"), latin(rng.pick(authorizers)),
                 QStringLiteral("(305) 555-0143"), QStringLiteral("FL"), QStringLiteral("33166"),
                 latin(rng.pick(comments)), personName(rng), QStringLiteral("USA"), earliest,
                 QStringLiteral("ap@") + domain + QStringLiteral(".com"),
                 rng.chance(50) ? QVariant(phoneIn(rng, place.area)) : QVariant(),
                 guarantor ? QVariant(latin(gPlace.city)) : QVariant(),
                 guarantor ? QVariant(phoneIn(rng, gPlace.area)) : QVariant(),
                 // Numbers starting with 9 are never issued.
                 guarantor ? QVariant(QStringLiteral("9%1-%2-%3")
                                          .arg(digits(rng, 2))
                                          .arg(digits(rng, 2))
                                          .arg(digits(rng, 4)))
                           : QVariant(),
                 guarantor ? QVariant(latin(gPlace.state)) : QVariant(),
                 guarantor ? QVariant(streetAddress(rng)) : QVariant(),
                 guarantor ? QVariant(zipIn(rng, gPlace)) : QVariant(), QVariant(), earliest.addDays(30),
                 guarantor, phoneIn(rng, place.area), QVariant(), QStringLiteral("AV-") + digits(rng, 6),
                 latin(place.state), latin(rng.pick(statuses)), rng.chance(10), rng.chance(40),
                 rng.chance(50), rng.chance(30), rng.chance(60), rng.chance(80), rng.chance(50),
                 rng.chance(20), rng.chance(10), QStringLiteral("www.") + domain + QStringLiteral(".com"),
                 zipIn(rng, place)});
    }
    // The inserter is finished before the transaction it writes through.
    ins.finish();
    chunks.finish();
}

} // namespace DemoData
} // namespace torvale
