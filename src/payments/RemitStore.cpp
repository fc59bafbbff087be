#include "payments/RemitStore.h"

#include "core/Connection.h"
#include "core/DbError.h"

namespace torvale::RemitStore {

namespace {

const char kSavedQueries[] = "SavedQueries";

QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// Keeps `statement` under `name` in the saved-query table (made on first
// use), replacing what was there.
void replaceSavedQuery(Connection &connection, const QString &name, const QString &statement)
{
    if (!connection.tableExists(QString::fromLatin1(kSavedQueries)))
        connection.exec(QStringLiteral("CREATE TABLE SavedQueries (QueryName TEXT NOT NULL PRIMARY KEY, "
                                       "QueryText TEXT NOT NULL)"));
    connection.exec(QStringLiteral("DELETE FROM SavedQueries WHERE QueryName = ?"), {name});
    connection.exec(QStringLiteral("INSERT INTO SavedQueries (QueryName, QueryText) VALUES (?, ?)"),
                    {name, statement});
}

} // namespace

QString workTable()
{
    return QStringLiteral("APAYTARVIN");
}

QVector<RemitRow> workRows(Connection &connection)
{
    const QueryResult r = connection.query(QStringLiteral(
        "SELECT Account, Invoice, Airline, Origin, Destination, AirBill, Payment FROM APAYTARVIN"));
    QVector<RemitRow> rows;
    rows.reserve(int(r.rows.size()));
    for (const QVariantList &v : r.rows) {
        RemitRow row;
        row.account = textOf(v.at(0));
        row.invoice = textOf(v.at(1));
        row.airline = textOf(v.at(2));
        row.origin = textOf(v.at(3));
        row.destination = textOf(v.at(4));
        row.airBill = textOf(v.at(5));
        row.payment = Money::fromValue(v.at(6)).value_or(Money());
        rows.append(row);
    }
    return rows;
}

bool isEmpty(Connection &connection)
{
    return !connection.scalar(QStringLiteral("SELECT 1 FROM APAYTARVIN LIMIT 1")).isValid();
}

QVector<AuditLine> auditTotals(Connection &connection)
{
    // By the account's number, then its text, so the grid reads the same on both databases.
    const QueryResult r = connection.query(
        QStringLiteral(
            "SELECT APAYTARVIN.account, Sum(APAYTARVIN.payment) AS total, COUNT(APAYTARVIN.payment) "
            "AS Records From APAYTARVIN GROUP BY APAYTARVIN.account ORDER BY %1, APAYTARVIN.account")
            .arg(connection.dialect().val(QStringLiteral("APAYTARVIN.account"))));
    QVector<AuditLine> lines;
    for (const QVariantList &v : r.rows) {
        AuditLine line;
        line.account = textOf(v.at(0));
        line.total = Money::fromValue(v.at(1)).value_or(Money());
        line.records = v.at(2).toLongLong();
        lines.append(line);
    }
    return lines;
}

bool markChecked(Connection &connection, const QString &airBill)
{
    const QVariant key =
        connection.scalar(QStringLiteral("SELECT AirBill FROM APAYTARVIN WHERE trim(AirBill) = ? LIMIT 1"),
                          {airBill.trimmed()});
    if (!key.isValid())
        return false;
    return connection.exec(QStringLiteral("UPDATE APAYTARVIN SET Y = ? WHERE AirBill = ?"),
                           {QStringLiteral("Ok"), key}) > 0;
}

QString archiveNameProblem(Connection &connection, const QString &archiveName)
{
    if (archiveName.trimmed().isEmpty())
        return QStringLiteral("The archive table has no name.");
    // PostgreSQL cuts longer names to 63 bytes, which could meet an older table.
    if (!connection.dialect().isSqlite() && archiveName.toLower().toUtf8().size() > 63)
        return QStringLiteral("The archive table name %1 is longer than the database keeps (63 bytes); "
                              "shorten the first line of HVDATA.INI.")
            .arg(archiveName);
    if (connection.tableExists(archiveName))
        return QStringLiteral("A table named %1 already exists: this batch was already archived this minute. "
                              "Wait a minute and run New Batch again; the batch is unchanged.")
            .arg(archiveName);
    return QString();
}

CloseOutcome closeBatch(Connection &connection, const QString &archiveName)
{
    Transaction transaction(connection, {workTable()});
    if (isEmpty(connection))
        return CloseOutcome::Empty;
    if (connection.tableExists(archiveName))
        return CloseOutcome::NameTaken;
    const Dialect &d = connection.dialect();
    const QString copy = d.makeTable(d.ident(archiveName), QStringLiteral("SELECT * FROM APAYTARVIN"));
    replaceSavedQuery(connection, QStringLiteral("CopyTable"), copy);
    connection.exec(copy);
    const QString remove = QStringLiteral("DELETE FROM APAYTARVIN");
    replaceSavedQuery(connection, QStringLiteral("DeleteApay"), remove);
    connection.exec(remove);
    transaction.commit();
    return CloseOutcome::Closed;
}

std::optional<QString> savedQuery(Connection &connection, const QString &name)
{
    if (!connection.tableExists(QString::fromLatin1(kSavedQueries)))
        return std::nullopt;
    const QVariant text =
        connection.scalar(QStringLiteral("SELECT QueryText FROM SavedQueries WHERE QueryName = ?"), {name});
    if (!text.isValid())
        return std::nullopt;
    return text.toString();
}

} // namespace torvale::RemitStore
