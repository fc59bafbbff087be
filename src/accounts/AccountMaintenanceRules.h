#pragma once

#include "core/values/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace torvale {

class Connection;

// The checks and statements behind the supervisor's maintenance commands:
// adding, editing, renumbering and deleting accounts and adding collectors.
// Fields are addressed by the account screen's field numbers (0 account,
// 1 company, 2 and 3 address lines, 4 city, 5 state, 6 zip, 7 portfolio,
// 8 e-mail, 9 contact, 10 collector, 11 start, 13 placed amount on the
// add window, 15 balance on the edit window).
namespace AccountMaintenanceRules {

enum Field {
    AccountField = 0,
    CompanyField = 1,
    ZipField = 6,
    PortfolioField = 7,
    CollectorField = 10,
    StartField = 11,
    PlacedAmountField = 13,
    BalanceField = 15,
};

// What a check found wrong: the message, the field it is about, and whether
// that field is emptied.
struct FieldProblem
{
    int field = -1;
    QString message;
    QString title;
    bool clearField = false;
};

// The mask of the phone and fax fields as it reads when nothing is typed.
QString emptyPhoneMask();

// Numbers as the checks accept them: an optional sign, digits and at most
// one decimal point, blanks around allowed.
bool isNumeric(const QString &text);
// An account number: digits only, blanks around allowed.
bool isWholeNumber(const QString &text);
// True when the text reads as a date the account's Start column takes.
bool isDate(const QString &text);

// The new account's number: one more than the highest, 1 for an empty table.
qlonglong proposedAccountNumber(Connection &connection);
// The portfolio names and the collector IDs of existing accounts, in
// capitals, empty ones skipped, each once.
QStringList portfolioNames(Connection &connection);
QStringList accountCollectors(Connection &connection);
// The statement of the collector list: its IDs, each once, in order.
QString collectorIdsSql();
// The collector IDs of the collector list, trimmed.
QStringList collectorIds(Connection &connection);

bool accountExists(Connection &connection, qlonglong account);
bool collectorExists(Connection &connection, const QString &id);

// The add window stores "0" for every field other than the account number
// that is left empty or blank.
QString zeroIfEmpty(const QString &text);
// The add window's checks in their order; nothing when the row may be added.
std::optional<FieldProblem> checkNewAccount(const QString &account, const QString &portfolio);
// The edit window's checks in their order. Removes the commas of the balance
// in `fields` first.
std::optional<FieldProblem> checkEditedAccount(QStringList &fields);
QString startDateMessage();

// The values of a new account row.
struct NewAccount
{
    qlonglong account = 0;
    QString company;
    QString address1;
    QString address2;
    QString city;
    QString state;
    QString zip;
    QString portfolio;
    QString email;
    QString contact;
    QString collector;
    QDate start;
    Money balance;
};
// Writes the row with the status "AD". Throws DbError.
void insertAccount(Connection &connection, const NewAccount &row);

// Moves the notes, recalls and contacts of an account to a new number.
// Run inside the transaction that renumbers the account row.
void moveAccountChildren(Connection &connection, qlonglong from, qlonglong to);

// Rows removed by deleteAccount.
struct DeletedRows
{
    int notes = 0;
    int contacts = 0;
    int accounts = 0;
};
// Removes an account's notes, contacts and account row in one transaction;
// its recalls stay. Throws DbError, and then nothing is removed.
DeletedRows deleteAccount(Connection &connection, qlonglong account);
int deleteContacts(Connection &connection, qlonglong account);

// Adds a collector: ID and name trimmed and in capitals. Throws DbError.
void insertCollector(Connection &connection, const QString &id, const QString &name);

// The restriction after "Change Restriction".
QString toggledWatchStatus(const QString &current);
QString cashRestricted();

} // namespace AccountMaintenanceRules

} // namespace torvale
