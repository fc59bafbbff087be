/*
 * Gives the program one database interface over SQLite and PostgreSQL. Connection::open parses the
 * connection string and builds the matching backend. Every public call runs its parameters through
 * the dialect before handing them on, and the backend answers with row counts, new keys or a
 * QueryResult of named, typed columns. SQLite rows are first packed as tagged raw bytes and are
 * either decoded at once or kept raw for a lazy caller, while PostgreSQL rows are always decoded.
 * Connection also caches each table's column list and counts transaction depth, turning nested
 * begins into savepoints; Transaction rolls back on destruction unless it was committed.
 */
#include "core/Connection.h"

#include "core/DbError.h"
#include "core/SqlValue.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <sqlite3.h>

#include <cmath>
#include <utility>

namespace torvale {

// The operations each kind of database supplies; Connection forwards to them after converting the
// parameters.
class Connection::Backend
{
public:
    virtual ~Backend() = default;
    virtual int exec(const QString &sql, const QVariantList &params) = 0;
    virtual QVariant insertReturningKey(const QString &sql, const QVariantList &params, const QString &key) = 0;
    virtual QueryResult query(const QString &sql, const QVariantList &params, bool lazy) = 0;
    virtual QStringList columnsOf(const QString &table) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

namespace {

// ---------------------------------------------------------------- SQLite ---

ColumnType typeFromDecl(const char *decl)
{
    // Maps a SQLite declared type by its prefix, so INTEGER and INT8 both give Integer. DATE is
    // matched exactly so that DATETIME is not taken for a date, and TIMESTAMP is tested before the
    // TIME prefix that it also starts with. A null declaration, as an expression has, starts as
    // Text and is refined in query().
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

// Owns one sqlite3 handle and a cache of idle prepared statements keyed by their SQL text. Each
// call borrows a statement through Statement and gives it back afterwards.
class SqliteBackend final : public Connection::Backend
{
public:
    SqliteBackend(const QString &path, Connection::OpenMode mode)
    {
        const QByteArray file = path.toUtf8();
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        // Only Create mode may make a new file. In any other mode a missing path is reported as
        // NotFound before sqlite3 is asked to open it.
        if (mode == Connection::OpenMode::Create)
            flags |= SQLITE_OPEN_CREATE;
        else if (!QFileInfo(path).isFile())
            throw DbError(QStringLiteral("The database file %1 does not exist.").arg(path), DbError::NotFound);
        const int rc = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 can return a handle even when it fails, so the message is read from
            // it and the handle is closed; a null handle means allocation failed.
            const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(QStringLiteral("The database %1 cannot be opened: %2").arg(path, text), DbError::NotFound);
        }
        // Extended result codes are turned on here, and fail() and step() mask them to their low
        // byte to recognise constraint errors.
        sqlite3_extended_result_codes(m_db, 1);
        // Several connections of this process (and other processes) share the
        // file: WAL lets readers and a writer work at once, and the busy
        // timeout makes a writer wait for another instead of failing.
        sqlite3_busy_timeout(m_db, 15000);
        try {
            // Reading the schema tells an empty or foreign file from a database.
            query(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, false);
            exec(QStringLiteral("PRAGMA journal_mode=WAL"), {});
            exec(QStringLiteral("PRAGMA synchronous=NORMAL"), {});
        } catch (const DbError &e) {
            close();
            throw DbError(QStringLiteral("The database %1 cannot be opened: %2").arg(path, e.description()),
                          DbError::NotFound);
        }
    }

    ~SqliteBackend() override { close(); }

    int exec(const QString &sql, const QVariantList &params) override
    {
        // Steps through and discards every row; the count returned is what sqlite3_changes reports
        // after the statement finished.
        Statement st(this, sql, params);
        while (st.step()) {
        }
        return sqlite3_changes(m_db);
    }

    // The key column is ignored here. SQLite's last inserted rowid is returned instead.
    QVariant insertReturningKey(const QString &sql, const QVariantList &params, const QString &) override
    {
        exec(sql, params);
        return QVariant(static_cast<qlonglong>(sqlite3_last_insert_rowid(m_db)));
    }

    // Reads every row into tagged raw bytes first, so that column types can be settled from the
    // data before anything is decoded.
    QueryResult query(const QString &sql, const QVariantList &params, bool lazy) override
    {
        Statement st(this, sql, params);
        QueryResult result;
        const int n = sqlite3_column_count(st.stmt);
        result.columns.resize(n);
        // declared marks the columns that have a declared type; firstTag keeps the kind of each
        // column's first non-null value.
        QVector<bool> declared(n);
        QVector<char> firstTag(n, RawNull);
        for (int i = 0; i < n; ++i) {
            result.columns[i].name = QString::fromUtf8(sqlite3_column_name(st.stmt, i));
            const char *decl = sqlite3_column_decltype(st.stmt, i);
            declared[i] = decl != nullptr;
            result.columns[i].type = typeFromDecl(decl);
        }
        QByteArray raw;
        while (st.step()) {
            raw.resize(0); // keeps its capacity
            for (int i = 0; i < n; ++i) {
                const int kind = sqlite3_column_type(st.stmt, i);
                // Each value in a raw row is one tag byte followed by either 8 bytes of integer or
                // double, or a 4-byte length plus that many text or blob bytes; a null is the tag
                // alone. For example, the row (7, NULL, 'ab') takes 9 + 1 + 7 = 17 bytes.
                const char tag = kind == SQLITE_INTEGER ? RawInteger
                                 : kind == SQLITE_FLOAT ? RawFloat
                                 : kind == SQLITE_BLOB  ? RawBlob
                                 : kind == SQLITE_NULL  ? RawNull
                                                        : RawText;
                // Replaced only while it is still null, so the first non-null value in the column
                // decides its kind.
                if (firstTag[i] == RawNull)
                    firstTag[i] = tag;
                raw.append(tag);
                if (tag == RawInteger) {
                    const qint64 v = sqlite3_column_int64(st.stmt, i);
                    raw.append(reinterpret_cast<const char *>(&v), 8);
                } else if (tag == RawFloat) {
                    const double v = sqlite3_column_double(st.stmt, i);
                    raw.append(reinterpret_cast<const char *>(&v), 8);
                } else if (tag != RawNull) {
                    // sqlite3_column_text is called before sqlite3_column_bytes, so the length is
                    // that of the UTF-8 text.
                    const void *bytes = tag == RawText ? static_cast<const void *>(sqlite3_column_text(st.stmt, i))
                                                       : sqlite3_column_blob(st.stmt, i);
                    const quint32 len = quint32(sqlite3_column_bytes(st.stmt, i));
                    raw.append(reinterpret_cast<const char *>(&len), 4);
                    raw.append(static_cast<const char *>(bytes), int(len));
                }
            }
            // Copied out at its exact size, so each stored row holds only its own bytes and not
            // the reserved capacity of raw.
            result.rawRows.push_back(QByteArray(raw.constData(), raw.size()));
        }
        // An expression has no declared type: take the kind of its first value.
        for (int i = 0; i < n; ++i) {
            // A column whose values are all null keeps Text, and a first value that is text or a
            // blob also gives Text.
            if (!declared[i] && firstTag[i] != RawNull)
                result.columns[i].type = firstTag[i] == RawInteger ? ColumnType::Integer
                                         : firstTag[i] == RawFloat ? ColumnType::Number
                                                                   : ColumnType::Text;
        }
        // An eager result decodes every raw row with the final column types and then drops the raw
        // bytes. A lazy result keeps only rawRows, for the caller to decode.
        if (!lazy) {
            QVector<ColumnType> types(n);
            for (int i = 0; i < n; ++i)
                types[i] = result.columns[i].type;
            result.rows.reserve(result.rawRows.size());
            for (const QByteArray &row : result.rawRows)
                result.rows.push_back(decodeRawRow(row, types));
            result.rawRows.clear();
        }
        return result;
    }

    QStringList columnsOf(const QString &table) override
    {
        QStringList names;
        // An unknown table yields no rows and so an empty list. The names are lowercased so that
        // callers can compare them without regard to case.
        const QueryResult r = query(QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"), {table.toLower()}, false);
        for (const QVariantList &row : r.rows)
            names << row.at(0).toString().toLower();
        return names;
    }

    void close() override
    {
        // Statements are finalized before the handle is closed. A second call finds an empty cache
        // and a null handle and does nothing.
        for (sqlite3_stmt *st : std::as_const(m_cache))
            sqlite3_finalize(st);
        m_cache.clear();
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }

    bool isOpen() const override { return m_db != nullptr; }

private:
    // A prepared statement taken from the cache and given back after use.
    struct Statement
    {
        // A cached statement is taken out of the cache while it is in use, so a nested call with
        // the same SQL prepares its own copy instead of sharing it.
        Statement(SqliteBackend *owner, const QString &sql, const QVariantList &params) : owner(owner), sql(sql)
        {
            if (!owner->m_db)
                throw DbError(QStringLiteral("The connection is closed."), DbError::InvalidOperation);
            stmt = owner->m_cache.take(sql);
            if (!stmt) {
                const QByteArray text = sql.toUtf8();
                if (sqlite3_prepare_v2(owner->m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
                    owner->fail(sql);
            }
            const int expected = sqlite3_bind_parameter_count(stmt);
            // On a count mismatch the statement is finalized rather than cached, and the call
            // throws before any value is bound.
            if (expected != params.size()) {
                sqlite3_finalize(stmt);
                stmt = nullptr;
                throw DbError(QStringLiteral("The statement needs %1 values, %2 were given: %3")
                                  .arg(expected)
                                  .arg(params.size())
                                  .arg(sql),
                              DbError::InvalidOperation);
            }
            for (int i = 0; i < params.size(); ++i)
                bind(i + 1, params.at(i));
        }
        // Resets and unbinds the statement so the next user starts clean. When 64 statements are
        // already cached, all of them are finalized and the cache is emptied before this one goes
        // in.
        ~Statement()
        {
            if (!stmt)
                return;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            if (owner->m_cache.size() >= 64) {
                for (sqlite3_stmt *old : std::as_const(owner->m_cache))
                    sqlite3_finalize(old);
                owner->m_cache.clear();
            }
            owner->m_cache.insert(sql, stmt);
        }
        // Returns true for each row and false when done. Any other code resets the statement and
        // throws, as Constraint when the primary code is SQLITE_CONSTRAINT.
        bool step()
        {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW)
                return true;
            if (rc == SQLITE_DONE)
                return false;
            const int code = rc;
            const QString text = QString::fromUtf8(sqlite3_errmsg(owner->m_db));
            sqlite3_reset(stmt);
            throw DbError(text, (code & 0xff) == SQLITE_CONSTRAINT ? DbError::Constraint : DbError::General);
        }
        void bind(int index, const QVariant &v)
        {
            int rc = SQLITE_OK;
            // A null or invalid value binds as NULL. Integer-like and bool values bind as 64-bit
            // integers (true is 1), floats as doubles and byte arrays as blobs; everything else
            // binds as its string form in UTF-8. SQLITE_TRANSIENT makes SQLite copy the bytes,
            // because the local QByteArray dies at the end of its case.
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
    };

    // Reads the handle's latest error, so it has to run right after the failing sqlite call; the
    // SQL is appended as a single line to help locate the fault.
    [[noreturn]] void fail(const QString &sql)
    {
        const int code = sqlite3_extended_errcode(m_db);
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        throw DbError(text + QStringLiteral(" (in: ") + sql.simplified() + QLatin1Char(')'),
                      (code & 0xff) == SQLITE_CONSTRAINT ? DbError::Constraint : DbError::General);
    }

    sqlite3 *m_db = nullptr;
    // Idle prepared statements keyed by their exact SQL text. They are owned here and finalized by
    // close() or when the cache is emptied.
    QHash<QString, sqlite3_stmt *> m_cache;
};

// ------------------------------------------------------------ PostgreSQL ---

ColumnType pgType(const QSqlField &field)
{
    // QPSQL reports the server's type OID as the field's type ID.
    switch (field.typeID()) {
    case 1700: // numeric
        return ColumnType::Amount;
    case 700: // float4
    case 701: // float8
        return ColumnType::Number;
    case 1082:
        return ColumnType::Date;
    case 1114: // timestamp
    case 1184: // timestamptz
        return ColumnType::DateTime;
    case 1083:
        return ColumnType::Time;
    case 16:
        return ColumnType::Bool;
    case 20:
    case 21:
    case 23:
        return ColumnType::Integer;
    // Any other type comes back as Text, and normalise() then passes its values on unchanged.
    default:
        return ColumnType::Text;
    }
}

// Holds only the name of a QSqlDatabase connection registered with Qt. Every call looks that
// connection up by name, and an empty name means the backend is closed.
class PgBackend final : public Connection::Backend
{
public:
    explicit PgBackend(const ConnectionString &cs)
    {
        // A process-wide counter gives each backend its own connection name, since QSqlDatabase
        // names must not clash; relaxed ordering is enough because only uniqueness matters.
        static QAtomicInt serial;
        m_name = QStringLiteral("torvale-pg-%1").arg(serial.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(m_name);
            throw DbError(QStringLiteral("The PostgreSQL driver is not installed."), DbError::NotFound);
        }
        db.setHostName(cs.host());
        db.setPort(cs.port());
        db.setDatabaseName(cs.database());
        db.setUserName(cs.user());
        // No password is set here, because ConnectionString::parse refuses one in the string.
        QStringList options{QStringLiteral("connect_timeout=10")};
        if (cs.has(QStringLiteral("sslmode")))
            options << QStringLiteral("sslmode=") + cs.value(QStringLiteral("sslmode"));
        db.setConnectOptions(options.join(QLatin1Char(';')));
        // Numeric values arrive as doubles, which normalise() then keeps as doubles.
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!db.open()) {
            const QString text = db.lastError().text();
            // The local handle is dropped before removeDatabase, so no copy of the connection is
            // still alive when it is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DbError(QStringLiteral("The database %1 on %2 cannot be opened: %3")
                              .arg(cs.database(), cs.host(), text),
                          DbError::NotFound);
        }
        QString failure;
        {
            QSqlQuery q(db);
            // ISO, YMD makes dates and timestamps arrive as year-month-day text.
            q.exec(QStringLiteral("SET datestyle TO ISO, YMD"));
            q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
            // A connection may be pointed at a schema of its own ("Search Path=name;").
            const QString schema = cs.value(QStringLiteral("search path"));
            if (!schema.isEmpty() && !q.exec(QStringLiteral("SET search_path TO ") + quoteName(schema)))
                failure = QStringLiteral("The schema %1 cannot be used: %2").arg(schema, q.lastError().text());
        }
        db = QSqlDatabase();
        if (!failure.isEmpty()) {
            close();
            throw DbError(failure, DbError::NotFound);
        }
    }

    ~PgBackend() override { close(); }

    int exec(const QString &sql, const QVariantList &params) override
    {
        QSqlQuery q = run(sql, params);
        return q.numRowsAffected();
    }

    QVariant insertReturningKey(const QString &sql, const QVariantList &params, const QString &key) override
    {
        // Appends RETURNING plus the key column, so the new key comes back with the insert. The
        // SQL must therefore be a single INSERT with no trailing semicolon and no RETURNING of its
        // own.
        QSqlQuery q = run(sql + QStringLiteral(" RETURNING ") + key, params);
        if (!q.next())
            throw DbError(QStringLiteral("The new row's key was not returned."), DbError::General);
        return QVariant(q.value(0).toLongLong());
    }

    // The lazy flag is ignored: rows are always decoded into rows and never left in rawRows.
    QueryResult query(const QString &sql, const QVariantList &params, bool) override
    {
        QSqlQuery q = run(sql, params);
        QueryResult result;
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        result.columns.resize(n);
        for (int i = 0; i < n; ++i) {
            result.columns[i].name = rec.fieldName(i);
            result.columns[i].type = pgType(rec.field(i));
        }
        while (q.next()) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.append(normalise(q.value(i), result.columns[i].type));
            result.rows.push_back(std::move(row));
        }
        return result;
    }

    QStringList columnsOf(const QString &table) override
    {
        QStringList names;
        // Only the current schema is searched, which is the one chosen by Search Path when the
        // string gives one. The table name is lowercased to match how unquoted PostgreSQL names
        // are stored.
        const QueryResult r = query(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                   "WHERE table_schema = current_schema() AND table_name = ? "
                                                   "ORDER BY ordinal_position"),
                                    {table.toLower()}, false);
        for (const QVariantList &row : r.rows)
            names << row.at(0).toString();
        return names;
    }

