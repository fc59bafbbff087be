#pragma once

// How the demo fill writes its rows, private to src/demo: one transaction
// for the whole fill, rows written in batches, the plans drawn before the
// receivables are written, and the writer of each table (DemoDataAccounts,
// DemoDataNotes, DemoDataReceivables and DemoDataLedger.cpp).

#include "demo/DemoWords.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/FailureLog.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <vector>

namespace torvale::DemoFill {

inline constexpr int kRowsPerStatement = 100;
inline constexpr int kRowsPerCopy = 5000;

// ----------------------------------------------------------------- writing ---

// The whole fill is one transaction: a fill that fails or is killed part
// way leaves nothing behind, so the database is seen as empty and the fill
// can be run again.
class FillTransaction
{
public:
    explicit FillTransaction(Connection &conn) { m_tx.emplace(conn); }
    void finish()
    {
        m_tx->commit();
        m_tx.reset();
    }

private:
    std::optional<Transaction> m_tx;
};

// Rows of one table, written kRowsPerStatement at a time through one
// multi-row INSERT whose text stays the same (so the prepared statement is
// reused), or where the database has it kRowsPerCopy at a time by COPY.
class Inserter
{
public:
    Inserter(Connection &conn, FillTransaction &chunks, const QString &table,
             std::initializer_list<const char *> columns)
        : Inserter(conn, chunks, table, latinList(columns))
    {
    }
    Inserter(Connection &conn, FillTransaction &chunks, const QString &table, const QStringList &columns)
        : m_conn(conn), m_chunks(chunks), m_table(table), m_columnCount(int(columns.size())),
          m_batch(conn.canCopy() ? kRowsPerCopy : kRowsPerStatement), m_columns(columns)
    {
        QStringList names;
        for (const QString &c : columns)
            names << conn.dialect().ident(c);
        m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                     .arg(conn.dialect().ident(table), names.join(QStringLiteral(", ")));
        QStringList marks;
        for (int i = 0; i < m_columnCount; ++i)
            marks << QStringLiteral("?");
        m_tuple = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        m_fullSql = statementFor(kRowsPerStatement);
        m_values.reserve(m_columnCount * m_batch);
    }
    ~Inserter() = default;
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;

    void add(std::initializer_list<QVariant> row)
    {
        Q_ASSERT(int(row.size()) == m_columnCount);
        for (const QVariant &v : row)
            m_values.append(v);
        if (++m_pending == m_batch)
            flush();
    }

    // Writes what is pending; returns the rows written by this inserter.
    int finish()
    {
        if (m_pending > 0)
            flush();
        return m_written;
    }

private:
    QString statementFor(int rows) const
    {
        QString sql = m_head;
        sql.reserve(m_head.size() + rows * (m_tuple.size() + 1));
        for (int i = 0; i < rows; ++i) {
            if (i > 0)
                sql += QLatin1Char(',');
            sql += m_tuple;
        }
        return sql;
    }

    void flush()
    {
        try {
            if (m_conn.canCopy())
                m_conn.copyRows(m_table, m_columns, m_values);
            else
                m_conn.exec(m_pending == kRowsPerStatement ? m_fullSql : statementFor(m_pending), m_values);
        } catch (const DbError &e) {
            // The database's text without the statement, which runs to pages.
            QString text = e.description();
            int statement = int(text.indexOf(QLatin1String(" (in: INSERT")));
            if (statement < 0)
                statement = int(text.indexOf(QLatin1String(" (in: COPY")));
            if (statement > 0)
                text.truncate(statement);
            throw DbError(QStringLiteral("The demo rows of %1 cannot be written: %2").arg(m_table, text),
                          e.number());
        }
        m_values.clear();
        m_written += m_pending;
        m_pending = 0;
    }

