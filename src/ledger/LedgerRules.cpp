/*
 * Holds the ledger book's rules that need no window: checking a new entry, parsing typed amounts
 * and masked dates, mapping a search button's caption to a search kind, and writing the message
 * texts and the cash-receipt report. Each function works only from its arguments and the Money and
 * DateEntry helpers, without touching the database. The windows call them before or after
 * LedgerStore queries.
 */
#include "ledger/LedgerRules.h"

#include "core/values/DateEntry.h"
#include "core/values/ValueText.h"

#include <QRegularExpression>

namespace torvale {
namespace LedgerRules {

using namespace LedgerStore::EntryColumn;

std::optional<EntryProblem> checkNewEntry(const NewEntryTexts &entry, const QLocale &locale)
{
    // Fields are checked in this order and the first exactly empty text wins; an entry missing
    // both name and amount reports only Enter Account Name !.
    const struct
    {
        EntryField field;
        const QString &text;
        const char *message;
    } checks[] = {
        {EntryField::AccountName, entry.accountName, "Enter Account Name !"},
        {EntryField::AccountNumber, entry.accountNumber, "Enter Account Number !"},
        {EntryField::CheckNo, entry.checkNo, "Enter Check Number !"},
        {EntryField::CheckAmount, entry.checkAmount, "Enter Check Amount !"},
        {EntryField::LedgerInitial, entry.ledgerInitial, "Please Initial the Ledger !"},
    };
    for (const auto &check : checks) {
        if (check.text.isEmpty())
            return EntryProblem{check.field, QString::fromLatin1(check.message)};
    }
    // Only reached when every field is non-empty, so an amount message never hides an earlier
    // missing field.
    if (!parseAmount(entry.checkAmount, locale))
        return EntryProblem{EntryField::CheckAmount, amountMessage(entry.checkAmount, locale)};
    return std::nullopt;
}

std::optional<Money> parseAmount(const QString &text, const QLocale &locale)
{
    return Money::parseTyped(text, locale);
}

QString notAnAmountMessage(const QString &typed, const QLocale &locale)
{
    // The example amount is built from a fixed cent count and formatted for the locale, so it
    // looks like what the user should type.
    return QStringLiteral("\"%1\" is not an amount of money. Type the check amount with digits and a decimal "
                          "point, for example %2.")
        .arg(typed, Money::fromCents(125075).toPlainString(locale));
}

QString amountMessage(const QString &typed, const QLocale &locale)
{
    // parseTyped fills problem only to tell a too-large amount from text that is not money at all;
    // a parsed amount yields the empty text that callers test for.
    Money::TypedProblem problem = Money::TypedProblem::None;
    if (Money::parseTyped(typed, locale, &problem))
        return QString();
    if (problem == Money::TypedProblem::TooLarge)
        return typedAmountMessage(typed, QStringLiteral("Check Amount"), problem, locale);
    return notAnAmountMessage(typed, locale);
}

QString emptyDateMask()
{
    return QStringLiteral("__/__/__");
}

bool isEmptyMaskedDate(const QString &text)
{
    return text.isEmpty() || text == emptyDateMask();
}

std::optional<QDate> parseMaskedDate(const QString &text)
{
    // The pattern needs two digits in each part, so a partly filled mask such as 03/__/24, or
    // 3/5/24, is refused before DateEntry judges the day itself.
    static const QRegularExpression filled(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d$"));
    if (!filled.match(text).hasMatch())
        return std::nullopt;
    return DateEntry::parseDate(text);
}

QString notADateMessage(const QString &typed)
{
    return QStringLiteral("%1 is not a date. Type the month, the day and the year with two digits each "
                          "(mm/dd/yy), a day that exists in that month.")
        .arg(typed);
}

QString maskedDateText(const QDate &date)
{
    // Uses a two-digit year, the form parseMaskedDate reads back.
    return date.toString(QStringLiteral("MM/dd/yy"));
}

QString errorText(int number, const QString &description, const QString &lastLine)
{
    // errorText(5, "Disk full") gives An Error no: 5 was encountered! and With Description : Disk
    // full on two lines, plus a third when lastLine is given.
    QString text = QStringLiteral("An Error no: %1 was encountered!\nWith Description : %2")
                       .arg(number)
                       .arg(description);
    if (!lastLine.isEmpty())
        text += QLatin1Char('\n') + lastLine;
    return text;
}

CheckSearch checkSearchFromField(const QString &checkSearchField)
{
    // Exact, case-sensitive comparison with the search buttons' English captions; anything else,
    // including a translated caption, is None.
    if (checkSearchField == QLatin1String("Account Number"))
        return CheckSearch::AccountNumber;
    if (checkSearchField == QLatin1String("Check Number"))
        return CheckSearch::CheckNumber;
    if (checkSearchField == QLatin1String("Check Amount"))
        return CheckSearch::CheckAmount;
    return CheckSearch::None;
}

QString promptFor(const QString &checkSearchField)
{
    switch (checkSearchFromField(checkSearchField)) {
    case CheckSearch::AccountNumber:
        return QStringLiteral("Enter Account No");
    case CheckSearch::CheckNumber:
        return QStringLiteral("Enter Check No");
    case CheckSearch::CheckAmount:
        return QStringLiteral("Enter Check Amt");
    case CheckSearch::None:
        break;
    }
    // The same text as the prompt label's design caption in CheckResultsWindow.
    return QStringLiteral("Account Number");
}

QString updatedText(const LedgerStore::EntryEdit &edit, int changed)
{
    const LedgerStore::Processing &p = edit.processing;
    QStringList lines{QStringLiteral("Record was Updated!! ")};
    // One entry gives the singular line; three give Written to 3 identical entries:, since one key
    // can match several rows.
    lines << (changed == 1 ? QStringLiteral("Written to the entry:")
                           : QStringLiteral("Written to %1 identical entries:").arg(changed));
    // The check number is trimmed and the split uppercased, matching what updateEntries writes.
    lines << QStringLiteral("Date Received: %1").arg(DateEntry::formatDate(edit.received))
          << QStringLiteral("Account Name: %1").arg(edit.accountName)
          << QStringLiteral("Account Number: %1").arg(edit.accountNumber)
          << QStringLiteral("Check No.: %1").arg(edit.checkNo.trimmed())
          << QStringLiteral("Check Amount: %1").arg(p.amount.toDecimalString())
          << QStringLiteral("Initial: %1").arg(p.ledgerInitial)
          << QStringLiteral("Process Date: %1").arg(p.processDate)
          << QStringLiteral("Initials (Process Date): %1").arg(p.processInitials)
          << QStringLiteral("Batch Number: %1").arg(p.batchNumber)
          << QStringLiteral("Split Check: %1").arg(p.split.toUpper());
    return lines.join(QLatin1Char('\n'));
}

QString deleteQuestion(const LedgerStore::EntryKey &key, int count)
{
    // A count of 1 gives This removes 1 entry.; any other count gives the plural sentence with
    // that count.
    return QStringLiteral("Delete check %1 of account %2, received %3, from the ledger? %4")
        .arg(key.checkNo.trimmed(), key.accountNumber, DateEntry::formatDate(key.received),
             count == 1 ? QStringLiteral("This removes 1 entry.")
                        : QStringLiteral("This removes %1 identical entries.").arg(count));
}

QString duplicateQuestion(const QString &accountNumber, const QString &checkNo, Money amount,
                          const std::vector<LedgerStore::Entry> &existing)
{
    QStringList days;
    // One date per existing entry, in the order given, joined with a comma and a space.
    for (const LedgerStore::Entry &e : existing)
        days << DateEntry::formatDate(e.value(Received).toDate());
    return QStringLiteral(
               "Check %1 of account %2 for %3 is already in the ledger (received %4). Add it again?")
        .arg(checkNo.trimmed(), accountNumber, amount.toDecimalString(), days.join(QStringLiteral(", ")));
}

QString cellText(const QVariant &value)
{
    // Null and invalid values both show as empty, so gridText only sees real values.
    if (value.isNull() || !value.isValid())
        return QString();
    return gridText(value);
}

Money totalAmount(const std::vector<LedgerStore::Entry> &entries)
{
    Money total;
    for (const LedgerStore::Entry &e : entries) {
        // Amounts that Money::fromValue cannot read, such as an empty cell, are skipped: 100.10,
        // an empty cell and 5 total 105.10.
        if (const auto amount = Money::fromValue(e.value(Amount)))
            total += *amount;
    }
    return total;
}

ReportDocument cashReceiptReport(const std::vector<LedgerStore::Entry> &entries, const QDate &first,
                                 const QDate &last, const QDateTime &printedAt)
{
    ReportDocument report;
    report.title = QStringLiteral("Cash Receipt Report");
    report.columnTitles = QStringList{
        QStringLiteral("Date Received"), QStringLiteral("Account No"), QStringLiteral("Account Name"),
        QStringLiteral("Check No"),      QStringLiteral("Amount"),     QStringLiteral("Initials"),
        QStringLiteral("Process Date"),  QStringLiteral("Batch"),      QStringLiteral("Split")};
    // Must stay in the order of columnTitles, since each row is filled position by position from
    // this list.
    static const int printed[] = {Received, AccountNumber, AccountName, CheckNo, Amount,
                                  LInitial, ProcessDate,   Batch,       Split};
    for (const LedgerStore::Entry &e : entries) {
        QVariantList row;
        for (int column : printed)
            row << e.value(column);
        report.rows << row;
    }
    // Index 4 is Amount in the printed order above, counting Date Received as 0, so this index and
    // the total row must move with it.
    report.amountColumns = {4};
    report.labels.insert(
        QStringLiteral("lblPeriod"),
        QStringLiteral("%1 to %2").arg(DateEntry::formatDate(first), DateEntry::formatDate(last)));
    // Total sits under the first column and the sum under column 4; the later columns are left off
    // the row.
    report.totalRow = QVariantList{QStringLiteral("Total"), QVariant(), QVariant(), QVariant(),
                                   totalAmount(entries).toVariant()};
    report.landscape = true;
    report.printedAt = printedAt;
    return report;
}

} // namespace LedgerRules
} // namespace torvale
