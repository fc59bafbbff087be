#pragma once

#include "core/db/ConnectionString.h"
#include "core/db/Credential.h"
#include "core/db/Dialect.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace torvale {

struct ResultColumn
{
    QString name; // as the database returns it (an alias keeps its letters)
    ColumnType type = ColumnType::Text;
};

// The rows of a query, read whole (the client-side cursor). A lazy read
// keeps the rows as the bytes the database returned (rawRows, see
// decodeRawRow) where the database allows it; otherwise rows holds the values.
struct QueryResult
{
    QVector<ResultColumn> columns;
    std::vector<QVariantList> rows;
    std::vector<QByteArray> rawRows;
};

// One open connection to the database, SQLite or PostgreSQL.
//
// Values are always bound: a statement's text holds `?` for every value, and
// the values are passed beside it. Dates, date/times and times come back as
// QDate, QDateTime and QTime on both databases; yes/no as bool; amounts (the
// columns of money, NUMERIC on both) as Money, rounded to the cent; other
// numbers as double; whole numbers as qlonglong; texts as QString. A sum or
// other expression over money has no declared type on SQLite and comes back
// as a number: read it through Money::fromValue.
//
// Every failure throws DbError with the database's own description.
//
// PostgreSQL: statements are prepared once per text and connection and kept.
// A connection that breaks (the server stopped, the network went) throws
// DbError::ConnectionLost with the reason; the next command connects again,
// the failed one is never repeated. A transaction that was open when the
// connection broke is gone: its further commands fail until it is rolled
// back. Two connection-string keys tune how a dead server is noticed:
// "Statement Timeout" (seconds a statement may run, 30 by default, 0 for no
// limit; a server that does not answer at all is given up a few seconds
// later) and "Keepalive" (seconds of silence before the operating system
// probes the server, 10 by default).
class Connection
{
public:
    enum class OpenMode { Existing, Create };

    // Throws DbError(NotFound) when the database is missing or cannot be
    // reached, DbError(BadConnectionString) for a malformed string.
    static std::shared_ptr<Connection> open(const QString &connectionString,
                                            OpenMode mode = OpenMode::Existing);
    // The same with the user name and password typed at sign-on
    // (PostgreSQL; SQLite has no sign-on and ignores them). They go to the
    // server under libpq's own keywords, never into the string, and a
    // connection made again after it was lost uses them again. Throws
    // DbError(PasswordNeeded) when the server asks for a password that was
    // not given, DbError(PasswordRefused) when it refuses the one given;
    // neither message holds the password.
    static std::shared_ptr<Connection> open(const QString &connectionString, const Credential &credential,
                                            OpenMode mode = OpenMode::Existing);

    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &connectionString() const { return m_connectionString; }
    const Dialect &dialect() const { return m_dialect; }
    Provider provider() const { return m_dialect.provider(); }

    // Runs a statement that returns no rows; returns the number of rows it changed.
    int exec(const QString &sql, const QVariantList &params = {});
    // Runs statements without values (`before`, such as SAVEPOINT), then
    // `sql` with its values, in one round trip to a server (PostgreSQL;
    // SQLite runs them one after the other). Stops at the first failure and
    // throws it; returns the number of rows `sql` changed.
    int execAfter(const QStringList &before, const QString &sql, const QVariantList &params = {});
    // Runs an INSERT and returns the generated value of `keyColumn`.
    QVariant insertReturningKey(const QString &sql, const QVariantList &params, const QString &keyColumn);
    // Runs a query and reads all its rows.
    QueryResult query(const QString &sql, const QVariantList &params = {});
    // The same, keeping the rows as raw bytes where the database allows it.
    QueryResult queryLazy(const QString &sql, const QVariantList &params = {});
    // The first column of every row as a whole number, straight into one
    // array: the keys of a long list, without a value object per row.
    std::vector<qint64> queryKeys(const QString &sql, const QVariantList &params = {});
    // Asks for a query's rows ahead of time. The queries asked for go to the
    // server together with the next query, in one round trip (PostgreSQL,
    // outside transactions; SQLite reads in-process and ignores this), and a
    // later query() or queryLazy() with the same text and values takes its
    // rows from there. Any change, transaction or schema statement through
    // this connection drops the rows read ahead that were not taken yet.
    void prefetch(const QString &sql, const QVariantList &params = {});
    // Drops the queries asked for and the rows read ahead that no query took:
    // whoever asks ahead calls it when done, so rows read ahead are never
    // taken later by a query that should read the database afresh.
    void dropPrefetched();
    // The first column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Whether the database loads rows in bulk with copyRows (PostgreSQL's COPY).
    bool canCopy() const { return provider() == Provider::Postgres; }
    // Writes whole rows into a table in one bulk load; `values` holds the
    // rows one after the other, one value per column. Returns the rows written.
    int copyRows(const QString &table, const QStringList &columns, const QVariantList &values);

    // PostgreSQL: `password` as the server keeps it for the role `user`
    // (its password_encryption, SCRAM by default), made here so that a
    // statement setting it (CREATE ROLE ... PASSWORD) never carries the clear
    // password to the server or its log. Throws DbError elsewhere.
    QString encryptedPassword(const QString &user, const QString &password);

    bool tableExists(const QString &table);
    // Lower-case column names of a table or view, in their order. Remembered
    // per connection; a statement that creates, alters or drops something
    // through this connection forgets them.
    QStringList columnsOf(const QString &table);

    // What a user of the connection (a record set) worked out once for a
    // statement, kept under a key of its own; forgotten, like the columns,
    // when a statement through this connection creates, alters or drops.
    std::shared_ptr<const void> cachedPlan(const QString &key) const { return m_plans.value(key); }
    void keepPlan(const QString &key, std::shared_ptr<const void> plan);

    // Transactions nest: an inner one becomes a savepoint. Prefer Transaction.
    void begin();
    // A transaction that holds the right to write `tables` from its start:
    // no other connection writes them until it ends, so a check and the
    // write that depends on it are one step. SQLite takes the database's
    // write lock; PostgreSQL locks the tables against other writers (readers
    // go on). Inside another transaction, PostgreSQL adds the table locks;
    // SQLite needs the outer transaction to be a write transaction.
    void beginWrite(const QStringList &tables);
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    void close();
    bool isOpen() const;

    // Something another thread may call while this connection runs a
    // statement: the statement then fails with a DbError (and one called
    // between statements may stop the next). Valid while the connection is
    // open and not connected again; never empty.
    std::function<void()> canceller();

    class Backend;

private:
    Connection(const QString &connectionString, Provider provider, std::unique_ptr<Backend> backend);

    QVariantList bindables(const QVariantList &params) const;
    // Forgets what was kept of the tables when a statement changes them.
    void forgetTablesFor(const QString &sql);
    void requireLiveTransaction() const;

    QString m_connectionString;
    Dialect m_dialect;
    QHash<QString, QStringList> m_columnCache; // table (lower case) -> its columns
    QHash<QString, std::shared_ptr<const void>> m_plans;
    std::unique_ptr<Backend> m_backend;
    int m_depth = 0;
    bool m_writeLocked = false; // the outermost transaction holds SQLite's write lock
};

// Rolls back unless committed, so an early return or an exception never
// leaves half a change behind.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    // A write transaction over `tables` (see Connection::beginWrite).
    Transaction(Connection &connection, const QStringList &writtenTables);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

} // namespace torvale
