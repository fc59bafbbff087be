// The demo receivables: invoice lines (one air waybill each), the payments
// on them, container charges and adjustments, planned before they are
// written so that each can point at the line it belongs to.

#include "demo/DemoFill.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace torvale::DemoFill {

namespace {

// Whole-number columns are 32 bits wide on PostgreSQL; every number written
// here stays below 2^31.
//
// Every waybill serial is unique: k -> 10000000 + (k + offset) * 48271 mod 90,000,000
// is one-to-one because 48271 shares no factor with 90,000,000.
int serialFor(int k)
{
    // With k = 0 the product is 1234567 * 48271 = 59593783657, which leaves 13783657 mod 90000000,
    // so serialFor(0) is 23783657. Results stay within 10000000 to 99999999, and the 64-bit
    // product cannot overflow.
    const std::uint64_t span = 90000000;
    return 10000000 + int(((std::uint64_t(k) + 1234567u) * 48271u) % span);
}

} // namespace

QDate demoInvoiceDate(Rng &rng, const QDate &today)
{
    // Billed over the last two years, most of it in the last six months
    // (every band of the aging has lines); none today or later.
    if (rng.chance(kRecentInvoicePercent))
        return dayBetween(rng, today.addDays(-kRecentInvoiceDays), today.addDays(-1));
    // The two bands meet without overlap: the older one ends the day before the recent one begins,
    // and the recent one ends yesterday.
    return dayBetween(rng, today.addDays(-kInvoiceSpanDays), today.addDays(-kRecentInvoiceDays - 1));
}

// Lines are never stored. drawLines, writeInvoices, writeContainerLines and writeAdjustments each
// build a stream from the same LineDraws and walk the lines again, matching them by index.
LineStream::LineStream(const LineDraws &draws, const std::vector<AccountInfo> &accounts, const QDate &today)
    : m_rng(draws.start), m_accounts(accounts), m_perAccount(draws.perAccount), m_today(today)
{
}

// Fills line with the next planned line and returns true, or returns false once every account's
// lines are used.
bool LineStream::next(LinePlan &line)
{
    // Each account's lines go on invoices of one to six lines.
    while (m_onInvoice == 0) {
        // When an account's lines are used up, it moves to the next account; an account with none
        // is passed over by the loop.
        if (m_left == 0) {
            if (++m_account >= int(m_accounts.size()))
                return false;
            m_left = m_perAccount[std::size_t(m_account)];
            continue;
        }
        // The invoice holds one to six lines, but no more than the account has left: 4 left and a
        // draw of 6 gives 4.
        m_onInvoice = std::min(m_left, m_rng.between(1, 6));
        // Invoice numbers only grow, by 1 to 9 each time, across all accounts.
        m_invoiceNumber += m_rng.between(1, 9);
        m_invoiceDate = demoInvoiceDate(m_rng, m_today);
        m_left -= m_onInvoice;
    }
    --m_onInvoice;
    const Place &home = kPlaces[m_accounts[std::size_t(m_account)].place];
    line = LinePlan();
    line.index = m_index;
    line.account = m_account;
    line.invoiceNumber = m_invoiceNumber;
    line.invoiceDate = m_invoiceDate;
    line.airbillDate = m_invoiceDate.addDays(-m_rng.between(1, 20));
    // The running index makes every line's serial distinct.
    line.serial = serialFor(m_index);
    line.airline = quint8(m_rng.between(0, int(sizeof(kAirlines) / sizeof(kAirlines[0])) - 1));
    line.awbReference = m_rng.between(1000000, 9999999);
    // rng.chance(70) picks 3500 to 150000 cents; otherwise the charge is 150000 to 950000.
    line.cents = m_rng.chance(70) ? m_rng.between64(3500, 150000) : m_rng.between64(150000, 950000);
    const bool outbound = m_rng.chance(60);
    const char *away =
        m_rng.chance(50) ? m_rng.pick(kForeignAirports) : kPlaces[m_rng.between(0, kPlaceCount - 1)].airport;
    // A domestic pick equal to the home airport is replaced by a foreign one.
    if (qstrcmp(away, home.airport) == 0)
        away = m_rng.pick(kForeignAirports);
    // Outbound lines leave from home, and inbound ones arrive there.
    line.origin = outbound ? home.airport : away;
    line.destination = outbound ? away : home.airport;
    line.chargeType = m_rng.chance(75) ? 'P' : 'C';
    ++m_index;
    return true;
}

