// The collectors' work on the demo accounts: their notes and their recalls.

#include "demo/DemoFill.h"

#include "core/values/NoteCodes.h"

#include <QTime>

#include <algorithm>

namespace torvale::DemoFill {

namespace {

// Builds the note text for code and returns it. How many values it draws from rng depends on the
// code and the branch taken, so a change here shifts every later draw.
QString noteText(Rng &rng, NoteCode code, const AccountInfo &a, const QDate &day)
{
    const QString contact = a.contact();
    switch (code) {
    // Values drawn for one text are drawn one statement each: the arguments
    // of a single call have no fixed order, and the rows must not depend on
    // the compiler.
    case ActiveAccount: {
        // rng.chance(50) splits active-account notes between a call-back request and a promise.
        if (rng.chance(50)) {
            const QString when = latin(rng.pick(kCallDays));
            const QString after = latin(rng.pick(kCallTimes));
            return QStringLiteral("%1 asked for a call back %2 after %3.").arg(contact, when, after);
        }
        // The upper bound is at least 10000 cents, so it never falls below the 5000 floor: a
        // balance of 3000 cents still gives a range of 5000 to 10000.
        const QString promised = money(rng.between64(5000, std::max<qint64>(a.balanceCents, 10000)));
        // The promised date is 2 to 21 days after the note's own day.
        const QString by = day.addDays(rng.between(2, 21)).toString(QStringLiteral("MM/dd/yy"));
        return QStringLiteral("%1 promised $%2 by %3.").arg(contact, promised, by);
    }
    case AgingRequired:
        return rng.chance(50)
                   ? QStringLiteral("%1 asked for an aging of the open invoices; sent by fax.").arg(contact)
                   : QStringLiteral("Talked to %1 in AP; invoices are in for approval.").arg(contact);
    case NoResponce:
        // There are four texts: branches 0 to 3, with the last one reached through default.
        switch (rng.between(0, 3)) {
        case 0:
            return QStringLiteral("No answer at %1; no voice mail.").arg(a.phone());
        case 1:
            return QStringLiteral("Called %1, rang out.").arg(a.phone());
        case 2:
            return QStringLiteral("Wrong number %1; it belongs to %2.")
                .arg(a.phone(), latin(rng.chance(50) ? "a dental office" : "a private residence"));
        default:
            return QStringLiteral("Left message for %1 at %2.").arg(contact, a.phone());
        }
    case OutOfBusiness: {
        // Bankrupt accounts get a chapter and a case number made of the note's two-digit year and
        // five digits; any other status gets a skip-trace or vacancy text.
        if (a.status == kBankrupt) {
            const QString chapter = latin(rng.chance(70) ? "11" : "7");
            const QString caseNumber = day.toString(QStringLiteral("yy")) + QLatin1Char('-') + digits(rng, 5);
            return QStringLiteral("%1 filed Chapter %2; case no. %3. Stop calls, file the claim.")
                .arg(a.company(), chapter, caseNumber);
        }
        return rng.chance(50) ? QStringLiteral("Phone disconnected, mail returned; skip trace ordered.")
                              : QStringLiteral("Building vacant per the landlord; searching for the owner.");
    }
    case PaidInFull: {
        const QString invoice = digits(rng, 7);
        const QString check = digits(rng, 5);
        return QStringLiteral("Invoice %1 paid in full with check #%2.").arg(invoice, check);
    }
    case PartialPayment: {
        const QString installment = money(rng.between64(10000, 500000));
        const QString dayOfMonth = latin(rng.chance(50) ? "1st" : "15th");
        return QStringLiteral("Payment plan set up with %1: $%2 on the %3 of each month.")
            .arg(contact, installment, dayOfMonth);
    }
    case ReassignedAccount: {
        const QString to = latin(kCollectors[rng.between(0, kCollectorCount - 1)].name);
        return QStringLiteral("Account handed to %1 for follow-up.").arg(to);
    }
    case RebillAccount: {
        const QString airline = latin(rng.pick(kAirlines));
        const QString serial = digits(rng, 8);
        const QString reason = latin(rng.pick(kDisputes));
        return QStringLiteral("%1 disputes waybill %2-%3: %4; asked the client to rebill.")
            .arg(contact, airline, serial, reason);
    }
    case ReceivedPayment: {
        const QString check = digits(rng, 5);
        const QString received = money(rng.between64(2500, 900000));
        return QStringLiteral("Received check #%1 for $%2.").arg(check, received);
    }
    case ReviewAccount: {
        const QString promised = money(rng.between64(5000, std::max<qint64>(a.balanceCents, 10000)));
        // The broken promise falls 1 to 14 days before the note's day.
        const QString due = day.addDays(-rng.between(1, 14)).toString(QStringLiteral("MM/dd/yy"));
        return QStringLiteral("Promise of $%1 due %2 was not kept; no check received.").arg(promised, due);
    }
    case WrongTax: {
        const QString airline = latin(rng.pick(kAirlines));
        const QString serial = digits(rng, 8);
        return QStringLiteral("%1 says waybill %2-%3 was taxed though it was an export.")
            .arg(contact, airline, serial);
    }
    // WrongRate and NoteCodeCount break out of the switch and get the rate-dispute text below.
    case WrongRate:
    case NoteCodeCount:
        break;
    }
    const QString airline = latin(rng.pick(kAirlines));
    const QString serial = digits(rng, 8);
    return QStringLiteral("%1 says the rate on waybill %2-%3 is not the one quoted.")
        .arg(contact, airline, serial);
}

} // namespace

// Spreads count notes over the accounts, taken in order, and returns what Inserter::finish
// reports.
int writeNotes(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
               int count, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("Notes"), {"Account", "Note", "Code", "Date"});
    const std::vector<int> perAccount = spread(rng, count, int(accounts.size()));
    int written = 0;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        for (int n = 0; n < perAccount[i]; ++n) {
            // The first notes cover every code, whatever the size.
            const NoteCode code = NoteCode(written < NoteCodeCount ? written : rng.weighted(kNoteWeights));
            // rng.chance(80) keeps the account's own collector; otherwise any collector is drawn.
            const int collector = rng.chance(80) ? a.collector : rng.between(0, kCollectorCount - 1);
            const QDate day = dayBetween(rng, a.start, today);
            // The note reads as the collector's name, a dash and the code's text.
            const QString text =
                latin(kCollectors[collector].name) + QStringLiteral(" - ") + noteText(rng, code, a, day);
            // The Code column stores noteCodes().at(code) rather than the enum value.
            ins.add({a.number, text, noteCodes().at(code), workingMinute(rng, day)});
            ++written;
        }
    }
    return ins.finish();
}

