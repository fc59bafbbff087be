#include "core/db/Connection.h"

#include "core/db/DbError.h"
#include "core/platform/FailureLog.h"
#include "core/values/Money.h"
#include "core/db/SqlValue.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTime>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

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
    // COPY ... FROM STDIN of whole rows; the values row after row.
    virtual int copyIn(const QString &sql, int columnCount, const QVariantList &values)
    {
        Q_UNUSED(columnCount);
        Q_UNUSED(values);
        throw DbError(QStringLiteral("This database has no COPY: %1").arg(sql), DbError::InvalidOperation);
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
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

namespace {

// ---------------------------------------------------------------- SQLite ---

ColumnType typeFromDecl(const char *decl)
{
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

class SqliteBackend final : public Connection::Backend
{
public:
    SqliteBackend(const QString &path, Connection::OpenMode mode)
    {
        const QByteArray file = path.toUtf8();
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        if (mode == Connection::OpenMode::Create)
            flags |= SQLITE_OPEN_CREATE;
        else if (!QFileInfo(path).isFile())
            throw DbError(QStringLiteral("The database file %1 does not exist.").arg(path),
                          DbError::NotFound);
        const int rc = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString text =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(QStringLiteral("The database %1 cannot be opened: %2").arg(path, text),
                          DbError::NotFound);
        }
        sqlite3_extended_result_codes(m_db, 1);
        // Several connections of this process (and other processes) share the
        // file: WAL lets readers and a writer work at once, and the busy
        // timeout makes a writer wait for another instead of failing.
        sqlite3_busy_timeout(m_db, 15000);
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
            const qlonglong all = tables.rows.front().at(0).toLongLong();
            const bool ours = tables.rows.front().at(1).toLongLong() > 0;
            if (ours || (all == 0 && mode == Connection::OpenMode::Create))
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
        Statement st(this, sql, params);
        while (st.step()) {
        }
        return sqlite3_changes(m_db);
    }

    QVariant insertReturningKey(const QString &sql, const QVariantList &params, const QString &) override
    {
        exec(sql, params);
        return QVariant(static_cast<qlonglong>(sqlite3_last_insert_rowid(m_db)));
    }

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
                    const void *bytes = tag == RawText
                                            ? static_cast<const void *>(sqlite3_column_text(st.stmt, i))
                                            : sqlite3_column_blob(st.stmt, i);
                    const quint32 len = quint32(sqlite3_column_bytes(st.stmt, i));
                    put(&len, 4);
                    put(bytes, len);
                }
            }
            result.rawRows.emplace_back(raw.data(), qsizetype(raw.size()));
        }
        // An expression has no declared type: take the kind of its first value.
        for (int i = 0; i < n; ++i) {
            if (!declared[i] && firstTag[i] != RawNull)
                result.columns[i].type = firstTag[i] == RawInteger ? ColumnType::Integer
                                         : firstTag[i] == RawFloat ? ColumnType::Number
                                                                   : ColumnType::Text;
        }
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
        const QueryResult r =
            query(QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"), {table.toLower()}, false);
        for (const QVariantList &row : r.rows)
            names << row.at(0).toString().toLower();
        return names;
    }

    void close() override
    {
        for (const Kept &kept : std::as_const(m_cache))
            sqlite3_finalize(kept.stmt);
        m_cache.clear();
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }

    bool isOpen() const override { return m_db != nullptr; }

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
        ~Statement()
        {
            if (!stmt)
                return;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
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
            sqlite3_reset(stmt);
            throw DbError(text, (code & 0xff) == SQLITE_CONSTRAINT ? DbError::Constraint : DbError::General);
        }
        void bind(int index, const QVariant &v)
        {
            int rc = SQLITE_OK;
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
        Columns columns;
    };

    [[noreturn]] void fail(const QString &sql)
    {
        const int code = sqlite3_extended_errcode(m_db);
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        throw DbError(text + QStringLiteral(" (in: ") + sql.simplified() + QLatin1Char(')'),
                      (code & 0xff) == SQLITE_CONSTRAINT ? DbError::Constraint : DbError::General);
    }

    sqlite3 *m_db = nullptr;
    QHash<QString, Kept> m_cache;
};

// ------------------------------------------------------------ PostgreSQL ---

// The server's built-in type numbers (pg_type).
enum : Oid {
    OidBool = 16,
    OidBytea = 17,
    OidInt8 = 20,
    OidInt2 = 21,
    OidInt4 = 23,
    OidOid = 26,
    OidFloat4 = 700,
    OidFloat8 = 701,
    OidDate = 1082,
    OidTime = 1083,
    OidTimestamp = 1114,
    OidTimestamptz = 1184,
    OidTimetz = 1266,
    OidNumeric = 1700,
};