// Counts the lines once and leaves rng after the last line draw, so draws made later do not repeat
// those the stream will replay.
LineDraws drawLines(Rng &rng, const std::vector<AccountInfo> &accounts, int count, const QDate &today)
{
    LineDraws draws;
    draws.perAccount = spread(rng, count, int(accounts.size()));
    // This is the generator state before any line draw; every replay starts here.
    draws.start = rng;
    LineStream stream(draws, accounts, today);
    LinePlan line;
    while (stream.next(line))
        ++draws.count;
    rng = stream.rng();
    return draws;
}

// Writes the invoice lines and, as each line passes, fills the line-derived fields of the payments
// drawn for it; returns what Inserter::finish reports.
int writeInvoices(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, const LineDraws &lines,
                  std::vector<PaymentPlan> &payments, const AdjustmentDraws &adjusted, const QDate &today)
{
    // The payments of lines in line order, those of one line in the order
    // they were drawn: the last payment in full that marks the line paid
    // gives the line its paid date.
    std::vector<int> byLine;
    for (std::size_t p = 0; p < payments.size(); ++p)
        if (payments[p].line >= 0)
            byLine.push_back(int(p));
    // stable_sort keeps the draw order within a line, so the last full payment with marksPaid sets
    // the paid date.
    std::stable_sort(byLine.begin(), byLine.end(), [&payments](int x, int y) {
        return payments[std::size_t(x)].line < payments[std::size_t(y)].line;
    });
    // Both cursors advance with the ascending line index, which needs byLine sorted by line and
    // adjusted.codes sorted by index.
    auto nextPayment = byLine.cbegin();
    auto nextCode = adjusted.codes.cbegin();
    const QDate yesterday = today.addDays(-1);

    Inserter ins(conn, chunks, QStringLiteral("Invoice"),
                 {"Account",
                  "InvoiceNumber",
                  "InvoiceDate",
                  "ItemSerialNumber",
                  "ItemNumber",
                  "CustomerName",
                  "origincity",
                  "ShipmentDestination",
                  "TotalCharge",
                  "Pay",
                  "AirbillDate",
                  "AirWaybillReferenceNumber",
                  "ChargeCodeType",
                  "AdjustmentCode",
                  "Invoice",
                  "Name",
                  "Address1",
                  "Address2",
                  "City",
                  "State",
                  "ZipCode",
                  "Country",
                  "Phone1",
                  "Phone2",
                  "Fax",
                  "ReferenceNum",
                  "ContactName",
                  "Email",
                  "Website"});
    // What a customer's lines repeat: its billing address as the client has it.
    int current = -1;
    QString address1, address2, zip, fax, email, website, reference, company, phone, contact;
    LineStream stream(lines, accounts, today);
    LinePlan line;
    while (stream.next(line)) {
        const AccountInfo &a = accounts[std::size_t(line.account)];
        QDate pay;
        for (; nextPayment != byLine.cend() && payments[std::size_t(*nextPayment)].line == line.index;
             ++nextPayment) {
            PaymentPlan &p = payments[std::size_t(*nextPayment)];
            p.account = line.account;
            p.awbReference = line.awbReference;
            p.airline = line.airline;
            // A percent of 0 means the whole charge, and any share is at least 100 cents: 35
            // percent of 150000 is 52500, while 10 percent of 200 is raised to 100.
            p.cents =
                qint32(p.percent == 0 ? line.cents : std::max<qint64>(100, line.cents * p.percent / 100));
            // Cash never comes later than yesterday; cashDaysAgo counts back from today.
            const QDate cash = std::min(yesterday, line.invoiceDate.addDays(p.daysAfterInvoice));
            p.cashDaysAgo = qint16(cash.daysTo(today));
            if (p.marksPaid)
                pay = cash;
        }
        quint8 adjustment = 0;
        // Leaves adjustment at the code drawn for this line, or at 0 when it has none.
        for (; nextCode != adjusted.codes.cend() && nextCode->first <= line.index; ++nextCode)
            adjustment = nextCode->second;
        const Place &place = kPlaces[a.place];
        // Lines come grouped by account, so the address details are drawn once per account and
        // shared by all its lines.
        if (line.account != current) {
            current = line.account;
            company = a.company();
            phone = a.phone();
            contact = a.contact();
            address1 = streetAddress(rng);
            address2 = rng.chance(30)
                           ? QStringLiteral("%1 %2").arg(latin(rng.pick(kUnits))).arg(rng.between(1, 420))
                           : QString();
            zip = zipIn(rng, place);
            fax = rng.chance(60) ? phoneIn(rng, place.area) : QString();
            const QString domain = domainOf(company, 30);
            email = QStringLiteral("billing@") + domain + QStringLiteral(".com");
            website = rng.chance(70) ? QStringLiteral("www.") + domain + QStringLiteral(".com") : QString();
        }
        // The PO reference is drawn anew for every line.
        reference = rng.chance(60) ? QStringLiteral("PO-") + digits(rng, 6) : QString();
        const QString invoice = QString::number(line.invoiceNumber);
        // Invoice repeats the invoice number and Phone2 is always null; adjustment codes are
        // stored from 1, so 0 can mean none.
        ins.add({a.number,
                 invoice,
                 line.invoiceDate,
                 line.serial,
                 latin(kAirlines[line.airline]),
                 company,
                 latin(line.origin),
                 latin(line.destination),
                 amount(line.cents),
                 pay.isValid() ? QVariant(pay) : QVariant(),
                 line.airbillDate,
                 line.awbReference,
                 QString(QLatin1Char(line.chargeType)),
                 adjustment ? QVariant(latin(kAdjustmentCodes[adjustment - 1])) : QVariant(),
                 invoice,
                 company,
                 address1,
                 orNull(address2),
                 latin(place.city),
                 latin(place.state),
                 zip,
                 QStringLiteral("US"),
                 phone,
                 QVariant(),
                 orNull(fax),
                 orNull(reference),
                 contact,
                 email,
                 orNull(website)});
    }
    return ins.finish();
}

