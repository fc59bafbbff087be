/*
 * Generates demo check-ledger rows. fillLedgerBook draws 300 checks for up to 150 accounts from a
 * fixed-seed generator and inserts them into greenbook in one transaction, then inserts the first
 * check again. writeChecks draws from the caller's Rng and writes to any given table through an
 * Inserter. In both, only processed checks get a process date, poster, batch and split flag.
 */
#include "demo/DemoData.h"

#include "demo/DemoFill.h"

#include "core/db/Connection.h"
#include "core/values/Money.h"

#include <QStringList>
#include <QVariantList>

#include <random>

namespace torvale {
namespace DemoData {

namespace {

// The bookkeepers who keep the ledger and post the checks.
const char *const kLedgerStaff[] = {"BK", "LM", "PR"};

} // namespace

// Returns the sum of what conn.exec reports, or 0 without writing anything when no account exists.
int fillLedgerBook(Connection &conn, const QDate &today)
{
    // The first 150 accounts; reading them all would hold a million rows at once.
    std::vector<std::pair<QString, QString>> accounts; // number, company
    for (const QVariantList &row :
         conn.query(QStringLiteral("SELECT account, company FROM account ORDER BY account LIMIT 150")).rows) {
        // Column 0 is the account number and column 1 the company.
        accounts.emplace_back(row.value(0).toString(), row.value(1).toString());
        if (accounts.size() == 150)
            break;
    }
    if (accounts.empty())
        return 0;
    // A fixed seed repeats the same checks for the same today and the same accounts.
    std::mt19937 gen(15151);
    auto between = [&gen](int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); };
    const QString insert = QStringLiteral(
        "INSERT INTO greenbook (datereceived, accountnumber, accountname, checkno, checkamount, linitial, "
        "processdate, pinitial, batchnumber, splitcheck) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Transaction tx(conn);
    QVariantList first;
    int written = 0;
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        const auto &account = accounts[std::size_t(between(0, int(accounts.size()) - 1))];
        // The first check arrived two days ago and waits; the rest spread over four months of weekdays.
        QDate received = i == 0 ? today.addDays(-2) : today.addDays(-between(0, 120));
        // Weekend receipts move back to Friday, since Saturday is day 6 and Sunday day 7.
        while (received.dayOfWeek() > 5)
            received = received.addDays(-1);
        // The first check stays open; the others are processed only when older than five days, and
        // then unless between(1, 10) gives 1.
        const bool processed = i != 0 && received.daysTo(today) > 5 && between(1, 10) > 1;
        const QString staff = QString::fromLatin1(kLedgerStaff[between(0, 2)]);
        QVariant processDate, posted, batch, split;
        if (processed) {
            const QDate day = std::min(today, received.addDays(between(1, 4)));
            processDate = day.toString(QStringLiteral("MM/dd/yy"));
            posted = QString::fromLatin1(kLedgerStaff[between(0, 2)]);
            // A run draw of 3 gives the batch suffix -03 after the yyMMdd day.
            batch = day.toString(QStringLiteral("yyMMdd")) +
                    QStringLiteral("-%1").arg(between(1, 6), 2, 10, QLatin1Char('0'));
            split = QString::fromLatin1(between(1, 10) == 1 ? "Y" : "N");
        }
        // Amounts run from 2500 to 4500000 cents; unprocessed checks leave the last four values
        // null.
        const QVariantList values{received,
                                  account.first,
                                  account.second,
                                  QString::number(between(1000, 999999)),
                                  Money::fromCents(qint64(between(2500, 4500000))).toVariant(),
                                  staff,
                                  processDate,
                                  posted,
                                  batch,
                                  split};
        if (i == 0)
            first = values;
        written += conn.exec(insert, values);
    }
    // The same check entered twice (same account, number and day), as happens
    // in a busy mail room: the update window changes both together.
    written += conn.exec(insert, first);
    // Nothing is committed until the duplicate has also been inserted.
    tx.commit();
    return written;
}

} // namespace DemoData

namespace DemoFill {

// Returns what Inserter::finish reports; allProcessed gives every check, the first included,
// processing fields.
int writeChecks(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
                const QString &table, int count, int days, bool allProcessed, const QDate &today)
{
    Inserter ins(conn, chunks, table,
                 {"DateReceived", "AccountNumber", "AccountName", "CheckNo", "CheckAmount", "LInitial",
                  "ProcessDate", "PInitial", "BatchNumber", "SplitCheck"});
    if (accounts.empty())
        return 0;
    int unprocessed = 0;
    for (int i = 0; i < count; ++i) {
        const AccountInfo &a = accounts[std::size_t(rng.between(0, int(accounts.size()) - 1))];
        // The first check waits and the second is posted, whatever the size.
        const QDate received = i == 0 ? today.addDays(-1) : today.addDays(-rng.between(0, days));
        const bool recent = received.daysTo(today) <= 7;
        // Without allProcessed, check 0 stays open and check 1 is always processed; any other
        // check is processed when older than a week, or when rng.chance(50) says so.
        const bool processed = allProcessed || i == 1 || (i != 0 && (!recent || rng.chance(50)));
        const QString logged = latin(kCollectors[rng.between(0, kCollectorCount - 1)].id);
        QVariant processDate, posted, batch, split;
        if (processed) {
            // Processing falls zero to three days after receipt, capped at today.
            const QDate day = std::min(today, received.addDays(rng.between(0, 3)));
            processDate = day.toString(QStringLiteral("MM/dd/yy"));
            posted = latin(kCollectors[rng.between(0, kCollectorCount - 1)].id);
            batch = day.toString(QStringLiteral("yyMMdd")) +
                    QStringLiteral("-%1").arg(rng.between(1, 12), 2, 10, QLatin1Char('0'));
            split = latin(rng.chance(10) ? "Y" : "N");
        } else if (unprocessed++ % 4 == 3) {
            processDate = posted = batch = split = QString(QLatin1String(""));
        }
        ins.add({received, QString::number(a.number), a.company(), digits(rng, rng.between(4, 6)),
                 amount(rng.between64(2500, 2500000)), logged, processDate, posted, batch, split});
    }
    return ins.finish();
}

} // namespace DemoFill
} // namespace torvale
