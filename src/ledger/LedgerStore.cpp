/*
 * Builds and runs the SQL for the ledger book's GreenBook table through a Connection. The find
 * functions select the ten columns of columns() in that order, so every row they return has the
 * same layout. Updates and deletes address entries by account number, check number and date
 * received, which can match several rows at once. Writes run in a transaction inside asWork.
 * Values are passed as bound parameters; only fixed column lists, conditions and dialect-quoted
 * names are spliced into the SQL text.
 */
#include "ledger/LedgerStore.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"

namespace torvale {
namespace LedgerStore {

namespace {

QString selectColumns()
{
    return columns().join(QStringLiteral(", "));
}

std::vector<Entry> rowsOf(Connection &connection, const QString &sql, const QVariantList &params)
{
    // The rows are moved out of the result rather than copied.
    QueryResult result = connection.query(sql, params);
    return std::move(result.rows);
}

QStringList texts(Connection &connection, const QString &sql)
{
    QStringList out;
    // Only the first column of each row is kept, as text.
    for (const QVariantList &row : connection.query(sql).rows)
        out << row.value(0).toString();
    return out;
}

const QString &keyCondition()
{
    // Built once; its three placeholders are filled by keyParams in the same order.
    static const QString condition = QStringLiteral("AccountNumber = ? AND CheckNo = ? AND DateReceived = ?");
    return condition;
}

QVariantList keyParams(const EntryKey &key)
{
    // The order must match keyCondition's placeholders.
    return {key.accountNumber, key.checkNo, key.received};
}

} // namespace

const QStringList &columns()
{
    // This order fixes the position of each value in rows from the find functions; reordering it
    // changes the layout of every such row.
    static const QStringList names{QStringLiteral("DateReceived"), QStringLiteral("AccountNumber"),
                                   QStringLiteral("AccountName"),  QStringLiteral("CheckNo"),
                                   QStringLiteral("CheckAmount"),  QStringLiteral("LInitial"),
                                   QStringLiteral("ProcessDate"),  QStringLiteral("PInitial"),
                                   QStringLiteral("BatchNumber"),  QStringLiteral("SplitCheck")};
    return names;
}

QString ledgerSql()
{
    // Lists its columns in an order of its own, not that of columns(), and sorts by account name.
    return QStringLiteral(
        "Select AccountName, AccountNumber, checkNo, CheckAmount, BatchNumber, DateReceived, "
        "ProcessDate, lInitial, PInitial, SplitCheck from GreenBook ORDER BY AccountName");
}

QStringList ledgerInitials(Connection &connection)
{
    // distinct and the null filter give each ledger initial once.
    return texts(connection,
                 QStringLiteral("select distinct LInitial from GreenBook where LInitial is not null"));
}

QStringList processInitials(Connection &connection)
{
    return texts(connection,
                 QStringLiteral("select distinct PInitial from GreenBook where PInitial is not null"));
}

std::vector<Entry> findByCheckNo(Connection &connection, const QString &checkNo)
{
    // The check number is trimmed before comparing, so a typed " 1234 " matches 1234.
    return rowsOf(connection,
                  QStringLiteral("SELECT %1 FROM GreenBook WHERE CheckNo = ?").arg(selectColumns()),
                  {checkNo.trimmed()});
}

std::vector<Entry> findByDateReceived(Connection &connection, const QDate &received)
{
    return rowsOf(connection,
                  QStringLiteral("SELECT %1 FROM GreenBook WHERE DateReceived = ?").arg(selectColumns()),
                  {received});
}

std::vector<Entry> findByCheckNoAndDate(Connection &connection, const QString &checkNo, const QDate &received)
{
    return rowsOf(connection,
                  QStringLiteral("SELECT %1 FROM GreenBook WHERE CheckNo = ? AND DateReceived = ?")
                      .arg(selectColumns()),
                  {checkNo.trimmed(), received});
}

std::vector<Entry> findByAccountNumber(Connection &connection, const QString &accountNumber)
{
    // Reads GreenBookSH rather than GreenBook, and passes the account number untrimmed, exactly as
    // typed.
    return rowsOf(connection,
                  QStringLiteral("SELECT %1 FROM GreenBookSH WHERE AccountNumber = ?").arg(selectColumns()),
                  {accountNumber});
}

std::vector<Entry> findByAmount(Connection &connection, Money amount)
{
    // The amount goes as its exact decimal text: PostgreSQL compares it as
    // NUMERIC, SQLite gives it the column's numeric affinity first, so the
    // stored 100.1 equals both "100.1" and "100.10".
    return rowsOf(connection,
                  QStringLiteral("SELECT %1 FROM GreenBook WHERE CheckAmount = ?").arg(selectColumns()),
                  {amount.toVariant()});
}

std::vector<Entry> cashReceipts(Connection &connection, const QDate &first, const QDate &last)
{
    const Dialect &d = connection.dialect();
    // BETWEEN includes both ends, so a one-day period returns that day's checks; within a day,
    // rows follow RecId, quoted by the dialect.
    return rowsOf(connection,
                  QStringLiteral("SELECT %1 FROM GreenBook WHERE DateReceived BETWEEN ? AND ? "
                                 "ORDER BY DateReceived, %2")
                      .arg(selectColumns(), d.ident(QStringLiteral("RecId"))),
                  {first, last});
}

int countEntries(Connection &connection, const EntryKey &key)
{
    // Uses the same key condition as updateEntries and deleteEntries, so the count matches the
    // rows those would touch at that moment.
    return connection
        .scalar(QStringLiteral("SELECT count(*) FROM GreenBook WHERE %1").arg(keyCondition()), keyParams(key))
        .toInt();
}

std::vector<Entry> findSameCheck(Connection &connection, const QString &accountNumber, const QString &checkNo,
                                 Money amount)
{
    // The duplicate check compares account, trimmed check number and exact amount, but not the
    // date.
    return rowsOf(connection,
                  QStringLiteral("SELECT %1 FROM GreenBook WHERE AccountNumber = ? AND CheckNo = ? AND "
                                 "CheckAmount = ?")
                      .arg(selectColumns()),
                  {accountNumber, checkNo.trimmed(), amount.toVariant()});
}

int updateEntries(Connection &connection, const EntryKey &key, const EntryEdit &edit)
{
    return asWork(QStringLiteral("changing checks"), [&] {
        const Processing &data = edit.processing;
        // Ten values in the order of the SET list: PInitial takes processInitials and LInitial
        // takes ledgerInitial.
        QVariantList params{edit.received,          edit.accountName,        edit.accountNumber,
                            edit.checkNo.trimmed(), data.amount.toVariant(), data.processDate,
                            data.processInitials,   data.ledgerInitial,      data.batchNumber,
                            data.split.toUpper()};
        // The three key values follow, filling the WHERE placeholders after the ten SET ones.
        params += keyParams(key);
        Transaction tx(connection);
        const int changed = connection.exec(
            QStringLiteral(
                "UPDATE GreenBook SET DateReceived = ?, AccountName = ?, AccountNumber = ?, CheckNo = ?, "
                "CheckAmount = ?, ProcessDate = ?, PInitial = ?, LInitial = ?, BatchNumber = ?, "
                "SplitCheck = ? WHERE %1")
                .arg(keyCondition()),
            params);
        // Committed only after exec returns; if exec throws, the commit is never reached.
        tx.commit();
        // The number of rows changed, the count that updatedText reports.
        return changed;
    });
}

int deleteEntries(Connection &connection, const EntryKey &key)
{
    return asWork(QStringLiteral("changing checks"), [&] {
        Transaction tx(connection);
        // Removes every entry with the key, identical rows included, and returns how many went.
        const int removed = connection.exec(
            QStringLiteral("DELETE FROM GreenBook WHERE %1").arg(keyCondition()), keyParams(key));
        tx.commit();
        return removed;
    });
}

} // namespace LedgerStore
} // namespace torvale