// Draws count payments. Linked ones name a line and how much of it was paid; the rest get their
// own account, amount and age.
std::vector<PaymentPlan> drawPayments(Rng &rng, int lineCount, int accountCount, int count)
{
    std::vector<PaymentPlan> out;
    out.reserve(std::size_t(count));
    for (int p = 0; p < count; ++p) {
        PaymentPlan pay;
        // Every fifth payment is money the client cannot tie to a billed
        // waybill: its serial is one no invoice line has.
        if (lineCount == 0 || p % 5 == 4) {
            // This branch is also used for every payment when lineCount is 0; cashDaysAgo runs
            // from 1 to 1796.
            pay.account = rng.between(0, accountCount - 1);
            pay.cents = qint32(rng.between64(2500, 400000));
            pay.cashDaysAgo = qint16(1 + rng.between(0, 5 * 365 - 30));
        } else {
            // What comes from the line is filled in as the line is written.
            pay.line = rng.between(0, lineCount - 1);
            // Only full payments can mark the line paid; a partial one covers 10 to 90 percent.
            const bool full = rng.chance(70);
            pay.percent = full ? 0 : quint8(rng.between(10, 90));
            pay.daysAfterInvoice = qint16(rng.between(20, 400));
            pay.marksPaid = full && rng.chance(60);
        }
        out.push_back(pay);
    }
    return out;
}

// Needs the payments after writeInvoices has filled their line fields; returns what
// Inserter::finish reports.
int writePayments(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, int lineCount,
                  const std::vector<PaymentPlan> &payments, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("Paid"),
                 {"Account", "AccountName", "ItemNumber", "ItemSerialNumber", "CustomerPaymentAmount",
                  "CashDate", "AirWaybillReferenceNumber", "Process Date"});
    for (std::size_t i = 0; i < payments.size(); ++i) {
        const PaymentPlan &p = payments[i];
        const AccountInfo &a = accounts[std::size_t(p.account)];
        const int airline =
            p.line >= 0 ? p.airline : rng.between(0, int(sizeof(kAirlines) / sizeof(kAirlines[0])) - 1);
        const int reference = p.line >= 0 ? p.awbReference : rng.between(1000000, 9999999);
        // A linked payment shares its line's serial, while an unlinked one takes an index past
        // every line: lineCount 1000 and payment 4 give serialFor(1004), which no line has.
        const int serial = serialFor(p.line >= 0 ? p.line : lineCount + int(i));
        const QDate cashDate = today.addDays(-p.cashDaysAgo);
        // Processed zero to four days after the cash date, capped at today.
        const QDate processed = std::min(today, cashDate.addDays(rng.between(0, 4)));
        ins.add({a.number, a.company(), latin(kAirlines[airline]), serial, amount(p.cents), cashDate,
                 reference, processed});
    }
    return ins.finish();
}

