#pragma once

// What Connection asks of a database engine, private to src/core/db: one
// implementation per engine (SqliteBackend.cpp, PostgresBackend.cpp).
// Connection does what both engines share (values made bindable, the column
// and plan caches, transactions) and calls its backend once per statement;
// the rows are read inside the backend, never through a call per row or value.

#include "core/db/Connection.h"
#include "core/db/DbError.h"

#include <functional>
#include <memory>

namespace torvale {

class Connection::Backend
{
public:
    virtual ~Backend() = default;
    virtual int exec(const QString &sql, const QVariantList &params) = 0;
    virtual QVariant insertReturningKey(const QString &sql, const QVariantList &params,
                                        const QString &key) = 0;
    virtual QueryResult query(const QString &sql, const QVariantList &params, bool lazy) = 0;
    virtual QStringList columnsOf(const QString &table) = 0;
    // The first column of every row as a whole number (Connection::queryKeys).
    virtual std::vector<qint64> queryKeys(const QString &sql, const QVariantList &params)
    {
        const QueryResult r = query(sql, params, false);
        std::vector<qint64> keys;
        keys.reserve(r.rows.size());
        for (const QVariantList &row : r.rows)
            keys.push_back(row.value(0).toLongLong());
        return keys;
    }
    // COPY ... FROM STDIN of whole rows; the values row after row.
    virtual int copyIn(const QString &sql, int columnCount, const QVariantList &values)
    {
        Q_UNUSED(columnCount);
        Q_UNUSED(values);
        throw DbError(QStringLiteral("This database has no COPY: %1").arg(sql), DbError::InvalidOperation);
    }
    // The password as the server keeps it (Connection::encryptedPassword).
    virtual QString encryptedPassword(const QString &user, const QString &password)
    {
        Q_UNUSED(user);
        Q_UNUSED(password);
        throw DbError(QStringLiteral("This database keeps no passwords of its own."),
                      DbError::InvalidOperation);
    }
    // Drops the statements kept prepared (before the tables under them change).
    virtual void forgetStatements() {}
    // Statements without values, then one with values (Connection::execAfter).
    virtual int execAfter(const QStringList &before, const QString &sql, const QVariantList &params)
    {
        for (const QString &statement : before)
            exec(statement, {});
        return exec(sql, params);
    }
    // A query to send with the next command, and the rows read ahead of time
    // that no query took yet (see Connection::prefetch).
    virtual void prefetch(const QString &sql, const QVariantList &params)
    {
        Q_UNUSED(sql);
        Q_UNUSED(params);
    }
    virtual void dropPrefetched() {}
    // Whether the connection was lost and is to be made again by the next command.
    virtual bool isLost() const { return false; }
    // Something another thread may call to stop the statement running now
    // (see Connection::canceller); empty when the engine cannot.
    virtual std::function<void()> canceller() { return {}; }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

// The SQLite database in the file `path` (SqliteBackend.cpp). Throws
// DbError(NotFound) when the file is missing (unless `mode` creates it) or
// is no database.
// Values of a session that the database's own triggers read (the audit
// trail's user, workstation and quiet marker; SchemaAudit.h names the keys).
// SQLite's triggers see nothing of one connection, so a connection answers
// sqlite_compileoption_get(key) for these negative keys, which SQLite itself
// answers with NULL: a trigger that asks works in every other program too
// and gets NULL there. A connection takes its own value from
// "SELECT torvale_set_session_value(key, value)" (an empty value removes
// it), else the process's, set here for every SQLite connection.
void setSqliteProcessSessionValue(int key, const QString &value);

std::unique_ptr<Connection::Backend> openSqliteBackend(const QString &path, Connection::OpenMode mode);

// A connection to the PostgreSQL server the string names (PostgresBackend.cpp).
// Throws DbError(NotFound) when the server or database cannot be reached,
// DbError(BadConnectionString) for a malformed setting, DbError(PasswordNeeded)
// or DbError(PasswordRefused) when the server wants a password or refuses the
// one in `credential`, which the backend keeps for connecting again.
std::unique_ptr<Connection::Backend> openPostgresBackend(const ConnectionString &cs,
                                                         const Credential &credential);

// Turns a result's raw rows into values by its columns' types, for a query
// that is not read lazily (Connection.cpp).
void decodeRawRows(QueryResult &result);

} // namespace torvale
