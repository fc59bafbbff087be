/*
 * Opens and drives a database connection for either engine. The connection string is parsed to
 * pick an SQLite or PostgreSQL backend, and the backend is wrapped in a Connection. Each statement
 * method first refuses to run inside a transaction whose server connection was lost, then passes
 * every value through the dialect's bindable conversion before handing it to the backend.
 * Statements that create, alter or drop clear the remembered columns, the plans and the backend's
 * prepared statements. Transactions nest through m_depth: the outermost level uses BEGIN and
 * COMMIT, inner levels use savepoints named after their depth, and Transaction rolls back on
 * destruction unless it was committed.
 */
#include "core/db/Connection.h"

#include "core/db/ConnectionBackend.h"
#include "core/db/DbError.h"
#include "core/db/SqlValue.h"
#include "core/platform/FailureLog.h"

#include <utility>

namespace torvale {

// The column types are gathered once, each raw row is decoded with them, and then rawRows is
// emptied so the result holds only decoded rows; empty rawRows leaves rows as they were.
void decodeRawRows(QueryResult &result)
{
    QVector<ColumnType> types(result.columns.size());
    for (int i = 0; i < types.size(); ++i)
        types[i] = result.columns[i].type;
    result.rows.reserve(result.rawRows.size());
    for (const QByteArray &row : result.rawRows)
        result.rows.push_back(decodeRawRow(row, types));
    result.rawRows.clear();
}

// The engine-neutral part of the connection; each engine's backend is in a
// file of its own (SqliteBackend.cpp, PostgresBackend.cpp).

std::shared_ptr<Connection> Connection::open(const QString &connectionString, OpenMode mode)
{
    return open(connectionString, Credential(), mode);
}

std::shared_ptr<Connection> Connection::open(const QString &connectionString, const Credential &credential,
                                             OpenMode mode)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    std::unique_ptr<Backend> backend;
    // Any provider other than Sqlite goes to the PostgreSQL backend; SQLite gets only the data
    // source and the mode, and the credential is not passed to it.
    if (cs.provider() == Provider::Sqlite)
        backend = openSqliteBackend(cs.dataSource(), mode);
    else
        backend = openPostgresBackend(cs, credential);
    return std::shared_ptr<Connection>(new Connection(connectionString, cs.provider(), std::move(backend)));
}

Connection::Connection(const QString &connectionString, Provider provider, std::unique_ptr<Backend> backend)
    : m_connectionString(connectionString), m_dialect(provider), m_backend(std::move(backend))
{
}

Connection::~Connection()
{
    // A destructor must not let an exception out, so a failing close is logged and dropped.
    try {
        close();
    } catch (const std::exception &e) {
        logIgnoredFailure(QStringLiteral("Closing a connection"), e);
    } catch (...) {
        logIgnoredFailure(QStringLiteral("Closing a connection"));
    }
}

QVariantList Connection::bindables(const QVariantList &params) const
{
    QVariantList out;
    out.reserve(params.size());
    for (const QVariant &p : params)
        out.append(m_dialect.bindable(p));
    return out;
}

void Connection::requireLiveTransaction() const
{
    // This only applies inside a transaction; outside one the command goes on to the backend even
    // after a lost connection.
    if (m_depth > 0 && m_backend && m_backend->isLost())
        throw DbError(QStringLiteral("The connection to the database server was lost during a transaction; "
                                     "its changes were not saved."),
                      DbError::ConnectionLost);
}

void Connection::forgetTablesFor(const QString &sql)
{
    // Only the first 16 characters are looked at, trimmed and upper-cased, so "  create table"
    // matches; a statement whose keyword comes later than its opening word does not.
    const QString head = sql.left(16).trimmed().toUpper();
    if (head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("ALTER")) ||
        head.startsWith(QLatin1String("DROP"))) {
        m_columnCache.clear();
        m_plans.clear();
        m_backend->forgetStatements();
    }
}

int Connection::exec(const QString &sql, const QVariantList &params)
{
    requireLiveTransaction();
    forgetTablesFor(sql);
    return m_backend->exec(sql, bindables(params));
}

int Connection::execAfter(const QStringList &before, const QString &sql, const QVariantList &params)
{
    requireLiveTransaction();
    for (const QString &statement : before)
        forgetTablesFor(statement);
    forgetTablesFor(sql);
    return m_backend->execAfter(before, sql, bindables(params));
}

QVariant Connection::insertReturningKey(const QString &sql, const QVariantList &params,
                                        const QString &keyColumn)
{
    requireLiveTransaction();
    return m_backend->insertReturningKey(sql, bindables(params), keyColumn);
}

QueryResult Connection::query(const QString &sql, const QVariantList &params)
{
    requireLiveTransaction();
    return m_backend->query(sql, bindables(params), false);
}

QueryResult Connection::queryLazy(const QString &sql, const QVariantList &params)
{
    requireLiveTransaction();
    return m_backend->query(sql, bindables(params), true);
}

std::vector<qint64> Connection::queryKeys(const QString &sql, const QVariantList &params)
{
    requireLiveTransaction();
    return m_backend->queryKeys(sql, bindables(params));
}

void Connection::prefetch(const QString &sql, const QVariantList &params)
{
    // Inside a transaction the request is ignored and the later query reads on its own.
    if (m_depth == 0)
        m_backend->prefetch(sql, bindables(params));
}

void Connection::dropPrefetched()
{
    m_backend->dropPrefetched();
}