ColumnType pgColumnType(Oid oid)
{
    switch (oid) {
    case OidNumeric:
        return ColumnType::Amount;
    case OidFloat4:
    case OidFloat8:
        return ColumnType::Number;
    case OidDate:
        return ColumnType::Date;
    case OidTimestamp:
    case OidTimestamptz:
        return ColumnType::DateTime;
    case OidTime:
    case OidTimetz:
        return ColumnType::Time;
    case OidBool:
        return ColumnType::Bool;
    case OidInt2:
    case OidInt4:
    case OidInt8:
    case OidOid:
        return ColumnType::Integer;
    default:
        return ColumnType::Text;
    }
}

// The statement with its `?` marks numbered for the server ($1, $2, ...);
// marks inside quotes and comments stay as they are.
QByteArray numberedMarks(const QString &sql, int *count)
{
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int n = 0;
    char quote = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '-' && i + 1 < in.size() && in.at(i + 1) == '-') {
            qsizetype end = in.indexOf('\n', i);
            if (end < 0)
                end = in.size();
            out += in.mid(i, end - i);
            i = end - 1;
        } else if (c == '?') {
            out += '$';
            out += QByteArray::number(++n);
        } else {
            out += c;
        }
    }
    *count = n;
    return out;
}

// One line of server text: the blanks and line ends of a libpq message folded.
QString oneLine(const char *text)
{
    return QString::fromUtf8(text).simplified();
}

// The values of a statement as the server takes them: each with its type,
// as text (bytea as bytes), never spliced into the statement.
struct BoundValues
{
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;

    explicit BoundValues(const QVariantList &params)
    {
        const size_t n = size_t(params.size());
        texts.resize(n);
        values.resize(n, nullptr);
        lengths.resize(n, 0);
        formats.resize(n, 0);
        types.resize(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const QVariant &v = params.at(qsizetype(i));
            if (!v.isValid() || v.isNull())
                continue; // a null of the type the statement gives it
            QByteArray &t = texts[i];
            if (Money::isMoney(v)) {
                t = v.value<Money>().toDecimalString().toLatin1();
                types[i] = OidNumeric;
                values[i] = t.constData();
                lengths[i] = int(t.size());
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool:
                t = v.toBool() ? "t" : "f";
                types[i] = OidBool;
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong: {
                // As a literal would be: int4 when it fits, else int8.
                const qlonglong x = v.toLongLong();
                t = QByteArray::number(x);
                types[i] = (x >= INT32_MIN && x <= INT32_MAX) ? OidInt4 : OidInt8;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double x = v.toDouble();
                if (std::isfinite(x)) {
                    t = QByteArray::number(x, 'g', QLocale::FloatingPointShortest);
                    types[i] = OidNumeric;
                } else {
                    t = std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity");
                    types[i] = OidFloat8;
                }
                break;
            }
            case QMetaType::QDate:
                t = v.toDate().toString(Qt::ISODate).toLatin1();
                types[i] = OidDate;
                break;
            case QMetaType::QTime:
                t = v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
                types[i] = OidTime;
                break;
            case QMetaType::QByteArray:
                t = v.toByteArray();
                types[i] = OidBytea;
                formats[i] = 1;
                break;
            default:
                // Texts (and date/times, which come as their wall-clock text)
                // take the type of the place they are used in.
                t = v.toString().toUtf8();
                break;
            }
            values[i] = t.constData();
            lengths[i] = int(t.size());
        }
    }
};

// One field of a COPY row in the server's text format.
void appendCopyField(QByteArray &out, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        out += "\\N";
        return;
    }
    if (Money::isMoney(v)) {
        out += v.value<Money>().toDecimalString().toLatin1();
        return;
    }
    QByteArray text;
    switch (v.typeId()) {
    case QMetaType::Bool:
        out += v.toBool() ? 't' : 'f';
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = v.toDouble();
        out += std::isfinite(x) ? QByteArray::number(x, 'g', QLocale::FloatingPointShortest)
                                : QByteArray(std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity"));
        return;
    }
    case QMetaType::QDate:
        out += v.toDate().toString(Qt::ISODate).toLatin1();
        return;
    case QMetaType::QTime:
        out += v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
        return;
    case QMetaType::QDateTime:
        out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        return;
    case QMetaType::QByteArray:
        // bytea's hex form; its backslash is doubled like any other.
        out += "\\\\x";
        out += v.toByteArray().toHex();
        return;
    default:
        text = v.toString().toUtf8();
        break;
    }
    for (const char c : std::as_const(text)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
            break;
        }
    }
}

void logNotice(void *, const char *message)
{
    qInfo("PostgreSQL: %s", qPrintable(oneLine(message)));
}

struct PgResultFree
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// How a column's values are kept in a raw row.
enum class PgKind { Text, Integer, Bool, Float, Numeric, Bytes };

PgKind pgKind(Oid oid)
{
    switch (oid) {
    case OidInt2:
    case OidInt4:
    case OidInt8:
    case OidOid:
        return PgKind::Integer;
    case OidBool:
        return PgKind::Bool;
    case OidFloat4:
    case OidFloat8:
        return PgKind::Float;
    case OidNumeric:
        return PgKind::Numeric;
    case OidBytea:
        return PgKind::Bytes;
    default:
        return PgKind::Text;
    }
}