// Writes a fixed day's worth of recalls for each collector first, then spreads count minus those
// over the accounts; returns what Inserter::finish reports.
int writeRecalls(Connection &conn, FillTransaction &chunks, Rng &rng,
                 const std::vector<AccountInfo> &accounts, int count, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("Recall"),
                 {"RecallDate", "RecallTime", "Collector", "Account", "Status", "Task"});
    // With no accounts, it finishes without adding any rows.
    if (accounts.empty())
        return ins.finish();
    // Every collector's day, whatever the size: 20 to 35 callbacks today
    // between 8:00 and 17:45 on their own accounts, some of the early ones
    // done, and a handful left open from the last working days.
    std::vector<std::vector<std::size_t>> own(kCollectorCount);
    // Groups account indexes by collector so that each collector's recalls fall on its own
    // accounts.
    for (std::size_t i = 0; i < accounts.size(); ++i)
        own[std::size_t(accounts[i].collector)].push_back(i);
    int written = 0;
    for (int c = 0; c < kCollectorCount; ++c) {
        const std::vector<std::size_t> &mine = own[std::size_t(c)];
        // A collector who owns no account gets recalls on any account instead.
        const auto pickAccount = [&]() -> const AccountInfo & {
            return mine.empty() ? accounts[std::size_t(rng.between(0, int(accounts.size()) - 1))]
                                : accounts[mine[std::size_t(rng.between(0, int(mine.size()) - 1))]];
        };
        const int callbacks = rng.between(20, 35);
        for (int n = 0; n < callbacks; ++n, ++written) {
            // Hours 8 to 17 and minutes 0, 15, 30 or 45 keep every callback between 8:00 and
            // 17:45.
            const QTime time{rng.between(8, 17), 15 * rng.between(0, 3)};
            // Only callbacks before 10:00 can already be DONE.
            const QString status =
                time.hour() < 10 && rng.chance(40) ? QStringLiteral("DONE") : QStringLiteral("open");
            ins.add({today, time, latin(kCollectors[c].name), pickAccount().number, status,
                     latin(rng.pick(kRecallTasks))});
        }
        // Two to six open recalls from one to five days back, on the hour or half hour between
        // 8:00 and 16:30.
        const int overdue = rng.between(2, 6);
        for (int n = 0; n < overdue; ++n, ++written)
            ins.add({today.addDays(-rng.between(1, 5)), QTime(rng.between(8, 16), 30 * rng.between(0, 1)),
                     latin(kCollectors[c].name), pickAccount().number, QStringLiteral("open"),
                     latin(rng.pick(kRecallTasks))});
    }
    // The rest: handled recalls of the past months and those set for the
    // coming weeks.
    const std::vector<int> perAccount = spread(rng, std::max(0, count - written), int(accounts.size()));
    // When the collectors' days already reach count, max clamps the rest to zero, so the total can
    // exceed count: count 100 with 180 already written adds none.
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        for (int n = 0; n < perAccount[i]; ++n) {
            // Past recalls lie 1 to 90 days back and are DONE; the others are open, 1 to 30 days
            // ahead.
            const bool past = rng.chance(60);
            const QDate day = past ? today.addDays(-rng.between(1, 90)) : today.addDays(rng.between(1, 30));
            const QString status = past ? QStringLiteral("DONE") : QStringLiteral("open");
            // Some recalls go to collector 0, whoever owns the account.
            const int collector = rng.chance(30) ? 0 : a.collector;
            const QTime time{rng.between(8, 17), rng.chance(50) ? 30 : 0};
            ins.add({day, time, latin(kCollectors[collector].name), a.number, status,
                     latin(rng.pick(kRecallTasks))});
        }
    }
    return ins.finish();
}

} // namespace torvale::DemoFill
