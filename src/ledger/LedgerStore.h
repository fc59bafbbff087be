#pragma once

#include "core/values/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace torvale {

class Connection;

// The statements of the ledger book (the GreenBook table), over a connection.
// Every typed value is bound; failures throw DbError.
namespace LedgerStore {

// The ten columns in the order the check searches read them.
const QStringList &columns();
// The ledger window's fixed statement: every entry in account-name order.
QString ledgerSql();

// One entry as the ten values of columns().
using Entry = QVariantList;
// Where each value sits in an entry.
namespace EntryColumn {
enum : int {
    Received,
    AccountNumber,
    AccountName,
    CheckNo,
    Amount,
    LInitial,
    ProcessDate,
    PInitial,
    Batch,
    Split
};
} // namespace EntryColumn

// The initials found in the book, in the order the database returns them:
// who entered checks (LInitial) and who processed them (PInitial).
QStringList ledgerInitials(Connection &connection);
QStringList processInitials(Connection &connection);

// The check searches. Rows in the order the database returns them. A
// check number is sought without surrounding blanks, as it is stored.
std::vector<Entry> findByCheckNo(Connection &connection, const QString &checkNo);
std::vector<Entry> findByDateReceived(Connection &connection, const QDate &received);
std::vector<Entry> findByCheckNoAndDate(Connection &connection, const QString &checkNo,
                                        const QDate &received);
// Reads GreenBookSH, the account-number view of the book.
std::vector<Entry> findByAccountNumber(Connection &connection, const QString &accountNumber);
// Compares the amount exactly: 100.1 and 100.10 find the same checks.
std::vector<Entry> findByAmount(Connection &connection, Money amount);

// The cash receipts: the entries received from `first` to `last`, both
// included, in the order they arrived.
std::vector<Entry> cashReceipts(Connection &connection, const QDate &first, const QDate &last);

// Which entries an update or delete addresses: the account number, check
// number and date received of the entry found, as they were read (never the
// boxes the user edits).
struct EntryKey
{
    QString accountNumber;
    QString checkNo;
    QDate received;
};

// The processing data and the corrected amount.
struct Processing
{
    Money amount;
    QString processDate; // mm/dd/yy, or empty
    QString processInitials;
    QString ledgerInitial;
    QString batchNumber;
    QString split; // stored in capitals
};

// Every field of an entry the update window lets the user change.
struct EntryEdit
{
    QDate received;
    QString accountName;
    QString accountNumber;
    QString checkNo; // stored without surrounding blanks
    Processing processing;
};

// The number of entries a key addresses (identical entries count each).
int countEntries(Connection &connection, const EntryKey &key);
// The entries already in the book for the same account, check number
// (without surrounding blanks) and amount: a check entered twice.
std::vector<Entry> findSameCheck(Connection &connection, const QString &accountNumber, const QString &checkNo,
                                 Money amount);

// Both return the number of entries changed (every entry matching the key,
// so identical entries change together); 0 when none matched.
int updateEntries(Connection &connection, const EntryKey &key, const EntryEdit &edit);
int deleteEntries(Connection &connection, const EntryKey &key);

} // namespace LedgerStore
} // namespace torvale