class PgBackend final : public Connection::Backend
{
public:
    explicit PgBackend(const ConnectionString &cs) : m_cs(cs)
    {
        m_timeoutSeconds = wholeSeconds(QStringLiteral("Statement Timeout"), kDefaultStatementTimeout);
        m_keepaliveSeconds = wholeSeconds(QStringLiteral("Keepalive"), kDefaultKeepalive);
        if (m_keepaliveSeconds == 0)
            throw DbError(QStringLiteral("Keepalive must be at least one second."),
                          DbError::BadConnectionString);
        connect();
    }

    ~PgBackend() override { close(); }

    int exec(const QString &sql, const QVariantList &params) override
    {
        dropPrefetched();
        const PgResult r = run(sql, params, nullptr);
        return std::atoi(PQcmdTuples(r.get()));
    }

    QVariant insertReturningKey(const QString &sql, const QVariantList &params, const QString &key) override
    {
        dropPrefetched();
        const QueryResult r = query(sql + QStringLiteral(" RETURNING ") + key, params, false);
        if (r.rows.empty())
            throw DbError(QStringLiteral("The new row's key was not returned."), DbError::General);
        return QVariant(r.rows.front().at(0).toLongLong());
    }

    QueryResult query(const QString &sql, const QVariantList &params, bool lazy) override
    {
        if (!m_pending.empty())
            sendPending(sql);
        if (!m_fetched.empty()) {
            const BoundValues bound(params);
            const QByteArray signature = signatureOf(statementKey(sql, bound), bound);
            const auto found =
                std::find_if(m_fetched.begin(), m_fetched.end(),
                             [&signature](const Fetched &f) { return f.signature == signature; });
            if (found != m_fetched.end()) {
                const PgResult r = std::move(found->result);
                const auto statement = m_statements.find(found->key);
                m_fetched.erase(found);
                return toResult(r.get(), statement == m_statements.end() ? nullptr : &statement.value(),
                                lazy);
            }
        }
        Prepared *statement = nullptr;
        const PgResult r = run(sql, params, &statement);
        return toResult(r.get(), statement, lazy);
    }

    int execAfter(const QStringList &before, const QString &sql, const QVariantList &params) override
    {
        dropPrefetched();
        ensureConnected();
        const BoundValues bound(params);
        const QString key = statementKey(sql, bound);
        Prepared statement;
        QByteArray text; // set when the statement is prepared in this round trip
        if (const auto kept = m_statements.constFind(key); kept != m_statements.cend()) {
            statement = kept.value();
        } else {
            text = serverText(sql, bound);
            statement.name = newStatementName();
        }
        if (!PQenterPipelineMode(m_conn))
            sendFailed(sql);
        // The texts of the commands sent, in order, for their messages.
        QStringList sent;
        QStringList plains = before;
        if (m_deallocatePending) {
            plains.prepend(QStringLiteral("DEALLOCATE ALL"));
            m_deallocatePending = false;
        }
        for (const QString &plain : std::as_const(plains)) {
            if (!PQsendQueryParams(m_conn, plain.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr,
                                   0))
                lost(plain);
            sent << plain;
        }
        int prepareCommand = -1;
        if (!text.isEmpty()) {
            if (!PQsendPrepare(m_conn, statement.name.constData(), text.constData(), int(bound.types.size()),
                               bound.types.data()))
                lost(sql);
            prepareCommand = int(sent.size());
            sent << sql;
        }
        if (!PQsendQueryPrepared(m_conn, statement.name.constData(), int(bound.values.size()),
                                 bound.values.data(), bound.lengths.data(), bound.formats.data(), 0))
            lost(sql);
        const int executeCommand = int(sent.size());
        sent << sql;
        std::vector<PgResult> results = finishPipeline(int(sent.size()), sql);
        if (prepareCommand >= 0 && results[size_t(prepareCommand)] &&
            PQresultStatus(results[size_t(prepareCommand)].get()) == PGRES_COMMAND_OK)
            m_statements.insert(key, statement);
        // The first failure is the one to tell; the commands after it were
        // not run.
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const PGresult *r = results[size_t(i)].get();
            if (!r)
                throw DbError(oneLine(PQerrorMessage(m_conn)) + QStringLiteral(" (in: ") +
                                  sent.at(i).simplified() + QLatin1Char(')'),
                              DbError::General);
            const ExecStatusType status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                throw statementError(r, sent.at(i));
        }
        return std::atoi(PQcmdTuples(results[size_t(executeCommand)].get()));
    }

    void prefetch(const QString &sql, const QVariantList &params) override
    {
        if (preparable(sql))
            m_pending.push_back({sql, params});
    }

    QStringList columnsOf(const QString &table) override
    {
        QStringList names;
        const QueryResult r = query(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                   "WHERE table_schema = current_schema() AND table_name = ? "
                                                   "ORDER BY ordinal_position"),
                                    {table.toLower()}, false);
        for (const QVariantList &row : r.rows)
            names << row.at(0).toString();
        return names;
    }

    int copyIn(const QString &sql, int columnCount, const QVariantList &values) override
    {
        dropPrefetched();
        ensureConnected();
        if (columnCount <= 0 || values.size() % columnCount != 0)
            throw DbError(QStringLiteral("The values do not fill whole rows of %1 columns.").arg(columnCount),
                          DbError::InvalidOperation);
        if (!PQsendQuery(m_conn, sql.toUtf8().constData()))
            sendFailed(sql);
        {
            const PgResult start = awaitResult(sql);
            if (PQresultStatus(start.get()) != PGRES_COPY_IN)
                throw statementError(start.get(), sql);
        }
        QByteArray data;
        data.reserve(values.size() * 12);
        for (qsizetype i = 0; i < values.size(); ++i) {
            appendCopyField(data, values.at(i));
            data += (i + 1) % columnCount == 0 ? '\n' : '\t';
        }
        if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1 ||
            PQputCopyEnd(m_conn, nullptr) != 1)
            sendFailed(sql);
        const PgResult done = awaitResult(sql);
        if (PQresultStatus(done.get()) != PGRES_COMMAND_OK)
            throw statementError(done.get(), sql);
        return std::atoi(PQcmdTuples(done.get()));
    }

    void forgetStatements() override
    {
        dropPrefetched();
        if (!m_conn || m_statements.empty())
            return;
        // The server lets them go with the next statement prepared: new ones
        // take new names, so the old ones are never run again.
        m_statements.clear();
        m_deallocatePending = true;
    }

    // Lets the server drop the statements forgotten, before one is prepared.
    void deallocateForgotten()
    {
        if (!m_deallocatePending || !m_conn)
            return;
        m_deallocatePending = false;
        const QString sql = QStringLiteral("DEALLOCATE ALL");
        if (!PQsendQuery(m_conn, "DEALLOCATE ALL"))
            sendFailed(sql);
        const PgResult r = awaitResult(sql);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            throw statementError(r.get(), sql);
    }

    bool isLost() const override { return !m_conn && !m_closed; }

    void close() override
    {
        m_closed = true;
        dropPrefetched();
        m_statements.clear();
        m_deallocatePending = false;
        if (m_conn) {
            PQfinish(m_conn);
            m_conn = nullptr;
        }
    }

    bool isOpen() const override { return !m_closed; }

