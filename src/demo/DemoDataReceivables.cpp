// The demo receivables: invoice lines (one air waybill each), the payments
// on them, container charges and adjustments, planned before they are
// written so that each can point at the line it belongs to.

#include "demo/DemoFill.h"

#include <algorithm>
#include <cstdint>

namespace torvale::DemoFill {

namespace {

// Whole-number columns are 32 bits wide on PostgreSQL; every number written
// here stays below 2^31.
//
// Every waybill serial is unique: k -> 10000000 + (k + offset) * 48271 mod 90,000,000
// is one-to-one because 48271 shares no factor with 90,000,000.
int serialFor(int k)
{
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
    return dayBetween(rng, today.addDays(-kInvoiceSpanDays), today.addDays(-kRecentInvoiceDays - 1));
}

std::vector<LinePlan> planLines(Rng &rng, const std::vector<AccountInfo> &accounts, int count,
                                const QDate &today)
{
    std::vector<LinePlan> lines;
    lines.reserve(std::size_t(count));
    const std::vector<int> perAccount = spread(rng, count, int(accounts.size()));
    int invoiceNumber = 4700000;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const AccountInfo &a = accounts[i];
        const Place &home = kPlaces[a.place];
        int left = perAccount[i];
        while (left > 0) {
            const int onInvoice = std::min(left, rng.between(1, 6));
            invoiceNumber += rng.between(1, 9);
            const QDate invoiceDate = demoInvoiceDate(rng, today);
            for (int l = 0; l < onInvoice; ++l) {
                LinePlan line;
                line.account = int(i);
                line.invoiceNumber = invoiceNumber;
                line.invoiceDate = invoiceDate;
                line.airbillDate = invoiceDate.addDays(-rng.between(1, 20));
                line.serial = serialFor(int(lines.size()));
                line.airline = quint8(rng.between(0, int(sizeof(kAirlines) / sizeof(kAirlines[0])) - 1));
                line.awbReference = rng.between(1000000, 9999999);
                line.cents = rng.chance(70) ? rng.between64(3500, 150000) : rng.between64(150000, 950000);
                const bool outbound = rng.chance(60);
                const char *away = rng.chance(50) ? rng.pick(kForeignAirports)
                                                  : kPlaces[rng.between(0, kPlaceCount - 1)].airport;
                if (qstrcmp(away, home.airport) == 0)
                    away = rng.pick(kForeignAirports);
                line.origin = outbound ? home.airport : away;
                line.destination = outbound ? away : home.airport;
                line.chargeType = rng.chance(75) ? 'P' : 'C';
                lines.push_back(line);
            }
            left -= onInvoice;
        }
    }
    return lines;
}

int writeInvoices(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines)
{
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
    QString address1, address2, zip, fax, email, website, reference;
    for (const LinePlan &line : lines) {
        const AccountInfo &a = accounts[std::size_t(line.account)];
        const Place &place = kPlaces[a.place];
        if (line.account != current) {
            current = line.account;
            address1 = streetAddress(rng);
            address2 = rng.chance(30)
                           ? QStringLiteral("%1 %2").arg(latin(rng.pick(kUnits))).arg(rng.between(1, 420))
                           : QString();
            zip = zipIn(rng, place);
            fax = rng.chance(60) ? phoneIn(rng, place.area) : QString();
            const QString domain = domainOf(a.company, 30);
            email = QStringLiteral("billing@") + domain + QStringLiteral(".com");
            website = rng.chance(70) ? QStringLiteral("www.") + domain + QStringLiteral(".com") : QString();
        }
        reference = rng.chance(60) ? QStringLiteral("PO-") + digits(rng, 6) : QString();
        const QString invoice = QString::number(line.invoiceNumber);
        ins.add({a.number,
                 invoice,
                 line.invoiceDate,
                 line.serial,
                 latin(kAirlines[line.airline]),
                 a.company,
                 latin(line.origin),
                 latin(line.destination),
                 amount(line.cents),
                 line.pay.isValid() ? QVariant(line.pay) : QVariant(),
                 line.airbillDate,
                 line.awbReference,
                 QString(QLatin1Char(line.chargeType)),
                 line.adjustment ? QVariant(latin(kAdjustmentCodes[line.adjustment - 1])) : QVariant(),
                 invoice,
                 a.company,
                 address1,
                 orNull(address2),
                 latin(place.city),
                 latin(place.state),
                 zip,
                 QStringLiteral("US"),
                 a.phone,
                 QVariant(),
                 orNull(fax),
                 orNull(reference),
                 a.contact,
                 email,
                 orNull(website)});
    }
    return ins.finish();
}

std::vector<PaymentPlan> planPayments(Rng &rng, std::vector<LinePlan> &lines, int accountCount, int count,
                                      const QDate &today)
{
    std::vector<PaymentPlan> out;
    out.reserve(std::size_t(count));
    const QDate yesterday = today.addDays(-1);
    for (int p = 0; p < count; ++p) {
        PaymentPlan pay;
        // Every fifth payment is money the client cannot tie to a billed
        // waybill: its serial is one no invoice line has.
        if (lines.empty() || p % 5 == 4) {
            pay.account = rng.between(0, accountCount - 1);
            pay.serial = serialFor(int(lines.size()) + p);
            pay.cents = rng.between64(2500, 400000);
            pay.cashDate = yesterday.addDays(-rng.between(0, 5 * 365 - 30));
        } else {
            pay.line = rng.between(0, int(lines.size()) - 1);
            LinePlan &line = lines[std::size_t(pay.line)];
            pay.account = line.account;
            pay.serial = line.serial;
            const bool full = rng.chance(70);
            pay.cents = full ? line.cents : std::max<qint64>(100, line.cents * rng.between(10, 90) / 100);
            pay.cashDate = std::min(yesterday, line.invoiceDate.addDays(rng.between(20, 400)));
            if (full && rng.chance(60))
                line.pay = pay.cashDate;
        }
        out.push_back(pay);
    }
    return out;
}

int writePayments(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines,
                  const std::vector<PaymentPlan> &payments, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("Paid"),
                 {"Account", "AccountName", "ItemNumber", "ItemSerialNumber", "CustomerPaymentAmount",
                  "CashDate", "AirWaybillReferenceNumber", "Process Date"});
    for (const PaymentPlan &p : payments) {
        const AccountInfo &a = accounts[std::size_t(p.account)];
        const int airline = p.line >= 0 ? lines[std::size_t(p.line)].airline
                                        : rng.between(0, int(sizeof(kAirlines) / sizeof(kAirlines[0])) - 1);
        const int reference =
            p.line >= 0 ? lines[std::size_t(p.line)].awbReference : rng.between(1000000, 9999999);
        const QDate processed = std::min(today, p.cashDate.addDays(rng.between(0, 4)));
        ins.add({a.number, a.company, latin(kAirlines[airline]), p.serial, amount(p.cents), p.cashDate,
                 reference, processed});
    }
    return ins.finish();
}