    void close() override
    {
        if (m_name.isEmpty())
            return;
        {
            // The handle copy lives only inside the braces, so removeDatabase finds no other user
            // of the connection. Once the name is cleared, later calls return at once.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
    }

    bool isOpen() const override { return !m_name.isEmpty(); }

private:
    QSqlQuery run(const QString &sql, const QVariantList &params)
    {
        if (m_name.isEmpty())
            throw DbError(QStringLiteral("The connection is closed."), DbError::InvalidOperation);
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        // Without parameters the text runs unprepared; with parameters it is prepared and the
        // values are bound by position, in order.
        q.setForwardOnly(true);
        bool ok;
        if (params.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                for (const QVariant &p : params)
                    q.addBindValue(p);
                ok = q.exec();
            }
        }
        if (!ok) {
            const QSqlError e = q.lastError();
            const QString code = e.nativeErrorCode();
            // Prefers the server's own message and falls back to Qt's text. SQLSTATE class 23
            // (integrity constraint violations) maps to Constraint.
            QString text = e.databaseText().trimmed();
            if (text.isEmpty())
                text = e.text();
            throw DbError(text + QStringLiteral(" (in: ") + sql.simplified() + QLatin1Char(')'),
                          code.startsWith(QLatin1String("23")) ? DbError::Constraint : DbError::General);
        }
        return q;
    }