private:
    static constexpr int kDefaultStatementTimeout = 30; // seconds
    static constexpr int kDefaultKeepalive = 10;        // seconds
    // How long past the statement timeout the program waits for the
    // server's own answer before it takes the server for gone.
    static constexpr int kGraceSeconds = 3;
    static constexpr int kMaxStatements = 200;

    // A statement prepared on this connection, with its result's columns.
    struct Prepared
    {
        QByteArray name;
        QVector<ResultColumn> columns;
        std::vector<PgKind> kinds;
    };

    int wholeSeconds(const QString &key, int fallback) const
    {
        if (!m_cs.has(key))
            return fallback;
        bool ok = false;
        const int v = m_cs.value(key).trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 86400)
            throw DbError(QStringLiteral("%1 must be a whole number of seconds (0 to 86400).").arg(key),
                          DbError::BadConnectionString);
        return v;
    }

    void connect()
    {
        // Every value goes to libpq under its own keyword: none can carry another option.
        std::vector<QByteArray> keys;
        std::vector<QByteArray> values;
        auto add = [&](const char *key, const QString &value) {
            keys.emplace_back(key);
            values.push_back(value.toUtf8());
        };
        add("host", m_cs.host());
        add("port", QString::number(m_cs.port()));
        if (!m_cs.database().isEmpty())
            add("dbname", m_cs.database());
        if (!m_cs.user().isEmpty())
            add("user", m_cs.user());
        if (m_cs.has(QStringLiteral("sslmode")))
            add("sslmode", m_cs.value(QStringLiteral("sslmode")));
        add("connect_timeout", QStringLiteral("10"));
        add("application_name", QStringLiteral("Torvale"));
        add("client_encoding", QStringLiteral("UTF8"));
        // A server or network that has gone away is noticed by the operating
        // system within a few keepalive intervals, even while nothing is sent.
        add("keepalives", QStringLiteral("1"));
        add("keepalives_idle", QString::number(m_keepaliveSeconds));
        add("keepalives_interval", QString::number(std::max(1, m_keepaliveSeconds / 2)));
        add("keepalives_count", QStringLiteral("3"));
        add("tcp_user_timeout",
            QString::number((m_keepaliveSeconds + 3 * std::max(1, m_keepaliveSeconds / 2)) * 1000));
        add("options",
            QStringLiteral("-c datestyle=ISO,YMD -c client_min_messages=warning -c statement_timeout=%1")
                .arg(qint64(m_timeoutSeconds) * 1000));
        std::vector<const char *> k;
        std::vector<const char *> v;
        for (size_t i = 0; i < keys.size(); ++i) {
            k.push_back(keys[i].constData());
            v.push_back(values[i].constData());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
        if (!conn)
            throw DbError(QStringLiteral("The PostgreSQL client library is out of memory."),
                          DbError::NotFound);
        if (PQstatus(conn) != CONNECTION_OK) {
            const QString text = oneLine(PQerrorMessage(conn));
            PQfinish(conn);
            throw DbError(QStringLiteral("The database %1 on %2 cannot be opened: %3")
                              .arg(m_cs.database(), m_cs.host(), text),
                          DbError::NotFound);
        }
        PQsetNoticeProcessor(conn, logNotice, nullptr);
        m_conn = conn;
        m_closed = false;
        m_statements.clear();
        // A connection may be pointed at a schema of its own ("Search Path=name;").
        const QString schema = m_cs.value(QStringLiteral("search path"));
        if (!schema.isEmpty()) {
            PgResult r(PQexec(
                m_conn, (QStringLiteral("SET search_path TO ") + quoteName(schema)).toUtf8().constData()));
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
                const QString text = oneLine(PQerrorMessage(m_conn));
                PQfinish(m_conn);
                m_conn = nullptr;
                m_closed = true;
                throw DbError(QStringLiteral("The schema %1 cannot be used: %2").arg(schema, text),
                              DbError::NotFound);
            }
        }
    }

    // A lost connection is made again by the next command; the command
    // that found it lost is never repeated.
    void ensureConnected()
    {
        if (m_closed)
            throw DbError(QStringLiteral("The connection is closed."), DbError::InvalidOperation);
        if (m_conn)
            return;
        try {
            connect();
        } catch (const DbError &e) {
            m_closed = false;
            throw DbError(QStringLiteral("The connection to the database server cannot be made again: %1")
                              .arg(e.description()),
                          DbError::ConnectionLost);
        }
        qInfo("PostgreSQL: connected again to %s on %s", qPrintable(m_cs.database()),
              qPrintable(m_cs.host()));
    }

    [[noreturn]] void lose(const QString &reason)
    {
        PQfinish(m_conn);
        m_conn = nullptr;
        m_statements.clear();
        m_deallocatePending = false;
        dropPrefetched();
        qWarning("PostgreSQL: %s", qPrintable(reason));
        throw DbError(reason, DbError::ConnectionLost);
    }

    [[noreturn]] void lost(const QString &sql, const QString &serverText = QString())
    {
        QString text = serverText.isEmpty() ? oneLine(PQerrorMessage(m_conn)) : serverText;
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        lose(QStringLiteral(
                 "The connection to the database server was lost: %1. The next command connects again; "
                 "check whether the last change was saved. (in: %2)")
                 .arg(text, sql.simplified()));
    }

    [[noreturn]] void sendFailed(const QString &sql)
    {
        if (PQstatus(m_conn) == CONNECTION_BAD)
            lost(sql);
        throw DbError(oneLine(PQerrorMessage(m_conn)) + QStringLiteral(" (in: ") + sql.simplified() +
                          QLatin1Char(')'),
                      DbError::General);
    }

    // Waits until the server's answer can be read, at most until the deadline
    // (milliseconds of the monotonic clock, or -1 for no deadline).
    bool waitReadable(qint64 deadline)
    {
        const int socket = PQsocket(m_conn);
        if (socket < 0)
            return true; // PQconsumeInput reports the fault
        for (;;) {
            int wait = -1;
            if (deadline >= 0) {
                const qint64 left = deadline - m_clock.elapsed();
                if (left <= 0)
                    return false;
                wait = int(std::min<qint64>(left, INT_MAX));
            }
            pollfd p{socket, POLLIN, 0};
            const int rc = ::poll(&p, 1, wait);
            if (rc > 0)
                return true;
            if (rc == 0)
                return false;
            if (errno != EINTR)
                return true;
        }
    }

    // The deadline for the server's answer to what is sent now.
    qint64 answerDeadline()
    {
        if (!m_clock.isValid())
            m_clock.start();
        return m_timeoutSeconds > 0 ? m_clock.elapsed() + qint64(m_timeoutSeconds + kGraceSeconds) * 1000
                                    : -1;
    }

    // The next result of what was sent, waiting for it at most until the
    // deadline; null at the end of one command's results.
    PGresult *nextResult(qint64 deadline, const QString &sql)
    {
        while (PQisBusy(m_conn)) {
            if (!waitReadable(deadline))
                lose(
                    QStringLiteral("The database server did not answer within %1 seconds; the connection was "
                                   "closed. The next command connects again; check whether the last change "
                                   "was saved. (in: %2)")
                        .arg(m_timeoutSeconds + kGraceSeconds)
                        .arg(sql.simplified()));
            if (!PQconsumeInput(m_conn))
                lost(sql);
        }
        return PQgetResult(m_conn);
    }

    // Reads the answer to what was sent: the first failure, or else the last
    // result; a COPY waiting for its rows ends the wait at once.
    PgResult awaitResult(const QString &sql)
    {
        const qint64 deadline = answerDeadline();
        PgResult kept;
        while (PGresult *r = nextResult(deadline, sql)) {
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) {
                kept.reset(r);
                return kept;
            }
            const bool failed = status == PGRES_FATAL_ERROR;
            if (!kept || (failed && PQresultStatus(kept.get()) != PGRES_FATAL_ERROR))
                kept.reset(r);
            else
                PQclear(r);
        }
        if (PQstatus(m_conn) == CONNECTION_BAD) {
            const char *primary = kept ? PQresultErrorField(kept.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
            lost(sql, primary ? oneLine(primary) : QString());
        }
        if (!kept)
            throw DbError(oneLine(PQerrorMessage(m_conn)) + QStringLiteral(" (in: ") + sql.simplified() +
                              QLatin1Char(')'),
                          DbError::General);
        return kept;
    }

    // Sends the queries asked for ahead of time, in one round trip, and keeps
    // their rows for the queries that come for them. Only outside a
    // transaction: a query that fails there fails alone, and the normal run
    // of the same query reports it.
    void sendPending(const QString &sql)
    {
        std::vector<Pending> pending;
        pending.swap(m_pending);
        m_fetched.clear();
        ensureConnected();
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE ||
            m_statements.size() + qsizetype(pending.size()) > kMaxStatements || !PQenterPipelineMode(m_conn))
            return;
        struct Sent
        {
            QString key;
            QByteArray signature;
            Prepared statement;
            int prepareCommand = -1; // when it is prepared in this round trip
            int executeCommand = -1;
        };
        std::vector<Sent> sent;
        int commands = 0;
        bool sendFailed = false;
        for (const Pending &q : pending) {
            const BoundValues bound(q.params);
            Sent s;
            s.key = statementKey(q.sql, bound);
            s.signature = signatureOf(s.key, bound);
            const auto kept = m_statements.constFind(s.key);
            if (kept != m_statements.cend()) {
                s.statement = kept.value();
            } else {
                int marks = 0;
                const QByteArray text = numberedMarks(q.sql, &marks);
                if (marks != int(bound.values.size()))
                    continue; // the query itself reports it
                s.statement.name = newStatementName();
                if (!PQsendPrepare(m_conn, s.statement.name.constData(), text.constData(),
                                   int(bound.types.size()), bound.types.data())) {
                    sendFailed = true;
                    break;
                }
                s.prepareCommand = commands++;
            }
            if (!PQsendQueryPrepared(m_conn, s.statement.name.constData(), int(bound.values.size()),
                                     bound.values.data(), bound.lengths.data(), bound.formats.data(), 0)) {
                sendFailed = true;
                break;
            }
            s.executeCommand = commands++;
            sent.push_back(std::move(s));
        }
        std::vector<PgResult> results = finishPipeline(commands, sql);
        if (sendFailed && PQstatus(m_conn) == CONNECTION_BAD)
            lost(sql);
        for (Sent &s : sent) {
            if (s.prepareCommand >= 0) {
                const PgResult &prepared = results[size_t(s.prepareCommand)];
                if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
                    continue;
                m_statements.insert(s.key, s.statement);
            }
            PgResult &rows = results[size_t(s.executeCommand)];
            if (rows && PQresultStatus(rows.get()) == PGRES_TUPLES_OK)
                m_fetched.push_back({s.signature, s.key, std::move(rows)});
        }
    }

    // Ends a pipeline of `commands` commands: sends its sync point, keeps
    // the first result of each command (each one's results end with a
    // null; the sync point comes last) and leaves pipeline mode.
    std::vector<PgResult> finishPipeline(int commands, const QString &sql)
    {
        if (!PQpipelineSync(m_conn))
            lost(sql);
        const qint64 deadline = answerDeadline();
        std::vector<PgResult> results(static_cast<size_t>(commands));
        for (PgResult &result : results) {
            while (PGresult *r = nextResult(deadline, sql)) {
                if (!result)
                    result.reset(r);
                else
                    PQclear(r);
            }
        }
        const PgResult syncPoint{nextResult(deadline, sql)};
        if (!PQexitPipelineMode(m_conn))
            lost(sql);
        return results;
    }

    void dropPrefetched() override
    {
        m_pending.clear();
        m_fetched.clear();
    }

    // A kept statement is found by its text and its values' types.
    static QString statementKey(const QString &sql, const BoundValues &bound)
    {
        QString key = sql;
        key += QChar(0);
        for (const Oid t : bound.types)
            key += QString::number(t) + QLatin1Char(',');
        return key;
    }

    // A query's text, its values' types and its values.
    static QByteArray signatureOf(const QString &key, const BoundValues &bound)
    {
        QByteArray out = key.toUtf8();
        for (size_t i = 0; i < bound.values.size(); ++i) {
            out += '\0';
            if (bound.values[i])
                out += QByteArray::number(bound.lengths[i]) + ':' + bound.texts[i];
            else
                out += 'N';
        }
        return out;
    }

    // The server's own words, without the detail lines that can quote values.
    DbError statementError(const PGresult *r, const QString &sql) const
    {
        const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        QString text = primary ? oneLine(primary) : oneLine(PQresultErrorMessage(r));
        // A value the server could not take as its type is quoted at the end
        // of the message ("invalid input syntax for type integer: "…""): left out.
        if (state && std::strncmp(state, "22", 2) == 0) {
            const qsizetype quoted = text.indexOf(QLatin1String(": \""));
            if (quoted >= 0)
                text.truncate(quoted);
        }
        const bool constraint = state && std::strncmp(state, "23", 2) == 0;
        return DbError(text + QStringLiteral(" (in: ") + sql.simplified() + QLatin1Char(')'),
                       constraint ? DbError::Constraint : DbError::General);
    }

    static bool preparable(const QString &sql)
    {
        static const char *const heads[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"};
        QStringView s = QStringView(sql).trimmed();
        for (const char *h : heads) {
            const QLatin1String head(h);
            if (s.size() >= head.size() && s.left(head.size()).compare(head, Qt::CaseInsensitive) == 0 &&
                (s.size() == head.size() || !s.at(head.size()).isLetterOrNumber()))
                return true;
        }
        return false;
    }

    // Runs a statement and returns its result. Queries and changes go
    // through statements prepared once per text and connection; other
    // statements without values are sent as they are.
    PgResult run(const QString &sql, const QVariantList &params, Prepared **used)
    {
        ensureConnected();
        if (params.isEmpty() && !preparable(sql)) {
            if (!PQsendQuery(m_conn, sql.toUtf8().constData()))
                sendFailed(sql);
            PgResult r = awaitResult(sql);
            const ExecStatusType status = PQresultStatus(r.get());
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                throw statementError(r.get(), sql);
            return r;
        }
        const BoundValues bound(params);
        const QString key = statementKey(sql, bound);
        for (int attempt = 0;; ++attempt) {
            Prepared &p = prepared(key, sql, bound);
            const bool idle = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
            if (!PQsendQueryPrepared(m_conn, p.name.constData(), int(bound.values.size()),
                                     bound.values.data(), bound.lengths.data(), bound.formats.data(), 0))
                sendFailed(sql);
            PgResult r = awaitResult(sql);
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                if (used)
                    *used = &p;
                return r;
            }
            // The table under a kept statement changed its columns (or the
            // statement was dropped on the server): prepared again, it runs
            // once more. Nothing was done by the failed run, and outside a
            // transaction nothing was undone by it either.
            const char *state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            const bool stale =
                state && (std::strcmp(state, "0A000") == 0 || std::strcmp(state, "26000") == 0);
            if (stale && idle && attempt == 0) {
                const QByteArray name = p.name;
                m_statements.remove(key);
                PgResult(PQexec(m_conn, ("DEALLOCATE " + name).constData()));
                continue;
            }
            throw statementError(r.get(), sql);
        }
    }

    // The statement as the server takes it ($1, $2, ... for its marks);
    // throws when the marks and the values do not match.
    static QByteArray serverText(const QString &sql, const BoundValues &bound)
    {
        int marks = 0;
        QByteArray text = numberedMarks(sql, &marks);
        if (marks != int(bound.values.size()))
            throw DbError(QStringLiteral("The statement needs %1 values, %2 were given: %3")
                              .arg(marks)
                              .arg(bound.values.size())
                              .arg(sql),
                          DbError::InvalidOperation);
        return text;
    }

    // A name for a statement to prepare, with room kept for it.
    QByteArray newStatementName()
    {
        if (m_statements.size() >= kMaxStatements)
            forgetStatements();
        return "torvale_" + QByteArray::number(++m_serial);
    }

    Prepared &prepared(const QString &key, const QString &sql, const BoundValues &bound)
    {
        auto it = m_statements.find(key);
        if (it != m_statements.end())
            return it.value();
        const QByteArray text = serverText(sql, bound);
        Prepared p;
        p.name = newStatementName();
        deallocateForgotten();
        if (!PQsendPrepare(m_conn, p.name.constData(), text.constData(), int(bound.types.size()),
                           bound.types.data()))
            sendFailed(sql);
        const PgResult r = awaitResult(sql);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            throw statementError(r.get(), sql);
        return m_statements.insert(key, p).value();
    }

    QueryResult toResult(const PGresult *r, Prepared *statement, bool lazy)
    {
        QueryResult result;
        const int n = PQnfields(r);
        if (statement && statement->columns.size() == n) {
            result.columns = statement->columns;
        } else {
            result.columns.resize(n);
            std::vector<PgKind> kinds(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                result.columns[i].name = QString::fromUtf8(PQfname(r, i));
                result.columns[i].type = pgColumnType(PQftype(r, i));
                kinds[size_t(i)] = pgKind(PQftype(r, i));
            }
            if (statement) {
                statement->columns = result.columns;
                statement->kinds = kinds;
            }
            m_kinds = std::move(kinds);
        }
        const std::vector<PgKind> &kinds = statement ? statement->kinds : m_kinds;
        const int rows = PQntuples(r);
        result.rawRows.reserve(size_t(rows));
        for (int row = 0; row < rows; ++row) {
            // The row's size first, then its bytes written in place: one
            // allocation a row.
            int size = 0;
            for (int i = 0; i < n; ++i) {
                if (PQgetisnull(r, row, i))
                    size += 1;
                else if (kinds[size_t(i)] == PgKind::Text || kinds[size_t(i)] == PgKind::Bytes)
                    size += 5 + PQgetlength(r, row, i); // unescaped bytea is shorter
                else if (kinds[size_t(i)] == PgKind::Numeric)
                    size += std::max(9, 5 + PQgetlength(r, row, i)); // a number, or its text
                else
                    size += 9;
            }
            QByteArray raw(size, Qt::Uninitialized);
            char *out = raw.data();
            auto putTag = [&out](RawTag tag) { *out++ = char(tag); };
            auto put8 = [&out](const void *v) {
                std::memcpy(out, v, 8);
                out += 8;
            };
            auto putBytes = [&out](RawTag tag, const char *bytes, quint32 len) {
                *out++ = char(tag);
                std::memcpy(out, &len, 4);
                std::memcpy(out + 4, bytes, len);
                out += 4 + len;
            };
            for (int i = 0; i < n; ++i) {
                if (PQgetisnull(r, row, i)) {
                    putTag(RawNull);
                    continue;
                }
                const char *text = PQgetvalue(r, row, i);
                const int len = PQgetlength(r, row, i);
                switch (kinds[size_t(i)]) {
                case PgKind::Integer: {
                    qint64 v = 0;
                    std::from_chars(text, text + len, v);
                    putTag(RawInteger);
                    put8(&v);
                    break;
                }
                case PgKind::Bool: {
                    const qint64 v = text[0] == 't' ? 1 : 0;
                    putTag(RawInteger);
                    put8(&v);
                    break;
                }
                case PgKind::Float: {
                    double v = 0;
                    const std::from_chars_result c = std::from_chars(text, text + len, v);
                    if (c.ec != std::errc())
                        v = QByteArray::fromRawData(text, len).toDouble(); // NaN, Infinity
                    putTag(RawFloat);
                    put8(&v);
                    break;
                }
                case PgKind::Numeric:
                    // Kept as the server's exact text; an amount column reads it as Money.
                    putBytes(RawText, text, quint32(len));
                    break;
                case PgKind::Bytes: {
                    size_t bytesSize = 0;
                    unsigned char *bytes =
                        PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &bytesSize);
                    putBytes(RawBlob, reinterpret_cast<const char *>(bytes), quint32(bytesSize));
                    PQfreemem(bytes);
                    break;
                }
                case PgKind::Text:
                    putBytes(RawText, text, quint32(len));
                    break;
                }
            }
            raw.truncate(out - raw.constData());
            result.rawRows.push_back(std::move(raw));
        }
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

    ConnectionString m_cs;
    PGconn *m_conn = nullptr;
    bool m_closed = false;
    int m_timeoutSeconds = kDefaultStatementTimeout;
    int m_keepaliveSeconds = kDefaultKeepalive;
    QElapsedTimer m_clock;
    QHash<QString, Prepared> m_statements; // statement text and value types -> prepared statement
    // Queries asked for ahead of time, and their rows once read.
    struct Pending
    {
        QString sql;
        QVariantList params;
    };
    struct Fetched
    {
        QByteArray signature;
        QString key;
        PgResult result;
    };
    std::vector<Pending> m_pending;
    std::vector<Fetched> m_fetched;
    bool m_deallocatePending = false; // statements forgotten here are still on the server
    std::vector<PgKind> m_kinds;      // of the last result of a statement not kept
    quint64 m_serial = 0;
};
} // namespace

// ------------------------------------------------------------ Connection ---

std::shared_ptr<Connection> Connection::open(const QString &connectionString, OpenMode mode)
{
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
    if (m_depth > 0 && m_backend && m_backend->isLost())
        throw DbError(QStringLiteral("The connection to the database server was lost during a transaction; "
                                     "its changes were not saved."),
                      DbError::ConnectionLost);
}

void Connection::forgetTablesFor(const QString &sql)
{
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

void Connection::prefetch(const QString &sql, const QVariantList &params)
{
    if (m_depth == 0)
        m_backend->prefetch(sql, bindables(params));
}

void Connection::dropPrefetched()
{
    m_backend->dropPrefetched();
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const QueryResult r = query(sql, params);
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
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                            .arg(m_dialect.ident(table), names.join(QStringLiteral(", ")));
    return m_backend->copyIn(sql, int(columns.size()), bindables(values));
}

void Connection::keepPlan(const QString &key, std::shared_ptr<const void> plan)
{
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
    if (m_depth == 0)
        exec(QStringLiteral("BEGIN"));
    else
        exec(QStringLiteral("SAVEPOINT torvale_sp%1").arg(m_depth));
    ++m_depth;
}

void Connection::beginWrite(const QStringList &tables)
{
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
