#include "payments/RemitStore.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/SchemaAudit.h"
#include "core/db/SqlValue.h"

#include <cstring>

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

namespace {

// The end of a statement that reads the work table in posting order.
QString postingOrder(const Connection &connection)
{
    return connection.dialect().isSqlite() ? QStringLiteral(" ORDER BY rowid") : QString();
}

// Reads one column after another out of a row kept as raw bytes (the
// layout of SqlValue.h).
class RawRowReader
{
public:
    explicit RawRowReader(const QByteArray &row) : m_row(row) {}
    // The next column: its tag, and its number or its bytes.
    RawTag next()
    {
        m_tag = RawTag(m_row.at(m_at++));
        m_integer = 0;
        m_real = 0;
        m_bytes = QByteArrayView();
        if (m_tag == RawInteger) {
            std::memcpy(&m_integer, m_row.constData() + m_at, 8);
            m_at += 8;
        } else if (m_tag == RawFloat) {
            std::memcpy(&m_real, m_row.constData() + m_at, 8);
            m_at += 8;
        } else if (m_tag != RawNull) {
            quint32 length = 0;
            std::memcpy(&length, m_row.constData() + m_at, 4);
            m_bytes = QByteArrayView(m_row.constData() + m_at + 4, qsizetype(length));
            m_at += 4 + qsizetype(length);
        }
        return m_tag;
    }
    // The column as a column of that type reads.
    QVariant value(ColumnType type) const
    {
        return convertStored(m_tag, m_integer, m_real, m_bytes.data(), int(m_bytes.size()), type);
    }
    // A text column's bytes (UTF-8) as they are; a null is empty.
    QByteArray text() const
    {
        if (m_tag == RawText)
            return QByteArray::fromRawData(m_bytes.data(), m_bytes.size());
        return textOf(value(ColumnType::Text)).toUtf8();
    }

private:
    const QByteArray &m_row;
    qsizetype m_at = 0;
    RawTag m_tag = RawNull;
    qint64 m_integer = 0;
    double m_real = 0;
    QByteArrayView m_bytes;
};

} // namespace

RemitFiles::DetailRecordBytes transmissionRecords(Connection &connection)
{
    const QueryResult r =
        connection.queryLazy(QStringLiteral("SELECT Airline, Origin, AirBill, Payment FROM APAYTARVIN") +
                             postingOrder(connection));
    RemitFiles::DetailRecordBytes records;
    if (r.columns.size() != 4)
        throw DbError(QStringLiteral("The work table's read gave %1 columns, not 4.").arg(r.columns.size()),
                      DbError::InvalidOperation);
    const ColumnType paymentType = r.columns.at(3).type;
    if (r.rawRows.empty()) {
        records.reserve(qsizetype(r.rows.size()));
        for (const QVariantList &v : r.rows)
            records.append(textOf(v.at(0)).toUtf8(), textOf(v.at(1)).toUtf8(), textOf(v.at(2)).toUtf8(),
                           Money::fromValue(v.at(3)).value_or(Money()));
        return records;
    }
    records.reserve(qsizetype(r.rawRows.size()));
    for (const QByteArray &raw : r.rawRows) {
        RawRowReader row(raw);
        row.next();
        const QByteArray airline = row.text();
        row.next();
        const QByteArray origin = row.text();
        row.next();
        const QByteArray airBill = row.text();
        row.next();
        records.append(airline, origin, airBill, Money::fromValue(row.value(paymentType)).value_or(Money()));
    }
    return records;
}

namespace {

// The first seven columns of the work table or an archive table made from it.
QVector<RemitRow> remitRowsOf(Connection &connection, const QString &table)
{
    const QueryResult r = connection.query(
        QStringLiteral("SELECT Account, Invoice, Airline, Origin, Destination, AirBill, Payment FROM ") +
        table + postingOrder(connection));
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

} // namespace

QVector<RemitRow> workRows(Connection &connection)
{
    return remitRowsOf(connection, QStringLiteral("APAYTARVIN"));
}

QVector<RemitRow> archiveRows(Connection &connection, const QString &archiveTable)
{
    return remitRowsOf(connection, connection.dialect().ident(archiveTable));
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
    return asWork(QStringLiteral("checking the batch"), [&] {
        const QVariant key = connection.scalar(
            QStringLiteral("SELECT AirBill FROM APAYTARVIN WHERE trim(AirBill) = ? LIMIT 1"),
            {airBill.trimmed()});
        if (!key.isValid())
            return false;
        return connection.exec(QStringLiteral("UPDATE APAYTARVIN SET Y = ? WHERE AirBill = ?"),
                               {QStringLiteral("Ok"), key}) > 0;
    });
}

QString archiveNameProblem(Connection &connection, const QString &archiveName)
{
    if (archiveName.trimmed().isEmpty())
        return QStringLiteral("The archive table has no name.");
    // No database keeps a NUL in a table's name.
    if (archiveName.contains(QChar(0)))
        return QStringLiteral(
            "The archive table name cannot be made: the first line of HVDATA.INI holds a NUL "
            "character. Correct HVDATA.INI and run New Batch again; the batch is unchanged.");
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

CloseOutcome closeBatch(Connection &connection, const QString &archiveName, const QByteArray &printedRecords,
                        const std::function<QString(const QVector<RemitRow> &)> &writeUndo,
                        QString *undoError)
{
    return asWork(QStringLiteral("closing the batch"), [&] {
        Transaction transaction(connection, {workTable()});
        if (isEmpty(connection))
            return CloseOutcome::Empty;
        if (connection.tableExists(archiveName))
            return CloseOutcome::NameTaken;
        // What the report printed is what is closed: a row posted, deleted or
        // changed since (here or at another workstation) stops the close.
        if (!RemitFiles::sameRecords(transmissionRecords(connection).bytes(), printedRecords))
            return CloseOutcome::Changed;
        const QString undoProblem = writeUndo ? writeUndo(workRows(connection)) : QString();
        if (!undoProblem.isEmpty()) {
            if (undoError)
                *undoError = undoProblem;
            return CloseOutcome::UndoFailed;
        }
        const Dialect &d = connection.dialect();
        if (!d.isSqlite()) {
            // The archive table belongs to the schema's owner: the owner's
            // function makes it, keeps the two statements and empties the work
            // table, for the jobs allowed to run it.
            // One audit entry names the archive, its rows and total; the rows
            // leaving the work table write none of their own.
            const SchemaAudit::BatchCloseScope audited(connection, archiveName);
            connection.scalar(QStringLiteral("SELECT torvale_close_batch(?)"), {archiveName.toLower()});
            transaction.commit();
            return CloseOutcome::Closed;
        }
        const QString copy = d.makeTable(d.ident(archiveName), QStringLiteral("SELECT * FROM APAYTARVIN"));
        replaceSavedQuery(connection, QStringLiteral("CopyTable"), copy);
        connection.exec(copy);
        const QString remove = QStringLiteral("DELETE FROM APAYTARVIN");
        replaceSavedQuery(connection, QStringLiteral("DeleteApay"), remove);
        {
            const SchemaAudit::BatchCloseScope audited(connection, archiveName);
            connection.exec(remove);
        }
        transaction.commit();
        return CloseOutcome::Closed;
    });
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
