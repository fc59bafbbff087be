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
#include <utility>
#include <vector>

namespace torvale::DemoFill {

inline constexpr int kRowsPerStatement = 100;
inline constexpr int kRowsPerCopy = 5000;
inline constexpr int kBulkLoadCacheKib = 64 * 1024;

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
//   It stays a fixed size (kBulkLoadCacheKib), whatever the number of rows:
//   the pages it cannot hold are read back from the database file, which
//   the system keeps in its file cache, and the fill's memory stays bounded.
// - The load is written through a rollback journal rather than the
//   write-ahead log. The fill is one transaction, so the log would grow to
//   the size of the whole database before it could be copied in, and SQLite
//   finds a page in the log by searching its index from the newest frames
//   back: every read of an early page then costs a walk of the whole log,
//   and a million accounts took more than twice as long per row as a
//   hundred thousand. A journal only keeps the pages the database held
//   before (few: the fill starts from an empty one), so a failed or killed
//   fill is still rolled back whole. The log comes back when the load is
//   done. When another connection holds the database open, the mode cannot
//   change and the load goes through the log, without copying it in after
//   every commit.
class BulkLoadSettings
{
public:
    explicit BulkLoadSettings(Connection &conn) : m_conn(conn)
    {
        if (!conn.dialect().isSqlite())
            return;
        m_cacheSize = conn.scalar(QStringLiteral("PRAGMA cache_size"));
        m_checkpointPages = conn.scalar(QStringLiteral("PRAGMA wal_autocheckpoint"));
        conn.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kBulkLoadCacheKib));
        conn.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        if (conn.scalar(QStringLiteral("PRAGMA journal_mode")).toString() != QLatin1String("wal"))
            return;
        // Another connection makes the change fail at once (not after the
        // usual wait for a lock): the load then stays in the log.
        const QVariant busyTimeout = conn.scalar(QStringLiteral("PRAGMA busy_timeout"));
        conn.scalar(QStringLiteral("PRAGMA busy_timeout = 0"));
        try {
            m_leftLog = conn.scalar(QStringLiteral("PRAGMA journal_mode = DELETE")).toString() ==
                        QLatin1String("delete");
        } catch (const DbError &) {
            m_leftLog = false;
        }
        conn.scalar(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeout.toLongLong()));
    }
    ~BulkLoadSettings()
    {
        if (!m_cacheSize.isValid())
            return;
        try {
            m_conn.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_cacheSize.toLongLong()));
            m_conn.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(m_checkpointPages.toLongLong()));
            if (m_leftLog)
                m_conn.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
            else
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
    bool m_leftLog = false; // the load goes through a rollback journal
};

// The plain (not unique) indexes of the tables a fill writes, dropped
// before their rows go in and made again after the last of them, inside
// the fill's transaction: each index is then built once from sorted keys
// instead of taking its rows one by one in random order, which for a
// million accounts costs more than the rows themselves and a page cache
// that grows with them. A fill that fails rolls the drop back with the rest.
class DeferredIndexes
{
public:
    DeferredIndexes(Connection &conn, const QStringList &tables) : m_conn(conn)
    {
        QStringList marks;
        QVariantList names;
        for (const QString &t : tables) {
            marks << QStringLiteral("?");
            names << t.toLower();
        }
        const QString in = marks.join(QLatin1Char(','));
        const QString sql =
            conn.dialect().isSqlite()
                ? QStringLiteral(
                      "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                      "AND sql NOT LIKE 'CREATE UNIQUE%' AND lower(tbl_name) IN (%1) ORDER BY name")
                      .arg(in)
                : QStringLiteral(
                      "SELECT c.relname, pg_get_indexdef(i.indexrelid) FROM pg_index i "
                      "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid "
                      "JOIN pg_namespace n ON n.oid = t.relnamespace "
                      "WHERE n.nspname = current_schema() AND NOT i.indisunique "
                      "AND NOT i.indisprimary AND lower(t.relname) IN (%1) ORDER BY c.relname")
                      .arg(in);
        for (const QVariantList &row : conn.query(sql, names).rows) {
            conn.exec(QStringLiteral("DROP INDEX %1").arg(conn.dialect().ident(row.value(0).toString())));
            m_statements << row.value(1).toString();
        }
    }
    DeferredIndexes(const DeferredIndexes &) = delete;
    DeferredIndexes &operator=(const DeferredIndexes &) = delete;

    // Makes the indexes again; returns how many.
    int rebuild()
    {
        for (const QString &sql : std::as_const(m_statements))
            m_conn.exec(sql);
        const int count = int(m_statements.size());
        m_statements.clear();
        return count;
    }

private:
    Connection &m_conn;
    QStringList m_statements;
};

// ------------------------------------------------------------------ plans ---

// An account as the tables after Account need it, in 40 bytes: a million
// of them are held through the whole fill, so its texts are kept as the
// draws they were made of and spelled out when a row is written.
struct AccountInfo
{
    qint64 number = 0;
    qint64 balanceCents = 0;
    QDate start;
    CompanyDraw companyDraw;
    PersonDraw contactDraw;
    PhoneDraw phoneDraw;
    quint8 place = 0;
    quint8 collector = 0;
    quint8 portfolio = 0;
    quint8 status = 0;