QString Connection::encryptedPassword(const QString &user, const QString &password)
{
    return m_backend->encryptedPassword(user, password);
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const QueryResult r = query(sql, params);
    // An empty result, or one without columns, gives an invalid QVariant rather than throwing.
    if (r.rows.empty() || r.columns.isEmpty())
        return QVariant();
    return r.rows.front().at(0);
}

int Connection::copyRows(const QString &table, const QStringList &columns, const QVariantList &values)
{
    requireLiveTransaction();
    QStringList names;
    for (const QString &c : columns)
        names << m_dialect.ident(c);
    // Names are quoted by the dialect, and the values stay flat; the backend splits them using the
    // column count, so 3 columns and 6 values make two rows.
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                            .arg(m_dialect.ident(table), names.join(QStringLiteral(", ")));
    return m_backend->copyIn(sql, int(columns.size()), bindables(values));
}

void Connection::keepPlan(const QString &key, std::shared_ptr<const void> plan)
{
    // When 500 plans are held, every plan is dropped at once, and the new key starts an empty map.
    if (m_plans.size() >= 500)
        m_plans.clear();
    m_plans.insert(key, std::move(plan));
}

bool Connection::tableExists(const QString &table)
{
    return !columnsOf(table).isEmpty();
}

QStringList Connection::columnsOf(const QString &table)
{
    const QString key = table.toLower();
    const auto cached = m_columnCache.constFind(key);
    if (cached != m_columnCache.cend())
        return cached.value();
    requireLiveTransaction();
    const QStringList columns = m_backend->columnsOf(table);
    if (!columns.isEmpty())
        m_columnCache.insert(key, columns);
    return columns;
}

void Connection::begin()
{
    // At depth n an inner begin makes savepoint torvale_spn: the second begin makes torvale_sp1,
    // the third torvale_sp2.
    if (m_depth == 0)
        exec(QStringLiteral("BEGIN"));
    else
        exec(QStringLiteral("SAVEPOINT torvale_sp%1").arg(m_depth));
    ++m_depth;
}

void Connection::beginWrite(const QStringList &tables)
{
    // On SQLite the table list is not used. The outermost level takes the write lock at its start
    // with BEGIN IMMEDIATE. A nested write is allowed only when the outermost level holds that
    // lock, and it is then a plain savepoint.
    if (provider() == Provider::Sqlite) {
        if (m_depth == 0) {
            exec(QStringLiteral("BEGIN IMMEDIATE"));
            ++m_depth;
            m_writeLocked = true;
            return;
        }
        if (!m_writeLocked)
            throw DbError(QStringLiteral("A write transaction cannot start inside a read transaction."),
                          DbError::InvalidOperation);
        begin();
        return;
    }
    begin();
    // The locks come after the begin. A failing lock rolls back only the level just begun, either
    // the transaction or the savepoint, and the error is then thrown again.
    try {
        for (const QString &table : tables)
            exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(m_dialect.ident(table)));
    } catch (...) {
        rollback();
        throw;
    }
}

void Connection::commit()
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("There is no transaction to commit."), DbError::InvalidOperation);
    // At depth 2 this releases torvale_sp1, the savepoint that begin made when the depth was 1.
    if (m_depth == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE SAVEPOINT torvale_sp%1").arg(m_depth - 1));
    --m_depth;
    if (m_depth == 0)
        m_writeLocked = false;
}

void Connection::rollback()
{
    if (m_depth <= 0)
        return;
    // The depth drops before any statement runs, so a ROLLBACK that throws still leaves the
    // counter one level lower; at depth 0 rollback does nothing.
    --m_depth;
    // What was created, altered or dropped in the transaction is undone with
    // it: the columns and plans worked out since may describe tables that no
    // longer exist (or exist again).
    m_columnCache.clear();
    m_plans.clear();
    // The server has undone a transaction whose connection broke.
    if (m_backend->isLost())
        return;
    if (m_depth == 0) {
        m_writeLocked = false;
        exec(QStringLiteral("ROLLBACK"));
    } else {
        // Rolling back to a savepoint keeps it open, so it is released as well, which lets the
        // next begin at this depth reuse the name.
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT torvale_sp%1").arg(m_depth));
        exec(QStringLiteral("RELEASE SAVEPOINT torvale_sp%1").arg(m_depth));
    }
}

void Connection::close()
{
    if (m_backend)
        m_backend->close();
}

bool Connection::isOpen() const
{
    return m_backend && m_backend->isOpen();
}

std::function<void()> Connection::canceller()
{
    std::function<void()> cancel = m_backend ? m_backend->canceller() : std::function<void()>();
    // An empty canceller is replaced by a function that does nothing, so callers can always call
    // what they receive.
    if (!cancel)
        return [] {};
    return cancel;
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.begin();
}

Transaction::Transaction(Connection &connection, const QStringList &writtenTables) : m_connection(connection)
{
    m_connection.beginWrite(writtenTables);
}

Transaction::~Transaction()
{
    // m_done is set only after commit returns, so a commit that throws still leaves the
    // transaction to be rolled back here.
    if (m_done)
        return;
    try {
        m_connection.rollback();
    } catch (const std::exception &e) {
        logIgnoredFailure(QStringLiteral("Rolling back an unfinished transaction"), e);
    } catch (...) {
        logIgnoredFailure(QStringLiteral("Rolling back an unfinished transaction"));
    }
}

void Transaction::commit()
{
    m_connection.commit();
    m_done = true;
}

} // namespace torvale