int writeContainerLines(Connection &conn, FillTransaction &chunks, Rng &rng,
                        const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines,
                        int count)
{
    Inserter ins(conn, chunks, QStringLiteral("ContainerInvoice"),
                 {"Account", "InvoiceDate", "ItemSerialNumber", "AirWaybillReferenceNumber", "ActionCode",
                  "TotalCharge"});
    if (lines.empty())
        return 0;
    std::vector<int> picked;
    picked.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        picked.push_back(rng.between(0, int(lines.size()) - 1));
    std::sort(picked.begin(), picked.end());
    for (int index : picked) {
        const LinePlan &line = lines[std::size_t(index)];
        ins.add({accounts[std::size_t(line.account)].number, line.invoiceDate, line.serial, line.awbReference,
                 latin(rng.pick(kActionCodes)), amount(rng.between64(7500, 120000))});
    }
    return ins.finish();
}

std::vector<int> planAdjustments(Rng &rng, std::vector<LinePlan> &lines, int count)
{
    std::vector<int> picked;
    if (lines.empty())
        return picked;
    for (int i = 0; i < count; ++i) {
        const int index = rng.between(0, int(lines.size()) - 1);
        LinePlan &line = lines[std::size_t(index)];
        if (line.adjustment == 0)
            line.adjustment =
                quint8(1 + rng.between(0, int(sizeof(kAdjustmentCodes) / sizeof(kAdjustmentCodes[0])) - 1));
        picked.push_back(index);
    }
    std::sort(picked.begin(), picked.end());
    return picked;
}

int writeAdjustments(Connection &conn, FillTransaction &chunks, Rng &rng,
                     const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines,
                     const std::vector<int> &picked, const QDate &today)
{
    Inserter ins(conn, chunks, QStringLiteral("AdjustmentTable"),
                 {"ItemSerialNumber", "TotalCharge", "AccountNumber", "AirWaybillReferenceNumber",
                  "AirbillDate", "InvoiceNumber", "InvoiceDate", "CustomerName", "InitiatedBy", "DtInitiated",
                  "AdjustmentCode", "Remarks"});
    for (int index : picked) {
        const LinePlan &line = lines[std::size_t(index)];
        const AccountInfo &a = accounts[std::size_t(line.account)];
        const qint64 credit = std::max<qint64>(100, line.cents * rng.between(5, 100) / 100);
        const QDate day = std::min(today, line.invoiceDate.addDays(rng.between(10, 300)));
        ins.add({line.serial, amount(-credit), a.number, line.awbReference, line.airbillDate,
                 QString::number(line.invoiceNumber), line.invoiceDate, a.company,
                 latin(kCollectors[a.collector].name), workingMinute(rng, day),
                 latin(kAdjustmentCodes[line.adjustment - 1]), latin(rng.pick(kAdjustmentRemarks))});
    }
    return ins.finish();
}

} // namespace torvale::DemoFill
