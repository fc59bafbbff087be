#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace torvale {

class Connection;

// How many rows of each kind the demo data holds.
struct DemoSize
{
    int accounts = 0;
    int notes = 0;
    int invoices = 0; // invoice lines, one air waybill each
    int payments = 0; // Paid rows
    int recalls = 0;
    int contacts = 0;
    int containerLines = 0;
    int adjustments = 0;
    int checks = 0; // GreenBook, over two years

    // About 200 accounts: enough to click through every window.
    static DemoSize small();
    // 100,000 accounts with a million notes and a million invoice lines.
    static DemoSize large();
    // The proportions of large() for the given number of accounts.
    static DemoSize scaled(int accounts);
};

// Plausible data for trying the program out and for measuring it: the
// overdue receivables of an air-cargo client, worked by a handful of
// collectors. The same size and day always give the same rows.
namespace DemoData {

// Fills every table of the (empty) main database. `today` anchors all dates:
// recalls fall due on it, invoices and notes lie before it. `progress` hears
// one line per table written.
void fill(Connection &conn, const DemoSize &size, const QDate &today,
          const std::function<void(QString)> &progress = {});

// Writes the load log's entries of the files the filled tables came in by;
// returns how many.
int fillLoadLog(Connection &conn, const QDate &today);
// The showcase lines of the payment screen (written by fill): a shared
// invoice whose number carries leading zeros, one of its lines paid before,
// and an air waybill billed twice. Accounts are 0 when there were fewer
// than two accounts to give them to.
struct PaymentCases
{
    qint64 sharedInvoiceAccount = 0;
    QString sharedInvoice;
    qint64 paidSerial = 0;
    qint64 twiceBilledAccount = 0;
    qint64 twiceBilledSerial = 0;
};
PaymentCases fillPaymentCases(Connection &conn, const QDate &today);
// Adds the ledger book of the last four months to the (filled) database: a
// few hundred checks of its first accounts, the older ones mostly processed,
// and one check entered twice. Returns the entries written.
int fillLedgerBook(Connection &conn, const QDate &today);
// Adds a year of collections to the (filled) database: for every collector,
// payments from the client in each of the twelve months up to today's and
// checks in the ledger in the months before those fillLedgerBook covers, on
// the collector's accounts, some payments settling lines billed before the
// year. Returns the rows written.
int fillCollectionsYear(Connection &conn, const QDate &today);

// Fills the placement register (its table must exist) with `count` placements.
void fillPlacements(Connection &registerConn, int count, const QDate &today);

// Gives `account` the aging's boundary lines: invoices aged 0, 1, 30, 31, 60,
// 61, 90, 91, 120, 121, 2999 and 3000 days on `today`, one dated the day
// after and one without a date (invoice numbers boundaryInvoiceNumber(0) to
// (13), in that order), payments for two of their waybills (two for the
// one 31 days old) and one for a waybill never billed, and three container
// lines aged 15, 45 and 130 days; the aging marker says that no account
// has been aged yet.
void fillAgingBoundaries(Connection &conn, qint64 account, const QString &company, const QDate &today);
int boundaryInvoiceNumber(int index);

} // namespace DemoData
} // namespace torvale
