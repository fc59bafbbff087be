/*
 * Plants two hand-made cases on the first two accounts by number: a three-line invoice with one
 * line paid, and one waybill serial billed on two invoices. freeSerial probes upward for serials
 * that neither invoice nor paid uses. fillPaymentCases returns the accounts, invoice number and
 * serials it chose, so callers can find the rows.
 */
#include "core/db/Connection.h"
#include "demo/DemoData.h"
#include "core/values/Money.h"

namespace torvale {
namespace DemoData {

namespace {

// The first serial from `from` on that no invoice line and no payment carries.
qint64 freeSerial(Connection &conn, qint64 from)
{
    // Probes one serial at a time with two count queries each and has no upper bound; it returns
    // only once a free serial is found.
    for (qint64 serial = from;; ++serial) {
        const QVariant used =
            conn.scalar(QStringLiteral("SELECT count(*) FROM invoice WHERE itemserialnumber = ?"), {serial});
        const QVariant paid =
            conn.scalar(QStringLiteral("SELECT count(*) FROM paid WHERE itemserialnumber = ?"), {serial});
        if (used.toLongLong() == 0 && paid.toLongLong() == 0)
            return serial;
    }
}

} // namespace

PaymentCases fillPaymentCases(Connection &conn, const QDate &today)
{
    PaymentCases cases;
    const QueryResult first =
        conn.query(QStringLiteral("SELECT account, company, address1, city, state, zip, phone FROM account "
                                  "ORDER BY account LIMIT 2"));
    // With fewer than two accounts, nothing is written and the default PaymentCases is returned.
    if (first.rows.size() < 2)
        return cases;
    const QString insertLine = QStringLiteral(
        "INSERT INTO invoice (account, invoicenumber, invoicedate, itemserialnumber, itemnumber, "
        "customername, "
        "origincity, shipmentdestination, totalcharge, airbilldate, invoice, name, address1, city, state, "
        "zipcode, country, phone1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // All planted lines are billed 45 days ago, with the airbill dated three days earlier.
    const QDate billed = today.addDays(-45);
    auto line = [&](const QVariantList &account, const QString &invoiceNumber, qint64 serial,
                    const char *airline, const char *origin, const char *destination, qint64 cents) {
        // Account columns are read by position in the SELECT order: 0 account, 1 company, 2
        // address, 3 city, 4 state, 5 zip, 6 phone.
        conn.exec(insertLine, {account.at(0), invoiceNumber, billed, serial, QString::fromLatin1(airline),
                               account.at(1), QString::fromLatin1(origin), QString::fromLatin1(destination),
                               Money::fromCents(cents).toVariant(), billed.addDays(-3), invoiceNumber,
                               account.at(1), account.at(2), account.at(3), account.at(4), account.at(5),
                               QStringLiteral("US"), account.at(6)});
    };
    const QVariantList &a = first.rows.at(0);
    const QVariantList &b = first.rows.at(1);
    cases.sharedInvoiceAccount = a.at(0).toLongLong();
    cases.twiceBilledAccount = b.at(0).toLongLong();

    // Account A: one invoice of three lines, written with leading zeros; the
    // second line was paid before. Its charges add up exactly only in
    // decimal (0.10 + 0.20 + 1234.56).
    qint64 serial = freeSerial(conn, 31415900);
    cases.sharedInvoice = QStringLiteral("00047110");
    const qint64 s1 = serial;
    // Each search starts past the last serial, so s1, s2 and s3 differ; all are found before any
    // line is written.
    const qint64 s2 = serial = freeSerial(conn, serial + 1);
    const qint64 s3 = serial = freeSerial(conn, serial + 1);
    line(a, cases.sharedInvoice, s1, "006", "IAH", "ORD", 10);
    line(a, cases.sharedInvoice, s2, "006", "IAH", "LAX", 20);
    line(a, cases.sharedInvoice, s3, "006", "IAH", "JFK", 123456);
    cases.paidSerial = s2;
    // The paid row covers only s2's 20 cents; the column whose name has a space is quoted through
    // the dialect.
    conn.exec(QStringLiteral("INSERT INTO paid (account, accountname, itemnumber, itemserialnumber, "
                             "customerpaymentamount, cashdate, airwaybillreferencenumber, %1) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                  .arg(conn.dialect().ident(QStringLiteral("Process Date"))),
              {a.at(0), a.at(1), QStringLiteral("006"), s2, Money::fromCents(20).toVariant(),
               today.addDays(-12), 4711001, today.addDays(-10)});

    // Account B: one air waybill billed twice, on two invoices.
    const qint64 s4 = serial = freeSerial(conn, serial + 1);
    line(b, QStringLiteral("47111"), s4, "014", "MIA", "BOG", 25000);
    // The same serial and charge appear on a second invoice number.
    line(b, QStringLiteral("47112"), s4, "014", "MIA", "BOG", 25000);
    cases.twiceBilledSerial = s4;
    return cases;
}

} // namespace DemoData
} // namespace torvale
