// The SQLite backend of Connection: statements prepared once per text and
// kept (at most 64), values bound, rows read as raw bytes (decodeRawRow).

#include "core/db/ConnectionBackend.h"

#include "core/db/DbError.h"
#include "core/db/SqlValue.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <utility>

namespace torvale {

namespace {

// Maps a declared column type to a ColumnType by testing prefixes of its upper-cased text, so
// "integer" and "INT8" both give Integer, and "VARCHAR(20)" falls through to Text. TIMESTAMP is
// tested before the TIME prefix, which it also starts with, and DATE must match exactly so that
// DATETIME reaches its own test.
ColumnType typeFromDecl(const char *decl)
{
    // SQLite gives no declared type for an expression column. Text is only a first guess here, and
    // query replaces it by the kind of the column's first value.
    if (!decl)
        return ColumnType::Text;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.startsWith("INT"))
        return ColumnType::Integer;
    if (d.startsWith("NUMERIC") || d.startsWith("DECIMAL"))
        return ColumnType::Amount;
    if (d.startsWith("REAL") || d.startsWith("DOUBLE") || d.startsWith("FLOAT"))
        return ColumnType::Number;
    if (d == "DATE")
        return ColumnType::Date;
    if (d.startsWith("DATETIME") || d.startsWith("TIMESTAMP"))
        return ColumnType::DateTime;
    if (d.startsWith("TIME"))
        return ColumnType::Time;
    if (d.startsWith("BOOL"))
        return ColumnType::Bool;
    return ColumnType::Text;
}

// The session values every connection of the process answers.
struct ProcessSessionValues
{
    // Guards values, since any connection on any thread may read them while
    // setSqliteProcessSessionValue writes them.
    QMutex mutex;
    QHash<int, QByteArray> values;
};

ProcessSessionValues &processSessionValues()
{
    // A function-local static is built on its first use, and C++ makes that first construction
    // thread-safe.
    static ProcessSessionValues values;
    return values;
}

// sqlite_compileoption_get(N) as SQLite answers it, except for the session
// values' keys (negative numbers, for which SQLite answers NULL): the
// connection's value, else the process's, else NULL.
void compileOptionOrSessionValue(sqlite3_context *context, int, sqlite3_value **args)
{
    // The key goes through sqlite3_value_int, so a non-numeric argument reads as 0 and is answered
    // as compile option 0.
    const int n = sqlite3_value_int(args[0]);
    if (n >= 0) {
        const char *option = sqlite3_compileoption_get(n);
        if (option)
            sqlite3_result_text(context, option, -1, SQLITE_STATIC);
        else
            sqlite3_result_null(context);
        return;
    }
    // The user data is the backend's own m_sessionValues, registered in the constructor. The
    // connection's value wins, and the process's value is only consulted when the connection has
    // none.
    const auto *own = static_cast<const QHash<int, QByteArray> *>(sqlite3_user_data(context));
    QByteArray value = own->value(n);
    if (value.isNull()) {
        ProcessSessionValues &process = processSessionValues();
        QMutexLocker lock(&process.mutex);
        value = process.values.value(n);
    }
    if (value.isNull())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

// torvale_set_session_value(key, value): the connection's own session value.
void setSessionValue(sqlite3_context *context, int, sqlite3_value **args)
{
    // A NULL or empty value removes the key instead of storing it. Stored values are therefore
    // never empty, and a later read falls back to the process's value.
    auto *own = static_cast<QHash<int, QByteArray> *>(sqlite3_user_data(context));
    const int key = sqlite3_value_int(args[0]);
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[1]));
    const int length = sqlite3_value_bytes(args[1]);
    if (!text || length == 0)
        own->remove(key);
    else
        own->insert(key, QByteArray(text, length));
    sqlite3_result_null(context);
}