    static QVariant normalise(const QVariant &v, ColumnType type)
    {
        // Nulls become invalid QVariants, integers become qlonglong, and amounts and numbers
        // become double; other types are returned as the driver gave them.
        if (v.isNull())
            return QVariant();
        switch (type) {
        case ColumnType::Integer:
            return QVariant(v.toLongLong());
        case ColumnType::Amount:
        case ColumnType::Number:
            return QVariant(v.toDouble());
        case ColumnType::DateTime: {
            // A timestamp without zone is the wall-clock time as stored.
            const QDateTime dt = v.toDateTime();
            // Rebuilt from the date and time alone as a local-time QDateTime, which drops any
            // offset or zone the driver attached.
            return QVariant(QDateTime(dt.date(), dt.time()));
        }
        default:
            return v;
        }
    }

    QString m_name;
};

} // namespace

// ------------------------------------------------------------ Connection ---

std::shared_ptr<Connection> Connection::open(const QString &connectionString, OpenMode mode)
{
    // A bad string throws DbError before any backend exists, and a backend that cannot open throws
    // from its constructor, so no Connection is made in either case.
    const ConnectionString cs = ConnectionString::parse(connectionString);
    std::unique_ptr<Backend> backend;
    if (cs.provider() == Provider::Sqlite)
        backend = std::make_unique<SqliteBackend>(cs.dataSource(), mode);
    else
        backend = std::make_unique<PgBackend>(cs);
    return std::shared_ptr<Connection>(new Connection(connectionString, cs.provider(), std::move(backend)));
}

Connection::Connection(const QString &connectionString, Provider provider, std::unique_ptr<Backend> backend)
    : m_connectionString(connectionString), m_dialect(provider), m_backend(std::move(backend))
{
}

Connection::~Connection()
{
    // Errors from close() are swallowed so that the destructor never throws.
    try {
        close();
    } catch (...) {
    }
}

QVariantList Connection::bindables(const QVariantList &params) const
{
    // Each parameter passes through the dialect before the backend sees it, for every public call.
    QVariantList out;
    out.reserve(params.size());
    for (const QVariant &p : params)
        out.append(m_dialect.bindable(p));
    return out;
}

int Connection::exec(const QString &sql, const QVariantList &params)
{
    // Only the first 16 characters, trimmed and uppercased, are checked. For example, "  alter
    // table x add y" gives the head "ALTER TABLE X", so the column cache is cleared and
    // columnsOf() then reads the new layout.
    const QString head = sql.left(16).trimmed().toUpper();
    if (head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("ALTER")) ||
        head.startsWith(QLatin1String("DROP")))
        m_columnCache.clear();
    return m_backend->exec(sql, bindables(params));
}