    Connection &m_conn;
    FillTransaction &m_chunks; // the transaction the rows are written in
    QString m_table;
    int m_columnCount;
    int m_batch;
    QStringList m_columns;
    QString m_head;
    QString m_tuple;
    QString m_fullSql;
    QVariantList m_values;
    int m_pending = 0;
    int m_written = 0;
};

// Settings of an SQLite connection for the length of a bulk load; the
// connection gets its own back afterwards.
// - The load touches far more index pages than the default page cache holds;
//   a larger cache keeps it from writing the same pages out again and again.
// - Copying the write-ahead log into the database after every commit would
//   copy the same index pages again and again; the log is copied once the
//   load is done (at the latest when the connection closes).
class BulkLoadSettings
{
public:
    explicit BulkLoadSettings(Connection &conn) : m_conn(conn)
    {
        if (!conn.dialect().isSqlite())
            return;
        m_cacheSize = conn.scalar(QStringLiteral("PRAGMA cache_size"));
        m_checkpointPages = conn.scalar(QStringLiteral("PRAGMA wal_autocheckpoint"));
        conn.exec(QStringLiteral("PRAGMA cache_size = -262144")); // KiB
        conn.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    }
    ~BulkLoadSettings()
    {
        if (!m_cacheSize.isValid())
            return;
        try {
            m_conn.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_cacheSize.toLongLong()));
            m_conn.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(m_checkpointPages.toLongLong()));
            m_conn.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const std::exception &e) {
            logIgnoredFailure(QStringLiteral("Restoring the bulk-load settings"), e);
        } catch (...) {
            logIgnoredFailure(QStringLiteral("Restoring the bulk-load settings"));
        }
    }
    BulkLoadSettings(const BulkLoadSettings &) = delete;
    BulkLoadSettings &operator=(const BulkLoadSettings &) = delete;

private:
    Connection &m_conn;
    QVariant m_cacheSize;
    QVariant m_checkpointPages;
};

// ------------------------------------------------------------------ plans ---

struct AccountInfo
{
    qint64 number = 0;
    QString company;
    QString contact;
    QString phone;
    int place = 0;
    int collector = 0;
    int portfolio = 0;
    int status = 0;
    QDate start;
    qint64 balanceCents = 0;
};

// One air waybill billed on an invoice, planned before anything is written
// so payments, container charges and adjustments can point at it.
struct LinePlan
{
    int account = 0; // index into the accounts
    int invoiceNumber = 0;
    QDate invoiceDate;
    QDate airbillDate;
    QDate pay; // null while unpaid
    int serial = 0;
    int awbReference = 0; // the client's 7-digit shipment reference
    qint64 cents = 0;
    quint8 airline = 0;
    quint8 adjustment = 0; // 1 + index into kAdjustmentCodes, 0 for none
    const char *origin = nullptr;
    const char *destination = nullptr;
    char chargeType = 'P';
};

struct PaymentPlan
{
    int line = -1; // index into the lines, -1 for a payment matching no line
    int account = 0;
    int serial = 0;
    qint64 cents = 0;
    QDate cashDate;
};

// ----------------------------------------------------------- the writers ---

// DemoDataAccounts.cpp
std::vector<AccountInfo> writeAccounts(Connection &conn, FillTransaction &chunks, Rng &rng, int count,
                                       const QDate &today);
int writeContact1(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts);
int writeContacts(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, int count);
int writeRisks(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
               const QDate &today);

// DemoDataNotes.cpp
int writeNotes(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
               int count, const QDate &today);
int writeRecalls(Connection &conn, FillTransaction &chunks, Rng &rng,
                 const std::vector<AccountInfo> &accounts, int count, const QDate &today);

// DemoDataReceivables.cpp
// Invoice dates: the last two years, most of them in the last six months.
inline constexpr int kInvoiceSpanDays = 730;
inline constexpr int kRecentInvoiceDays = 182;
inline constexpr int kRecentInvoicePercent = 70;
QDate demoInvoiceDate(Rng &rng, const QDate &today);
std::vector<LinePlan> planLines(Rng &rng, const std::vector<AccountInfo> &accounts, int count,
                                const QDate &today);
std::vector<PaymentPlan> planPayments(Rng &rng, std::vector<LinePlan> &lines, int accountCount, int count,
                                      const QDate &today);
// Picks the adjusted lines before the invoices are written, so their
// adjustment code shows on the line too.
std::vector<int> planAdjustments(Rng &rng, std::vector<LinePlan> &lines, int count);
int writeInvoices(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines);
int writePayments(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines,
                  const std::vector<PaymentPlan> &payments, const QDate &today);
int writeContainerLines(Connection &conn, FillTransaction &chunks, Rng &rng,
                        const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines,
                        int count);
int writeAdjustments(Connection &conn, FillTransaction &chunks, Rng &rng,
                     const std::vector<AccountInfo> &accounts, const std::vector<LinePlan> &lines,
                     const std::vector<int> &picked, const QDate &today);

// DemoDataLedger.cpp
// The check ledger. Processed checks carry the day they were posted
// (mm/dd/yy), who posted them and the batch; checks still waiting have none
// of that (mostly NULL, now and then empty texts, as the book was kept).
int writeChecks(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
                const QString &table, int count, int days, bool allProcessed, const QDate &today);

} // namespace torvale::DemoFill