// Draws count line indexes with repeats allowed and writes one container charge per pick; returns
// what Inserter::finish reports.
int writeContainerLines(Connection &conn, FillTransaction &chunks, Rng &rng,
                        const std::vector<AccountInfo> &accounts, const LineDraws &lines, int count,
                        const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("ContainerInvoice"),
                 {"Account", "InvoiceDate", "ItemSerialNumber", "AirWaybillReferenceNumber", "ActionCode",
                  "TotalCharge"});
    if (lines.count == 0)
        return 0;
    std::vector<int> picked;
    picked.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        picked.push_back(rng.between(0, lines.count - 1));
    // Sorted picks let one forward pass over the stream serve them all.
    std::sort(picked.begin(), picked.end());
    LineStream stream(lines, accounts, today);
    LinePlan line;
    line.index = -1;
    for (int index : picked) {
        // A repeated index leaves the stream where it is, so the same line gets another charge.
        while (line.index < index)
            stream.next(line);
        ins.add({accounts[std::size_t(line.account)].number, line.invoiceDate, line.serial, line.awbReference,
                 latin(rng.pick(kActionCodes)), amount(rng.between64(7500, 120000))});
    }
    return ins.finish();
}

// Picks count line indexes with repeats, and one code per distinct line, returning both sorted by
// line index.
AdjustmentDraws drawAdjustments(Rng &rng, int lineCount, int count)
{
    AdjustmentDraws out;
    if (lineCount == 0)
        return out;
    // A line adjusted again keeps the code of its first adjustment.
    std::unordered_map<int, quint8> codes;
    out.picked.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int index = rng.between(0, lineCount - 1);
        // Codes are stored from 1. Only a line's first pick draws one, so the number of draws
        // depends on repeats.
        if (codes.find(index) == codes.end())
            codes.emplace(
                index,
                quint8(1 + rng.between(0, int(sizeof(kAdjustmentCodes) / sizeof(kAdjustmentCodes[0])) - 1)));
        out.picked.push_back(index);
    }
    std::sort(out.picked.begin(), out.picked.end());
    out.codes.assign(codes.begin(), codes.end());
    std::sort(out.codes.begin(), out.codes.end());
    return out;
}

// Writes one credit row per pick, repeats included, each with its line's code; returns what
// Inserter::finish reports.
int writeAdjustments(Connection &conn, FillTransaction &chunks, Rng &rng,
                     const std::vector<AccountInfo> &accounts, const LineDraws &lines,
                     const AdjustmentDraws &adjusted, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("AdjustmentTable"),
                 {"ItemSerialNumber", "TotalCharge", "AccountNumber", "AirWaybillReferenceNumber",
                  "AirbillDate", "InvoiceNumber", "InvoiceDate", "CustomerName", "InitiatedBy", "DtInitiated",
                  "AdjustmentCode", "Remarks"});
    LineStream stream(lines, accounts, today);
    LinePlan line;
    line.index = -1;
    auto code = adjusted.codes.cbegin();
    for (int index : adjusted.picked) {
        while (line.index < index)
            stream.next(line);
        // Every picked index has an entry in codes, so this stops on the line's own code.
        while (code->first < index)
            ++code;
        const AccountInfo &a = accounts[std::size_t(line.account)];
        // The credit is 5 to 100 percent of the line, at least 100 cents, and written negative: 20
        // percent of 150000 gives -30000.
        const qint64 credit = std::max<qint64>(100, line.cents * rng.between(5, 100) / 100);
        // Dated 10 to 300 days after the invoice, capped at today, and initiated by the account's
        // collector.
        const QDate day = std::min(today, line.invoiceDate.addDays(rng.between(10, 300)));
        ins.add({line.serial, amount(-credit), a.number, line.awbReference, line.airbillDate,
                 QString::number(line.invoiceNumber), line.invoiceDate, a.company(),
                 latin(kCollectors[a.collector].name), workingMinute(rng, day),
                 latin(kAdjustmentCodes[code->second - 1]), latin(rng.pick(kAdjustmentRemarks))});
    }
    return ins.finish();
}

} // namespace torvale::DemoFill