QVariant Connection::insertReturningKey(const QString &sql, const QVariantList &params, const QString &keyColumn)
{
    return m_backend->insertReturningKey(sql, bindables(params), keyColumn);
}

QueryResult Connection::query(const QString &sql, const QVariantList &params)
{
    return m_backend->query(sql, bindables(params), false);
}

QueryResult Connection::queryLazy(const QString &sql, const QVariantList &params)
{
    return m_backend->query(sql, bindables(params), true);
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    // Returns the first column of the first row, or an invalid QVariant when there are no rows or
    // no columns.
    const QueryResult r = query(sql, params);
    if (r.rows.empty() || r.columns.isEmpty())
        return QVariant();
    return r.rows.front().at(0);
}

bool Connection::tableExists(const QString &table)
{
    return !columnsOf(table).isEmpty();
}

QStringList Connection::columnsOf(const QString &table)
{
    // Results are cached under the lowercase name. An empty result is not cached, so a table that
    // does not exist yet is looked up again each time and is seen once it has been created.
    const QString key = table.toLower();
    const auto cached = m_columnCache.constFind(key);
    if (cached != m_columnCache.cend())
        return cached.value();
    const QStringList columns = m_backend->columnsOf(table);
    if (!columns.isEmpty())
        m_columnCache.insert(key, columns);
    return columns;
}

