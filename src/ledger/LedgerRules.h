#pragma once

#include "core/files/ReportDocument.h"
#include "core/values/Money.h"
#include "ledger/LedgerStore.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace torvale {

// The checks and texts of the ledger book, without a window.
namespace LedgerRules {

// The fields of a new entry, in the order they are checked.
enum class EntryField { AccountName, AccountNumber, CheckNo, CheckAmount, LedgerInitial };

struct EntryProblem
{
    EntryField field;
    QString message;
};

struct NewEntryTexts
{
    QString accountName;
    QString accountNumber;
    QString checkNo;
    QString checkAmount;
    QString ledgerInitial;
};

// The first field left exactly empty (blanks count as filled), with its
// message; then an amount that is not money. Nothing when the entry may be saved.
std::optional<EntryProblem> checkNewEntry(const NewEntryTexts &entry, const QLocale &locale = QLocale());

// A typed amount ("100.10", "1,250"; "$12.5", "125,50" and amounts from
// 10,000,000,000,000.00 up are refused), by the rule of every typed amount
// (Money::parseTyped); nothing when it is not an amount to store.
std::optional<Money> parseAmount(const QString &text, const QLocale &locale = QLocale());
// The message for an amount that is not money.
QString notAnAmountMessage(const QString &typed, const QLocale &locale = QLocale());
// The message for a typed check amount that parseAmount refuses (not money,
// or too large); empty when it is an amount.
QString amountMessage(const QString &typed, const QLocale &locale = QLocale());

// Masked date boxes: "__/__/__" when empty.
QString emptyDateMask();
// Empty when the text is the empty mask or the empty text.
bool isEmptyMaskedDate(const QString &text);
// The date of a filled mask "mm/dd/yy": two-digit years 00-29 are 2000-2029,
// 30-99 are 1930-1999; nothing for a day that does not exist or a mask only
// partly filled.
std::optional<QDate> parseMaskedDate(const QString &text);
// The message for a date box that does not hold a date.
QString notADateMessage(const QString &typed);
// A date as a masked box shows it: "12/01/26".
QString maskedDateText(const QDate &date);

// "An Error no: 5 was encountered!" and the description, with a last line
// when one is given, as the ledger windows show failures.
QString errorText(int number, const QString &description, const QString &lastLine = QString());

// The result pages' searches, by the caption of the button that chose them.
enum class CheckSearch { None, AccountNumber, CheckNumber, CheckAmount };
CheckSearch checkSearchFromField(const QString &checkSearchField);
// "Enter Account No", "Enter Check No", "Enter Check Amt"; the design caption
// "Account Number" for any other value.
QString promptFor(const QString &checkSearchField);

// "Record was Updated!! " and, below it, what was written: every field of
// the edit, and how many entries took it when more than one.
QString updatedText(const LedgerStore::EntryEdit &edit, int changed);
// The question before "&Delete" removes the `count` entries of a key.
QString deleteQuestion(const LedgerStore::EntryKey &key, int count);
// The question before a check already in the ledger (`existing`, the same
// account, check number and amount) is added again.
QString duplicateQuestion(const QString &accountNumber, const QString &checkNo, Money amount,
                          const std::vector<LedgerStore::Entry> &existing);

// The text a result list or grid shows for a value of an entry.
QString cellText(const QVariant &value);

// The printed cash-receipt report of the entries received from `first` to
// `last`: date received, account number and name, check number, amount,
// initials, process date, batch, split; the period in the heading and a
// total of the amounts; landscape.
ReportDocument cashReceiptReport(const std::vector<LedgerStore::Entry> &entries, const QDate &first,
                                 const QDate &last, const QDateTime &printedAt);
// The exact sum of the entries' amounts (an empty amount counts as nothing).
Money totalAmount(const std::vector<LedgerStore::Entry> &entries);

} // namespace LedgerRules
} // namespace torvale