    QString company() const { return companyDraw.text(); }
    QString contact() const { return contactDraw.text(); }
    QString phone() const { return phoneDraw.text(kPlaces[place].area); }
};

// One air waybill billed on an invoice. The lines are never held all at
// once (ten per account): a LineStream draws them in order, and drawing
// them again from the same start gives the same lines.
struct LinePlan
{
    int index = 0;   // the line's place among all lines
    int account = 0; // index into the accounts
    int invoiceNumber = 0;
    QDate invoiceDate;
    QDate airbillDate;
    int serial = 0;
    int awbReference = 0; // the client's 7-digit shipment reference
    qint64 cents = 0;
    quint8 airline = 0;
    const char *origin = nullptr;
    const char *destination = nullptr;
    char chargeType = 'P';
};

// Where the lines start: how many each account has and the random state
// their drawing starts from.
struct LineDraws
{
    std::vector<int> perAccount;
    Rng start{0};
    int count = 0;
};

class LineStream
{
public:
    LineStream(const LineDraws &draws, const std::vector<AccountInfo> &accounts, const QDate &today);
    // The next line; false after the last.
    bool next(LinePlan &line);
    // The random state after the lines drawn so far.
    const Rng &rng() const { return m_rng; }

private:
    Rng m_rng;
    const std::vector<AccountInfo> &m_accounts;
    const std::vector<int> &m_perAccount;
    QDate m_today;
    int m_account = -1;
    int m_left = 0;      // lines of the account not yet on an invoice
    int m_onInvoice = 0; // lines of the current invoice still to come
    int m_invoiceNumber = 4700000;
    QDate m_invoiceDate;
    int m_index = 0;
};

// A payment, drawn before the lines are written. One that pays a line gets
// the line's amount, date, account and waybill when the line is written.
struct PaymentPlan
{
    int line = -1;   // index into the lines, -1 for a payment matching no line
    int account = 0; // index into the accounts
    int awbReference = 0;
    qint32 cents = 0;
    qint16 cashDaysAgo = 0;      // the cash date, in days before today
    qint16 daysAfterInvoice = 0; // a line's payment: its cash date after the invoice date
    quint8 percent = 0;          // a line's part payment: its share of the line; 0 pays it in full
    quint8 airline = 0;
    bool marksPaid = false; // a line's payment in full that the line shows as paid
};

// The adjusted lines, in line order (a line adjusted twice appears twice),
// and the adjustment code of each (1 + index into kAdjustmentCodes).
struct AdjustmentDraws
{
    std::vector<int> picked;
    std::vector<std::pair<int, quint8>> codes; // by line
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
// Spreads `count` lines over the accounts and draws them once, leaving
// `rng` where the lines leave it; the lines themselves are drawn again
// where they are written.
LineDraws drawLines(Rng &rng, const std::vector<AccountInfo> &accounts, int count, const QDate &today);
std::vector<PaymentPlan> drawPayments(Rng &rng, int lineCount, int accountCount, int count);
// Picks the adjusted lines before the invoices are written, so their
// adjustment code shows on the line too.
AdjustmentDraws drawAdjustments(Rng &rng, int lineCount, int count);
// Writes the lines, and completes the payments of the lines as it passes them.
int writeInvoices(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, const LineDraws &lines,
                  std::vector<PaymentPlan> &payments, const AdjustmentDraws &adjusted, const QDate &today);
int writePayments(Connection &conn, FillTransaction &chunks, Rng &rng,
                  const std::vector<AccountInfo> &accounts, int lineCount,
                  const std::vector<PaymentPlan> &payments, const QDate &today);
int writeContainerLines(Connection &conn, FillTransaction &chunks, Rng &rng,
                        const std::vector<AccountInfo> &accounts, const LineDraws &lines, int count,
                        const QDate &today);
int writeAdjustments(Connection &conn, FillTransaction &chunks, Rng &rng,
                     const std::vector<AccountInfo> &accounts, const LineDraws &lines,
                     const AdjustmentDraws &adjusted, const QDate &today);

// DemoDataLedger.cpp
// The check ledger. Processed checks carry the day they were posted
// (mm/dd/yy), who posted them and the batch; checks still waiting have none
// of that (mostly NULL, now and then empty texts, as the book was kept).
int writeChecks(Connection &conn, FillTransaction &chunks, Rng &rng, const std::vector<AccountInfo> &accounts,
                const QString &table, int count, int days, bool allProcessed, const QDate &today);

} // namespace torvale::DemoFill
