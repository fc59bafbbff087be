/*
 * Reads and formats one account's risk summary: four risk tables, each giving one row of seven
 * columns. load first tries a single union-all statement whose rows are tagged with their table's
 * index. On a database error it falls back to one query per table, so only a table that fails
 * leaves its row empty. prefetch builds the same single statement so the connection can fetch it
 * before load asks. cellText turns a stored value into the text of one panel cell.
 */
#include "accounts/RiskSummary.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/FailureLog.h"
#include "core/values/Money.h"

#include <array>

namespace torvale::RiskSummary {

QStringList tables()
{
    // The order here fixes the row index r used by load and must stay aligned with rowTitles,
    // which the panel reads by the same index.
    return {QStringLiteral("RiskHundredThous"), QStringLiteral("RiskFiftyThous"),
            QStringLiteral("RiskTenThous"), QStringLiteral("RiskOneThous")};
}

QStringList rowTitles()
{
    return {QStringLiteral("100,000+"), QStringLiteral("50,000+"), QStringLiteral("10,000+"),
            QStringLiteral("1,000+")};
}

QStringList columns()
{
    // The order in which every statement selects the columns and in which Row holds them; the last
    // column is the percentage that cellText formats on its own.
    return {QStringLiteral("TotalBalance"), QStringLiteral("0-30"),   QStringLiteral("31-60"),
            QStringLiteral("61-90"),        QStringLiteral("91-120"), QStringLiteral("120+"),
            QStringLiteral("91+Percent")};
}

QStringList columnTitles()
{
    return {QStringLiteral("Total"), QStringLiteral("0-30"),   QStringLiteral("31-60"),
            QStringLiteral("61-90"), QStringLiteral("91-120"), QStringLiteral("120+"),
            QStringLiteral("91+ %")};
}

namespace {

// The columns of a row, as the statements select them.
QString selectedColumns(const Connection &connection)
{
    QStringList selected;
    for (const QString &column : columns())
        selected << connection.dialect().ident(column);
    return selected.join(QStringLiteral(", "));
}

// The four tables in one statement, and its values: one round trip to a server.
std::pair<QString, QVariantList> oneStatement(const Connection &connection, qlonglong number)
{
    const QString selected = selectedColumns(connection);
    const QStringList names = tables();
    QStringList parts;
    QVariantList params;
    for (int r = 0; r < rowCount; ++r) {
        // Each part puts its row index first as risk_row, so load can tell which table a union row
        // came from; for example, r = 2 reads RiskTenThous.
        parts << QStringLiteral("select %1 as risk_row, %2 from %3 where AccountNumber = ?")
                     .arg(r)
                     .arg(selected, names.at(r));
        // Each part has its own placeholder, so the account number is bound four times, once per
        // part.
        params << number;
    }
    return {parts.join(QStringLiteral(" union all ")), params};
}

} // namespace

void prefetch(Connection *connection, const QString &account)
{
    bool ok = false;
    // The trimmed text must parse as a 64-bit number; blank or non-numeric text, like a null
    // connection, means nothing is asked for.
    const qlonglong number = account.trimmed().toLongLong(&ok);
    if (!connection || !ok)
        return;
    const auto [sql, params] = oneStatement(*connection, number);
    connection->prefetch(sql, params);
}

Rows load(Connection *connection, const QString &account, const std::function<void()> &processEvents)
{
    Rows rows;
    // Runs before the number check, so processEvents is called even when nothing is read.
    if (processEvents)
        processEvents();
    bool ok = false;
    const qlonglong number = account.trimmed().toLongLong(&ok);
    if (!connection || !ok)
        return rows;

    const auto [sql, params] = oneStatement(*connection, number);
    try {
        const QueryResult result = connection->query(sql, params);
        // seen keeps only the first union row per table; a second row for the same account from
        // that table is skipped.
        std::array<bool, rowCount> seen{};
        for (const QVariantList &row : result.rows) {
            const int r = row.value(0).toInt();
            if (r < 0 || r >= rowCount || seen[size_t(r)])
                continue; // the first row of a table counts
            seen[size_t(r)] = true;
            // Result column 0 is risk_row, so cell c comes from result column c + 1; a short row
            // leaves its remaining cells invalid.
            for (int c = 0; c < columnCount && c + 1 < row.size(); ++c)
                rows[size_t(r)][size_t(c)] = row.at(c + 1);
        }
        return rows;
    } catch (const DbError &e) {
        qInfo("Risk summary in one statement failed, reading table by table: %s",
              qPrintable(e.description()));
    }
    // Table by table, so a table that cannot be read leaves only its row empty.
    const QString selected = selectedColumns(*connection);
    const QStringList names = tables();
    for (int r = 0; r < rowCount; ++r) {
        try {
            const QueryResult result = connection->query(
                QStringLiteral("select %1 from %2 where AccountNumber = ?").arg(selected, names.at(r)),
                {number});
            // A table with no row for this account leaves its row of invalid values, which
            // cellText shows as empty cells.
            if (result.rows.empty())
                continue;
            const QVariantList &first = result.rows.front();
            for (int c = 0; c < columnCount && c < first.size(); ++c)
                rows[size_t(r)][size_t(c)] = first.at(c);
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Reading a row of the risk summary"), e);
            // the row stays empty
        }
    }
    return rows;
}

QString cellText(int column, const QVariant &value, const QLocale &locale)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // The last column, index 6, is shown as a plain number with one decimal, so 42.857 becomes
    // 42.9 in an English locale; text that is not numeric is shown as stored.
    if (column == columnCount - 1) {
        bool ok = false;
        const double percent = value.toDouble(&ok);
        return ok ? locale.toString(percent, 'f', 1) : value.toString();
    }
    // The other columns show in currency form when Money::fromValue accepts the value, and
    // otherwise show the value's own text.
    if (const auto amount = Money::fromValue(value))
        return amount->toCurrencyString(locale);
    return value.toString();
}

} // namespace torvale::RiskSummary
