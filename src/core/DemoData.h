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

// Adds the ledger book of the last four months to the (filled) database: a
// few hundred checks of its first accounts, the older ones mostly processed,
// and one check entered twice. Returns the entries written.
int fillLedgerBook(Connection &conn, const QDate &today);

// Fills the placement register (its table must exist) with `count` placements.
void fillPlacements(Connection &registerConn, int count, const QDate &today);

} // namespace DemoData
} // namespace torvale