class SqliteBackend final : public Connection::Backend
{
public:
    SqliteBackend(const QString &path, Connection::OpenMode mode)
    {
        const QByteArray file = path.toUtf8();
        // NOMUTEX leaves SQLite's per-connection locking off, so one backend must not be used from
        // two threads at once. The canceller's sqlite3_interrupt is the exception.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        if (mode == Connection::OpenMode::Create)
            flags |= SQLITE_OPEN_CREATE;
        else if (!QFileInfo(path).isFile())
            throw DbError(QStringLiteral("The database file %1 does not exist.").arg(path),
                          DbError::NotFound);
        const int rc = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 leaves the handle null only when it could not allocate one.
            // Otherwise the handle carries the error message and must still be closed.
            const QString text =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(QStringLiteral("The database %1 cannot be opened: %2").arg(path, text),
                          DbError::NotFound);
        }
        // With extended codes on, a unique violation comes back as 2067, not 19. For this reason
        // step and fail mask with 0xff, which turns 2067 back into 19, SQLITE_CONSTRAINT.
        sqlite3_extended_result_codes(m_db, 1);
        // Replaces the built-in function on this connection only. INNOCUOUS lets triggers and
        // views call the reader, while DIRECTONLY keeps the setter to statements run directly.
        sqlite3_create_function_v2(m_db, "sqlite_compileoption_get", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS,
                                   &m_sessionValues, &compileOptionOrSessionValue, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "torvale_set_session_value", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   &m_sessionValues, &setSessionValue, nullptr, nullptr, nullptr);
        // Several connections of this process (and other processes) share the
        // file: WAL lets readers and a writer work at once, and the busy
        // timeout makes a writer wait for another instead of failing.
        sqlite3_busy_timeout(m_db, 15000);
        // A throwing constructor runs no destructor, so the handle and the kept statements are
        // released here before the error is passed on as NotFound.
        try {
            // Reading the schema tells an empty or foreign file from a
            // database. Switching to WAL writes the file, so it is done only
            // on a database of this program, or on an empty one that is being
            // created: a file of another program stays as it was.
            const QueryResult tables = query(
                QStringLiteral(
                    "SELECT count(*), coalesce(sum(lower(name) IN ('torvale_schema', 'placedaccounts')), 0) "
                    "FROM sqlite_master WHERE type = 'table'"),
                {}, false);
            // count(*) without GROUP BY always yields one row, so front() exists. coalesce turns
            // the NULL sum of an empty schema into 0.
            const qlonglong all = tables.rows.front().at(0).toLongLong();
            const bool ours = tables.rows.front().at(1).toLongLong() > 0;
            // For example, a new file with no tables gets WAL when created. An existing file
            // holding three tables of another program keeps its journal mode.
            if (ours || (all == 0 && mode == Connection::OpenMode::Create))
                exec(QStringLiteral("PRAGMA journal_mode=WAL"), {});
            // synchronous is a setting of the connection, not of the file, so it is set on every
            // open.
            exec(QStringLiteral("PRAGMA synchronous=NORMAL"), {});
        } catch (const DbError &e) {
            close();
            throw DbError(QStringLiteral("The database %1 cannot be opened: %2").arg(path, e.description()),
                          DbError::NotFound);
        }
    }

    ~SqliteBackend() override { close(); }

    // Steps to the end and discards any rows. The result is SQLite's count for the most recent
    // INSERT, UPDATE or DELETE, which Users::save reads as "no row matched" when it is 0.
    int exec(const QString &sql, const QVariantList &params) override
    {
        // The Statement returns to the cache when it leaves scope, also when step throws.
        Statement st(this, sql, params);
        while (st.step()) {
        }
        return sqlite3_changes(m_db);
    }

    // The third argument is ignored. The key is the rowid of the last insert on this connection.
    QVariant insertReturningKey(const QString &sql, const QVariantList &params, const QString &) override
    {
        exec(sql, params);
        return QVariant(static_cast<qlonglong>(sqlite3_last_insert_rowid(m_db)));
    }

    // Each row is packed as SqlValue.h describes, with numbers and lengths copied in native byte
    // order. For example, the integer 5 followed by the text "ab" takes 9 + 7 = 16 bytes.
    QueryResult query(const QString &sql, const QVariantList &params, bool lazy) override
    {
        Statement st(this, sql, params);
        QueryResult result;
        // The first step prepares the statement again when the tables under
        // it have changed since it was kept: its columns are read after it.
        bool more = st.step();
        const int n = std::max(0, sqlite3_column_count(st.stmt));
        // The columns' names and declared types are read once per statement
        // kept, and again whenever it was prepared again.
        const int reprepares = sqlite3_stmt_status(st.stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        // reprepares starts at -1, so the first query on a newly prepared statement always reads
        // its columns.
        if (st.columns.reprepares != reprepares || st.columns.columns.size() != n) {
            st.columns.reprepares = reprepares;
            st.columns.columns.resize(n);
            st.columns.declared.resize(n);
            for (int i = 0; i < n; ++i) {
                st.columns.columns[i].name = QString::fromUtf8(sqlite3_column_name(st.stmt, i));
                const char *decl = sqlite3_column_decltype(st.stmt, i);
                st.columns.declared[i] = decl != nullptr;
                st.columns.columns[i].type = typeFromDecl(decl);
            }
        }
        result.columns = st.columns.columns;
        const QVector<bool> &declared = st.columns.declared;
        // Holds each column's first non-NULL kind. It stays RawNull when the column is all NULL or
        // there are no rows.
        QVector<char> firstTag(n, RawNull);
        std::string raw; // one row, reused: keeps its capacity
        auto put = [&raw](const void *bytes, size_t size) {
            raw.append(static_cast<const char *>(bytes), size);
        };
        for (; more; more = st.step()) {
            raw.clear();
            for (int i = 0; i < n; ++i) {
                const int kind = sqlite3_column_type(st.stmt, i);
                const char tag = kind == SQLITE_INTEGER ? RawInteger
                                 : kind == SQLITE_FLOAT ? RawFloat
                                 : kind == SQLITE_BLOB  ? RawBlob
                                 : kind == SQLITE_NULL  ? RawNull
                                                        : RawText;
                if (firstTag[i] == RawNull)
                    firstTag[i] = tag;
                raw.push_back(tag);
                if (tag == RawInteger) {
                    const qint64 v = sqlite3_column_int64(st.stmt, i);
                    put(&v, 8);
                } else if (tag == RawFloat) {
                    const double v = sqlite3_column_double(st.stmt, i);
                    put(&v, 8);
                } else if (tag != RawNull) {
                    // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count
                    // is that of the UTF-8 text just fetched.
                    const void *bytes = tag == RawText
                                            ? static_cast<const void *>(sqlite3_column_text(st.stmt, i))
                                            : sqlite3_column_blob(st.stmt, i);
                    const quint32 len = quint32(sqlite3_column_bytes(st.stmt, i));
                    put(&len, 4);
                    put(bytes, len);
                }
            }
            // Each row gets its own copy, while raw keeps its capacity for the next row.
            result.rawRows.emplace_back(raw.data(), qsizetype(raw.size()));
        }
        // An expression has no declared type: take the kind of its first value.
        for (int i = 0; i < n; ++i) {
            // For example, "SELECT count(*)" gets Integer from its first value. A max() that is
            // NULL in every row keeps Text.
            if (!declared[i] && firstTag[i] != RawNull)
                result.columns[i].type = firstTag[i] == RawInteger ? ColumnType::Integer
                                         : firstTag[i] == RawFloat ? ColumnType::Number
                                                                   : ColumnType::Text;
        }
        // The constructor and columnsOf pass false because they read result.rows directly.
        if (!lazy)
            decodeRawRows(result);
        return result;
    }

    // Reads column 0 of each row as a 64-bit integer, bypassing the raw-row packing. A NULL reads
    // as 0.
    std::vector<qint64> queryKeys(const QString &sql, const QVariantList &params) override
    {
        Statement st(this, sql, params);
        std::vector<qint64> keys;
        while (st.step())
            keys.push_back(sqlite3_column_int64(st.stmt, 0));
        return keys;
    }

    QStringList columnsOf(const QString &table) override
    {
        QStringList names;
        const QueryResult r =
            query(QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"), {table.toLower()}, false);
        for (const QVariantList &row : r.rows)
            names << row.at(0).toString().toLower();
        return names;
    }

    void close() override
    {
        // Kept statements are finalized first. sqlite3_close_v2 would otherwise keep the
        // connection alive until they were.
        for (const Kept &kept : std::as_const(m_cache))
            sqlite3_finalize(kept.stmt);
        m_cache.clear();
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }

    bool isOpen() const override { return m_db != nullptr; }

    // The lambda holds the raw handle, so it must not be called after close. An empty function is
    // returned when the connection is already closed.
    std::function<void()> canceller() override
    {
        // sqlite3_interrupt may be called from any thread while the
        // connection is open.
        sqlite3 *db = m_db;
        if (!db)
            return {};
        return [db] { sqlite3_interrupt(db); };
    }

private:
    // What a query found out about a kept statement's columns.
    struct Columns
    {
        int reprepares = -1; // the statement's count of preparations when they were read
        QVector<ResultColumn> columns;
        QVector<bool> declared;
    };
    struct Kept
    {
        sqlite3_stmt *stmt = nullptr;
        Columns columns;
    };

    // A prepared statement taken from the cache and given back after use.
    struct Statement
    {
        Statement(SqliteBackend *owner, const QString &sql, const QVariantList &params)
            : owner(owner), sql(sql)
        {
            if (!owner->m_db)
                throw DbError(QStringLiteral("The connection is closed."), DbError::InvalidOperation);
            // take removes the statement from the cache, so two live Statement objects never step
            // the same sqlite3_stmt.
            Kept kept = owner->m_cache.take(sql);
            stmt = kept.stmt;
            columns = std::move(kept.columns);
            if (!stmt) {
                const QByteArray text = sql.toUtf8();
                if (sqlite3_prepare_v2(owner->m_db, text.constData(), int(text.size()), &stmt, nullptr) !=
                    SQLITE_OK)
                    owner->fail(sql);
            }
            const int expected = sqlite3_bind_parameter_count(stmt);
            // A mismatched statement is finalized rather than cached. For example, "WHERE a = ?
            // AND b = ?" with one value throws "needs 2 values, 1 were given".
            if (expected != params.size()) {
                sqlite3_finalize(stmt);
                stmt = nullptr;
                throw DbError(QStringLiteral("The statement needs %1 values, %2 were given: %3")
                                  .arg(expected)
                                  .arg(params.size())
                                  .arg(sql),
                              DbError::InvalidOperation);
            }
            // SQLite numbers parameters from 1.
            for (int i = 0; i < params.size(); ++i)
                bind(i + 1, params.at(i));
        }
        ~Statement()
        {
            if (!stmt)
                return;
            // reset lets the statement be stepped again and ends its read. clear_bindings keeps
            // old values from reaching the next use.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            // When 64 statements are kept, all of them are finalized and dropped before this one
            // is added. The cache therefore never exceeds 64.
            if (owner->m_cache.size() >= 64) {
                for (const Kept &old : std::as_const(owner->m_cache))
                    sqlite3_finalize(old.stmt);
                owner->m_cache.clear();
            }
            owner->m_cache.insert(sql, Kept{stmt, std::move(columns)});
        }
        bool step()
        {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW)
                return true;
            if (rc == SQLITE_DONE)
                return false;
            const int code = rc;
            const QString text = QString::fromUtf8(sqlite3_errmsg(owner->m_db));
            // The message is read before the reset, and the reset leaves the statement ready to go
            // back to the cache.
            sqlite3_reset(stmt);
            throw DbError(text, (code & 0xff) == SQLITE_CONSTRAINT ? DbError::Constraint : DbError::General);
        }
        void bind(int index, const QVariant &v)
        {
            int rc = SQLITE_OK;
            // An invalid or null QVariant binds as NULL. Bool binds as 0 or 1.
            if (!v.isValid() || v.isNull()) {
                rc = sqlite3_bind_null(stmt, index);
            } else {
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::UInt:
                case QMetaType::Short:
                case QMetaType::Bool:
                    rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(stmt, index, v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    rc = sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                // Every other type, including ULongLong and dates, binds as the UTF-8 text
                // QVariant::toString gives. SQLITE_TRANSIENT copies it because t dies at the end
                // of the case.
                default: {
                    const QByteArray t = v.toString().toUtf8();
                    rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                    break;
                }
                }
            }
            if (rc != SQLITE_OK)
                owner->fail(sql);
        }

        SqliteBackend *owner;
        QString sql;
        sqlite3_stmt *stmt = nullptr;
        Columns columns;
    };

    // Reports the connection's last error together with the SQL, its whitespace collapsed, and
    // maps any constraint code to DbError::Constraint.
    [[noreturn]] void fail(const QString &sql)
    {
        const int code = sqlite3_extended_errcode(m_db);
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        throw DbError(text + QStringLiteral(" (in: ") + sql.simplified() + QLatin1Char(')'),
                      (code & 0xff) == SQLITE_CONSTRAINT ? DbError::Constraint : DbError::General);
    }

    sqlite3 *m_db = nullptr;
    // Its address is SQLite's user data for both functions, so it must outlive the handle; close
    // ends the handle first.
    QHash<int, QByteArray> m_sessionValues;
    // Keyed by the exact SQL text, so the same statement written with different spacing is
    // prepared and kept twice.
    QHash<QString, Kept> m_cache;
};

} // namespace

void setSqliteProcessSessionValue(int key, const QString &value)
{
    ProcessSessionValues &process = processSessionValues();
    QMutexLocker lock(&process.mutex);
    // An empty value removes the key, so connections without their own value then read NULL.
    if (value.isEmpty())
        process.values.remove(key);
    else
        process.values.insert(key, value.toUtf8());
}

std::unique_ptr<Connection::Backend> openSqliteBackend(const QString &path, Connection::OpenMode mode)
{
    // The constructor throws DbError on any failure, so a backend is returned only when open.
    return std::make_unique<SqliteBackend>(path, mode);
}

} // namespace torvale