void Connection::begin()
{
    // Depth 0 opens a real transaction, and each deeper level opens savepoint torvale_sp<depth
    // before the call>; for example, the third nested begin makes torvale_sp2.
    if (m_depth == 0)
        exec(QStringLiteral("BEGIN"));
    else
        exec(QStringLiteral("SAVEPOINT torvale_sp%1").arg(m_depth));
    ++m_depth;
}

void Connection::beginWrite(const QStringList &tables)
{
    // On SQLite the outermost write transaction takes the write lock at once with BEGIN IMMEDIATE,
    // so the table list is not used. A nested write becomes a savepoint only when the outer
    // transaction already holds that lock, and throws otherwise.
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
    try {
        // On PostgreSQL each listed table is locked in SHARE ROW EXCLUSIVE mode, which lets
        // readers through but makes other writers of those tables wait until this transaction
        // ends.
        for (const QString &table : tables)
            exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(m_dialect.ident(table)));
    } catch (...) {
        // A failed lock rolls back only this level, which puts the depth back to its value before
        // the call.
        rollback();
        throw;
    }
}

void Connection::commit()
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("There is no transaction to commit."), DbError::InvalidOperation);
    // Depth 1 commits the real transaction. A deeper level releases the savepoint its begin made,
    // which is torvale_sp<depth-1>.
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
    // Does nothing when no transaction is open.
    if (m_depth <= 0)
        return;
    // Depth is lowered before the SQL runs. A nested level rolls back to its savepoint and then
    // releases it, which leaves the outer transaction open.
    --m_depth;
    if (m_depth == 0) {
        m_writeLocked = false;
        exec(QStringLiteral("ROLLBACK"));
    } else {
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

// Scope guard: begins in the constructor and rolls back in the destructor unless commit()
// succeeded.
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
    if (m_done)
        return;
    try {
        m_connection.rollback();
    } catch (...) {
    }
}

void Transaction::commit()
{
    m_connection.commit();
    // Set only after commit returns, so a commit that throws still leads to a rollback at
    // destruction.
    m_done = true;
}

} // namespace torvale
