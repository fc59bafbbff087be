/*
 * Holds the checks and statements behind the maintenance commands. Field checks use regular
 * expressions and parseFieldText, and each check returns the first problem it finds in a fixed
 * order, or nothing. Lookups read one-column queries into trimmed lists without repeats. Writes
 * run on the connection passed in, each inside asWork with a task name. deleteAccount opens its
 * own transaction, while moveAccountChildren relies on the caller's.
 */
#include "accounts/AccountMaintenanceRules.h"
#include "core/values/ValueText.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/values/TextHelpers.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace torvale {

namespace AccountMaintenanceRules {

namespace {

QString tr(const char *text)
{
    // Translations are looked up under the "AccountMaintenance" context.
    return QCoreApplication::translate("AccountMaintenance", text);
}

QString addAccountError()
{
    return tr("Add Account Error");
}

QString numericOnly(const QString &label)
{
    // numericOnly("Zip") gives "The field Zip is numeric only!".
    return tr("The field ") + label + tr(" is numeric only!");
}

// Distinct values of a one-column query, trimmed; in capitals when asked.
QStringList listOf(Connection &connection, const QString &sql, bool capitals)
{
    QStringList values;
    const QueryResult result = connection.query(sql);
    for (const QVariantList &row : result.rows) {
        // Rows that are empty or start with a null value are skipped.
        if (row.isEmpty() || row.first().isNull())
            continue;
        QString value = row.first().toString().trimmed();
        if (capitals)
            value = value.toUpper();
        // Keeps the query's order and only the first of each value. With capitals, " ab " and "AB"
        // give one "AB".
        if (!value.isEmpty() && !values.contains(value))
            values << value;
    }
    return values;
}

} // namespace

QString emptyPhoneMask()
{
    return QStringLiteral("(___) ___-____");
}

bool isNumeric(const QString &text)
{
    // Accepts "12", "-3.", ".5" and " +4.25 ", and rejects "1,000", "", and "1.2.3".
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

bool isWholeNumber(const QString &text)
{
    // At most 18 digits, so the value always fits in a qlonglong.
    static const QRegularExpression digits(QStringLiteral("^\\s*\\d{1,18}\\s*$"));
    return digits.match(text).hasMatch();
}

bool isDate(const QString &text)
{
    try {
        // Any DbError from parsing counts as not a date.
        return parseFieldText(text, ColumnType::Date, QStringLiteral("Start")).toDate().isValid();
    } catch (const DbError &) {
        return false;
    }
}

qlonglong proposedAccountNumber(Connection &connection)
{
    const QVariant highest =
        connection.scalar(QStringLiteral("SELECT Max(Account) AS MaxOfACCOUNT FROM Account"));
    // An empty table makes Max null, which gives 1; a highest number of 1041 gives 1042.
    if (!highest.isValid() || highest.isNull())
        return 1;
    return highest.toLongLong() + 1;
}

QStringList portfolioNames(Connection &connection)
{
    return listOf(connection,
                  QStringLiteral("select distinct PortfolioName from Portfolio order by PortfolioName"),
                  true);
}

QStringList accountCollectors(Connection &connection)
{
    return listOf(connection, QStringLiteral("select distinct collector from Account order by collector"),
                  true);
}

QString collectorIdsSql()
{
    return QStringLiteral("select distinct COLID from Collectors order by COLID");
}

QStringList collectorIds(Connection &connection)
{
    return listOf(connection, collectorIdsSql(), false);
}

bool accountExists(Connection &connection, qlonglong account)
{
    return connection.scalar(QStringLiteral("SELECT count(*) FROM Account WHERE Account = ?"), {account})
               .toInt() > 0;
}

bool collectorExists(Connection &connection, const QString &id)
{
    // Both sides are trimmed and in capitals, so " ab1" matches a stored "AB1 ".
    return connection
               .scalar(QStringLiteral("SELECT count(*) FROM Collectors WHERE upper(trim(COLID)) = ?"),
                       {id.trimmed().toUpper()})
               .toInt() > 0;
}

QString zeroIfEmpty(const QString &text)
{
    // Non-blank text is returned as given, untrimmed.
    return text.trimmed().isEmpty() ? QStringLiteral("0") : text;
}

std::optional<FieldProblem> checkNewAccount(const QString &account, const QString &portfolio)
{
    const QString accountLabel = tr("Account:");
    // The order of checks: an empty account (field kept), then a non-digit account (field
    // cleared), then an empty portfolio.
    if (account.trimmed().isEmpty())
        return FieldProblem{AccountField, tr("The field ") + accountLabel + tr(" can not be empty!"),
                            addAccountError(), false};
    if (!isWholeNumber(account))
        return FieldProblem{AccountField, numericOnly(accountLabel), addAccountError(), true};
    if (portfolio.trimmed().isEmpty())
        return FieldProblem{PortfolioField, tr("The field ") + tr("Portfolio") + tr(" can not be empty!"),
                            addAccountError(), false};
    return std::nullopt;
}

std::optional<FieldProblem> checkEditedAccount(QStringList &fields)
{
    // Pads the caller's list to 16 entries, so every at() below stays in range.
    while (fields.size() <= BalanceField)
        fields << QString();
    if (!isWholeNumber(fields.at(AccountField)))
        return FieldProblem{AccountField, tr("Account Number is numeric field only"), QString(), false};
    // "1,234.50" becomes "1234.50" in the caller's list before the numeric check.
    fields[BalanceField].remove(QLatin1Char(','));
    const QList<std::pair<int, QString>> numeric{
        {AccountField, tr("Account:")}, {ZipField, tr("Zip")}, {BalanceField, tr("Balance")}};
    for (const auto &[field, label] : numeric) {
        if (!isNumeric(fields.at(field)))
            return FieldProblem{field, numericOnly(label), addAccountError(), true};
    }
    const QString start = fields.at(StartField);
    // A blank start is allowed; only typed text must be a date.
    if (!start.trimmed().isEmpty() && !isDate(start))
        return FieldProblem{StartField, startDateMessage(), QString(), true};
    return std::nullopt;
}

QString startDateMessage()
{
    return tr("Must be a date such as 10/10/03");
}

void insertAccount(Connection &connection, const NewAccount &row)
{
    // The status is always "AD", and the balance is bound through Money::toVariant.
    return asWork(QStringLiteral("adding accounts"), [&] {
        connection.exec(
            QStringLiteral(
                "INSERT INTO Account (Account, Company, ADDRESS1, ADDRESS2, CITY, STATE, ZIP, COM, "
                "Email, Contact, Collector, Start, Status, balance) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {row.account, row.company, row.address1, row.address2, row.city, row.state, row.zip,
             row.portfolio, row.email, row.contact, row.collector, row.start, QStringLiteral("AD"),
             row.balance.toVariant()});
    });
}

void moveAccountChildren(Connection &connection, qlonglong from, qlonglong to)
{
    return asWork(QStringLiteral("changing the account"), [&] {
        // Table names come from this fixed list, and both numbers are bound as parameters.
        for (const char *table : {"Notes", "Recall", "Contacts"}) {
            connection.exec(
                QStringLiteral("UPDATE %1 SET Account = ? WHERE Account = ?").arg(QString::fromLatin1(table)),
                {to, from});
        }
    });
}

DeletedRows deleteAccount(Connection &connection, qlonglong account)
{
    return asWork(QStringLiteral("deleting accounts"), [&] {
        // If a DbError is thrown before commit, the transaction is left uncommitted. The three
        // deletes run in the order notes, contacts, account.
        Transaction transaction(connection);
        DeletedRows rows;
        rows.notes = connection.exec(QStringLiteral("DELETE FROM Notes WHERE Account = ?"), {account});
        rows.contacts = connection.exec(QStringLiteral("DELETE FROM Contacts WHERE Account = ?"), {account});
        rows.accounts = connection.exec(QStringLiteral("DELETE FROM Account WHERE Account = ?"), {account});
        transaction.commit();
        return rows;
    });
}

int deleteContacts(Connection &connection, qlonglong account)
{
    return asWork(QStringLiteral("deleting contacts"), [&] {
        return connection.exec(QStringLiteral("DELETE FROM Contacts WHERE Account = ?"), {account});
    });
}

void insertCollector(Connection &connection, const QString &id, const QString &name)
{
    // The ID and name are trimmed and in capitals, matching how collectorExists compares IDs.
    return asWork(QStringLiteral("adding collectors"), [&] {
        // The table has exactly two columns, the ID first.
        connection.exec(QStringLiteral("INSERT INTO Collectors VALUES (?, ?)"),
                        {id.trimmed().toUpper(), name.trimmed().toUpper()});
    });
}

QString cashRestricted()
{
    return QStringLiteral("Cash Restricted");
}

QString toggledWatchStatus(const QString &current)
{
    // "Cash Restricted" becomes a single space; any other status, empty included, becomes "Cash
    // Restricted".
    return current == cashRestricted() ? QStringLiteral(" ") : cashRestricted();
}

} // namespace AccountMaintenanceRules

} // namespace torvale
