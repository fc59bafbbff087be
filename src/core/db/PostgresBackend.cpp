/*
 * Runs the program's SQL on a PostgreSQL server through libpq. Statements written with '?' marks
 * are renumbered to $n, and their parameters are turned into text with server type numbers by
 * BoundValues. Each statement is prepared once under a generated name and kept in m_statements by
 * its text and parameter types, then run. Answers are awaited against a poll-based deadline and
 * turned into tagged raw rows, which a QueryResult decodes at once or later. A broken connection
 * drops the kept statements and prefetched answers and throws ConnectionLost; the next call then
 * connects again through ensureConnected, unless close() was called.
 */
#include "core/db/PostgresBackend.h"

#include "core/db/DbError.h"
#include "core/db/SqlValue.h"
#include "core/values/Money.h"

#include <QDate>
#include <QLocale>
#include <QTime>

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

namespace torvale::Pg {

namespace {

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

// Maps a result column's type number to the program's ColumnType. Any type not listed, text and
// bytea among them, is reported as Text. For example, numeric becomes Amount, so money columns
// read as amounts.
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

// Notice processor that connect() installs on each connection. It logs each server notice on one
// line through qInfo. The session's client_min_messages=warning keeps lesser notices from being
// sent at all.
void logNotice(void *, const char *message)
{
    qInfo("PostgreSQL: %s", qPrintable(oneLine(message)));
}

// How a column of this type is kept in a raw row.
PgKind pgKind(Oid oid)
{
    // Unlike pgColumnType, this gives bytea a kind of its own, which is unescaped into a blob, and
    // keeps numeric as text so it stays exact. Date and time types fall to Text and keep the
    // server's text.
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

} // namespace

// Turns each '?' that stands outside quotes and '--' comments into PostgreSQL's numbered marks $1,
// $2 and so on, and stores how many there were in *count. For example, "WHERE b = ? AND c = '?'"
// becomes "WHERE b = $1 AND c = '?'" with a count of 1.
QByteArray numberedMarks(const QString &sql, int *count)
{
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int n = 0;
    // quote holds the opening quote character while inside a quoted text or name, and 0 outside. A
    // doubled quote inside closes the quote and at once reopens it, so '' and "" still come out
    // right.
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
            // A '--' comment runs to the end of its line and is copied whole, so a '?' inside it
            // is not numbered. i is left just before the newline, which the next turn of the loop
            // copies. With no newline, the loop ends.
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

// Collapses libpq's multi-line messages into a single line, with each run of whitespace made one
// blank, for log lines and error texts.
QString oneLine(const char *text)
{
    return QString::fromUtf8(text).simplified();
}

// Builds the parallel arrays that PQsendPrepare and PQsendQueryPrepared take. For each parameter
// it holds the text, a pointer to it, its byte length, its format (0 for text, 1 for binary) and a
// type number. A type of 0 lets the server infer the type from where the mark stands. A null
// QVariant leaves values[i] null, which libpq sends as SQL NULL.
BoundValues::BoundValues(const QVariantList &params)
{
    const size_t n = size_t(params.size());
    // texts gets its full size before any pointer is taken and is never resized afterwards, so the
    // pointers in values keep pointing into it.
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
        // Money goes as its decimal text typed numeric, so cents never pass through a binary
        // double.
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
            // For example, 5 is sent typed int4 and 3000000000 as int8, the way the server types
            // an integer literal.
            types[i] = (x >= INT32_MIN && x <= INT32_MAX) ? OidInt4 : OidInt8;
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double x = v.toDouble();
            // A finite double goes as numeric, using the shortest text that reads back the same,
            // so 0.1 is sent as "0.1". A non-finite value goes as float8, spelled with the words
            // the server reads for it.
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
            // Only hours, minutes and seconds are sent; the milliseconds of the QTime are not.
            t = v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
            types[i] = OidTime;
            break;
        // Binary format: the bytes go exactly as they are, typed bytea, with no escaping.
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
        // Set after the switch for every case except Money, which set them itself before its
        // continue.
        values[i] = t.constData();
        lengths[i] = int(t.size());
    }
}

// Reads both timeouts from the connection string and then connects at once, so a bad address or
// password fails construction. A keepalive of 0 is refused because connect() derives the keepalive
// intervals from it. A statement timeout of 0 is allowed: it means no server limit and no deadline
// in answerDeadline.
PgBackend::PgBackend(const ConnectionString &cs, const Credential &credential)
    : m_cs(cs), m_credential(credential)
{
    m_timeoutSeconds = wholeSeconds(QStringLiteral("Statement Timeout"), kDefaultStatementTimeout);
    m_keepaliveSeconds = wholeSeconds(QStringLiteral("Keepalive"), kDefaultKeepalive);
    if (m_keepaliveSeconds == 0)
        throw DbError(QStringLiteral("Keepalive must be at least one second."), DbError::BadConnectionString);
    connect();
}

// Returns the affected row count that the server reports. PQcmdTuples gives an empty text for
// commands without a count, and atoi turns that into 0. Prefetched answers are dropped first, so
// none that was fetched before this statement is handed out after it.
int PgBackend::exec(const QString &sql, const QVariantList &params)
{
    dropPrefetched();
    const PgResult r = run(sql, params, nullptr);
    return std::atoi(PQcmdTuples(r.get()));
}

// Appends " RETURNING key" to the statement and reads the first column of the first row as a
// 64-bit integer. If no row comes back, DbError General is thrown. For example, "INSERT INTO t (a)
// VALUES (?)" with key "id" runs as "INSERT INTO t (a) VALUES (?) RETURNING id".
QVariant PgBackend::insertReturningKey(const QString &sql, const QVariantList &params, const QString &key)
{
    dropPrefetched();
    const QueryResult r = query(sql + QStringLiteral(" RETURNING ") + key, params, false);
    if (r.rows.empty())
        throw DbError(QStringLiteral("The new row's key was not returned."), DbError::General);
    return QVariant(r.rows.front().at(0).toLongLong());
}

// Looks first for a prefetched answer whose signature matches: the same text, parameter types and
// parameter bytes or nulls, as signatureOf encodes them. A hit is taken out of m_fetched, so it
// serves one call only. It is decoded with the columns cached on its prepared statement while that
// statement is still kept.
QueryResult PgBackend::query(const QString &sql, const QVariantList &params, bool lazy)
{
    // Queued statements are sent before this one, so this query comes after them on the
    // connection.
    if (!m_pending.empty())
        sendPending(sql);
    if (!m_fetched.empty()) {
        const BoundValues bound(params);
        const QByteArray signature = signatureOf(statementKey(sql, bound), bound);
        const auto found = std::find_if(m_fetched.begin(), m_fetched.end(),
                                        [&signature](const Fetched &f) { return f.signature == signature; });
        if (found != m_fetched.end()) {
            const PgResult r = std::move(found->result);
            const auto statement = m_statements.find(found->key);
            m_fetched.erase(found);
            return toResult(r.get(), statement == m_statements.end() ? nullptr : &statement.value(), lazy);
        }
    }
    // On a miss the statement runs. run sets statement to the kept prepared statement it used; for
    // a plain command without parameters statement stays null, and toResult then reads the column
    // types from the result itself.
    Prepared *statement = nullptr;
    const PgResult r = run(sql, params, &statement);
    return toResult(r.get(), statement, lazy);
}

// Parses the first column of each row from libpq's text as a 64-bit integer. A NULL, which libpq
// gives as an empty text, or a non-number reads as 0. Unlike query, this does not look among the
// prefetched answers.
std::vector<qint64> PgBackend::queryKeys(const QString &sql, const QVariantList &params)
{
    if (!m_pending.empty())
        sendPending(sql);
    // Read straight from the server's text: no value object per key.
    const PgResult r = run(sql, params, nullptr);
    const int n = PQntuples(r.get());
    std::vector<qint64> keys;
    keys.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        keys.push_back(std::strtoll(PQgetvalue(r.get(), i, 0), nullptr, 10));
    return keys;
}

// Lists the table's columns in their declared order, from the current schema only. The name is
// lower-cased to match the lower-case names tables are created with. An unknown table gives an
// empty list.
QStringList PgBackend::columnsOf(const QString &table)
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

// Has libpq hash the password for the user. With a null algorithm argument, libpq asks the
// connected server which method to use, which is why a live connection is needed first. The UTF-8
// copy of the clear text is zeroed once libpq has used it, and libpq's buffer is freed after it is
// copied into a QString.
QString PgBackend::encryptedPassword(const QString &user, const QString &password)
{
    ensureConnected();
    QByteArray clear = password.toUtf8();
    char *made = PQencryptPasswordConn(m_conn, clear.constData(), user.toUtf8().constData(), nullptr);
    clear.fill('\0');
    if (!made)
        throw DbError(QStringLiteral("The password cannot be prepared for the server: %1")
                          .arg(oneLine(PQerrorMessage(m_conn))),
                      DbError::General);
    const QString text = QString::fromUtf8(made);
    PQfreemem(made);
    return text;
}

// Forgets the kept statements without a round trip to the server. m_deallocatePending marks that
// deallocateForgotten must send DEALLOCATE ALL before the next prepare. With no connection, or
// nothing kept, only the prefetched answers are dropped.
void PgBackend::forgetStatements()
{
    dropPrefetched();
    if (!m_conn || m_statements.empty())
        return;
    // The server lets them go with the next statement prepared: new ones
    // take new names, so the old ones are never run again.
    m_statements.clear();
    m_deallocatePending = true;
}

// Sends the pending DEALLOCATE ALL and waits for its answer. prepared() calls this after taking
// the new name but before PQsendPrepare, so the statement about to be prepared is not removed by
// it. The flag is cleared first, so a failure does not lead to a second send later.
void PgBackend::deallocateForgotten()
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

// Ends use of the backend: m_closed makes ensureConnected refuse further work instead of
// reconnecting. Kept statements, prefetched answers and any pending DEALLOCATE go with the
// connection. A second call finds m_conn null and only resets this state.
void PgBackend::close()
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

// Returns a function that asks the server to cancel whatever this connection is running, or an
// empty function when libpq gives no cancel object. The shared_ptr keeps the PGcancel alive as
// long as any copy of the function lives, and frees it with PQfreeCancel. PQcancel's error text
// stays in the local buffer and is not reported.
std::function<void()> PgBackend::canceller()
{
    ensureConnected();
    // The cancel request goes to the server on a connection of its own, so
    // another thread may send it while this one waits for the answer.
    std::shared_ptr<PGcancel> cancel(PQgetCancel(m_conn), [](PGcancel *c) {
        if (c)
            PQfreeCancel(c);
    });
    if (!cancel)
        return {};
    return [cancel] {
        char message[256];
        PQcancel(cancel.get(), message, int(sizeof message));
    };
}

// Reads a connection-string value as whole seconds from 0 to 86400, after trimming blanks. An
// absent key gives fallback. Values such as "ten", "-1" or "90000" throw BadConnectionString.
int PgBackend::wholeSeconds(const QString &key, int fallback) const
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

// Opens a new libpq connection and then applies the optional search path. Only on success does it
// set m_conn, clear m_closed and clear the kept statements, because names prepared on an old
// connection do not exist on a new one.
void PgBackend::connect()
{
    // Every value goes to libpq under its own keyword: none can carry another option.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    auto add = [&](const char *key, const QString &value) {
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    // Several hosts and their ports go as libpq's lists; it tries them in
    // their order and keeps the first that answers as Target Session Attrs asks.
    add("host", m_cs.host());
    add("port", m_cs.ports());
    if (m_cs.has(QStringLiteral("target session attrs")))
        add("target_session_attrs", m_cs.value(QStringLiteral("target session attrs")));
    if (!m_cs.database().isEmpty())
        add("dbname", m_cs.database());
    // A user given at sign-on wins over the connection string's user. With neither, no user
    // keyword is passed and libpq chooses its default.
    const QString user = m_credential.user.isEmpty() ? m_cs.user() : m_credential.user;
    if (!user.isEmpty())
        add("user", user);
    // The password typed at sign-on goes under its own keyword, nowhere else.
    if (!m_credential.password.isEmpty())
        add("password", m_credential.password);
    if (m_cs.has(QStringLiteral("sslmode")))
        add("sslmode", m_cs.value(QStringLiteral("sslmode")));
    add("connect_timeout", QStringLiteral("10"));
    add("application_name", m_cs.applicationName());
    add("client_encoding", QStringLiteral("UTF8"));
    // A server or network that has gone away is noticed by the operating
    // system within a few keepalive intervals, even while nothing is sent.
    add("keepalives", QStringLiteral("1"));
    // Worked example for Keepalive=10: idle 10 s, interval 5 s, 3 probes, and tcp_user_timeout of
    // (10 + 3×5)×1000 = 25000 ms, so data left unacknowledged also fails after about the same
    // time. For Keepalive=1 the interval is max(1, 0) = 1 s and the timeout is 4000 ms.
    add("keepalives_idle", QString::number(m_keepaliveSeconds));
    add("keepalives_interval", QString::number(std::max(1, m_keepaliveSeconds / 2)));
    add("keepalives_count", QStringLiteral("3"));
    add("tcp_user_timeout",
        QString::number((m_keepaliveSeconds + 3 * std::max(1, m_keepaliveSeconds / 2)) * 1000));
    // Session settings sent at start-up. Dates use ISO year-month-day order, so date text comes
    // back in one format. Messages below warning are not sent. The server ends a statement after
    // m_timeoutSeconds×1000 ms, for example 30000 for 30 s, and 0 means no limit.
    add("options",
        QStringLiteral("-c datestyle=ISO,YMD -c client_min_messages=warning -c statement_timeout=%1")
            .arg(qint64(m_timeoutSeconds) * 1000));
    // libpq takes two parallel arrays, each ending in a null pointer. The final argument 0 keeps
    // dbname from being read as a connection string of its own.
    std::vector<const char *> k;
    std::vector<const char *> v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    // The password's copy is overwritten as soon as libpq has taken it.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == "password")
            values[i].fill('\0');
    }
    // PQconnectdbParams returns null only when it cannot allocate the connection object.
    if (!conn)
        throw DbError(QStringLiteral("The PostgreSQL client library is out of memory."), DbError::NotFound);
    // The details are read before PQfinish frees conn, and the failure is then sorted. A server
    // asking for a password that was not given raises PasswordNeeded. A password that was sent and
    // refused raises PasswordRefused. Anything else raises NotFound.
    if (PQstatus(conn) != CONNECTION_OK) {
        // libpq's words name the user and the host, never the password.
        const QString text = oneLine(PQerrorMessage(conn));
        const bool needsPassword = PQconnectionNeedsPassword(conn) != 0;
        const bool usedPassword = PQconnectionUsedPassword(conn) != 0;
        const QString libpqUser = QString::fromUtf8(PQuser(conn));
        PQfinish(conn);
        if (needsPassword)
            throw DbError(QStringLiteral("The database server %1 asks for the password of the user %2.")
                              .arg(m_cs.host(), libpqUser),
                          DbError::PasswordNeeded);
        if (usedPassword && text.contains(QLatin1String("authentication failed"), Qt::CaseInsensitive))
            throw DbError(QStringLiteral("The database server %1 did not accept the password of the user "
                                         "%2: %3")
                              .arg(m_cs.host(), libpqUser, text),
                          DbError::PasswordRefused);
        throw DbError(QStringLiteral("The database %1 on %2 cannot be opened: %3")
                          .arg(m_cs.database(), m_cs.host(), text),
                      DbError::NotFound);
    }
    // Installed only once the connection is known to be good, so notices from here on go to the
    // log.
    PQsetNoticeProcessor(conn, logNotice, nullptr);
    m_conn = conn;
    m_closed = false;
    m_statements.clear();
    // A connection may be pointed at a schema of its own ("Search Path=name;").
    const QString schema = m_cs.value(QStringLiteral("search path"));
    if (!schema.isEmpty()) {
        PgResult r(
            PQexec(m_conn, (QStringLiteral("SET search_path TO ") + quoteName(schema)).toUtf8().constData()));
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

// Reconnects lazily. After a lost connection, where m_conn is null and m_closed is false, the next
// call connects again; after close() it throws InvalidOperation instead. A failed reconnect is
// reported as ConnectionLost with connect's text, and m_closed is reset so that the next call
// tries again.
void PgBackend::ensureConnected()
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
    qInfo("PostgreSQL: connected again to %s on %s", qPrintable(m_cs.database()), qPrintable(m_cs.host()));
}

// Drops the broken connection together with everything tied to it, logs the reason and throws
// ConnectionLost; it never returns. m_closed stays false, so ensureConnected reconnects on the
// next call.
void PgBackend::lose(const QString &reason)
{
    PQfinish(m_conn);
    m_conn = nullptr;
    m_statements.clear();
    m_deallocatePending = false;
    dropPrefetched();
    qWarning("PostgreSQL: %s", qPrintable(reason));
    throw DbError(reason, DbError::ConnectionLost);
}

// Takes the text from the server's message when one was read, else from libpq's. A trailing full
// stop is removed because the text is followed by ". The next command…", so it does not end in two
// stops.
void PgBackend::lost(const QString &sql, const QString &serverText)
{
    QString text = serverText.isEmpty() ? oneLine(PQerrorMessage(m_conn)) : serverText;
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    lose(
        QStringLiteral("The connection to the database server was lost: %1. The next command connects again; "
                       "check whether the last change was saved. (in: %2)")
            .arg(text, sql.simplified()));
}

// A send that fails on a broken connection becomes ConnectionLost through lost, which throws.
// Otherwise libpq's text, followed by the statement, is thrown as General.
void PgBackend::sendFailed(const QString &sql)
{
    if (PQstatus(m_conn) == CONNECTION_BAD)
        lost(sql);
    throw DbError(oneLine(PQerrorMessage(m_conn)) + QStringLiteral(" (in: ") + sql.simplified() +
                      QLatin1Char(')'),
                  DbError::General);
}

// Waits until the socket has data to read or the deadline passes; a deadline of -1 waits with no
// limit. It returns false only on a timeout. An interrupted poll is retried with the time left.
// Other poll errors return true, so that PQconsumeInput meets them and reports them.
bool PgBackend::waitReadable(qint64 deadline)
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

// Gives the deadline for an answer in m_clock milliseconds: the statement timeout plus
// kGraceSeconds, so the server's own timeout normally ends the statement first. For a 30 s timeout
// the deadline is now + (30 + kGraceSeconds)×1000. With no statement timeout it gives -1.
qint64 PgBackend::answerDeadline()
{
    if (!m_clock.isValid())
        m_clock.start();
    return m_timeoutSeconds > 0 ? m_clock.elapsed() + qint64(m_timeoutSeconds + kGraceSeconds) * 1000 : -1;
}

// Fetches the next result without blocking inside libpq: while libpq would block, it waits for
// socket data and feeds that data in. Passing the deadline drops the connection through lose. A
// null return means every result for the command has been read.
PGresult *PgBackend::nextResult(qint64 deadline, const QString &sql)
{
    while (PQisBusy(m_conn)) {
        if (!waitReadable(deadline))
            lose(QStringLiteral("The database server did not answer within %1 seconds; the connection was "
                                "closed. The next command connects again; check whether the last change "
                                "was saved. (in: %2)")
                     .arg(m_timeoutSeconds + kGraceSeconds)
                     .arg(sql.simplified()));
        if (!PQconsumeInput(m_conn))
            lost(sql);
    }
    return PQgetResult(m_conn);
}

// Reads every result that libpq has for the command, up to the null that ends them, and keeps one.
// It keeps the first result, unless a later one is an error and the first was not, so an error is
// never hidden behind an earlier success. A COPY state is returned at once, since no further
// result comes until the copy is done. If no result came at all, General is thrown.
PgResult PgBackend::awaitResult(const QString &sql)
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

// The key under which a prepared statement is kept: the SQL text, a NUL, then each parameter's
// type number followed by a comma. For example, an int parameter and a text parameter give
// "23,0,". The same text with other parameter types is prepared separately, because the types are
// fixed when the statement is prepared.
QString PgBackend::statementKey(const QString &sql, const BoundValues &bound)
{
    QString key = sql;
    key += QChar(0);
    for (const Oid t : bound.types)
        key += QString::number(t) + QLatin1Char(',');
    return key;
}

// The signature that tells prefetched answers apart: the statement key, then for each parameter a
// NUL and either "length:bytes" or N for a null. For example, the value 'ab' adds "2:ab". The
// length prefix keeps a value that contains separators from running into the next one.
QByteArray PgBackend::signatureOf(const QString &key, const BoundValues &bound)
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

// Turns a failed result into a DbError, choosing the kind from the SQLSTATE. 42501 (insufficient
// privilege) gives PermissionDenied. Class 23 (integrity constraint violation) gives Constraint.
// Anything else gives General, with the statement appended.
DbError PgBackend::statementError(const PGresult *r, const QString &sql) const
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
    // The signed-on user's job does not include the statement: one plain
    // message, which the store that knows the work names more closely. A
    // refusal the schema's own triggers raise (the audit trail's) says why
    // in its own words.
    if (state && std::strcmp(state, "42501") == 0)
        return DbError(text.startsWith(QLatin1String("permission denied")) ? permissionDeniedMessage() : text,
                       DbError::PermissionDenied);
    const bool constraint = state && std::strncmp(state, "23", 2) == 0;
    return DbError(text + QStringLiteral(" (in: ") + sql.simplified() + QLatin1Char(')'),
                   constraint ? DbError::Constraint : DbError::General);
}

// Decides whether a statement without parameters is still prepared. Only texts that start with one
// of the listed words qualify, in any case, with the word standing whole. For example, "select*"
// and "WITH x AS" qualify, while "SELECTED" and "SET search_path" do not, and those go as a simple
// query.
bool PgBackend::preparable(const QString &sql)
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

// Commands that are not preparable and have no parameters, such as DDL or SET, go through the
// simple protocol, which also accepts several statements in one text. Everything else is prepared
// once and then run. *used, when given, receives the kept statement on success.
PgResult PgBackend::run(const QString &sql, const QVariantList &params, Prepared **used)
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
        // Read before the send: the retry below is tried only outside a transaction, because after
        // an error inside one the server refuses further statements until a rollback.
        const bool idle = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
        // The final 0 asks for results in text form, which toResult parses.
        if (!PQsendQueryPrepared(m_conn, p.name.constData(), int(bound.values.size()), bound.values.data(),
                                 bound.lengths.data(), bound.formats.data(), 0))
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
        // The server reports a kept plan whose result columns changed as 0A000, and an unknown
        // statement name as 26000. The stale name is removed both here and on the server, and the
        // loop prepares the statement again under a new name. A second failure throws.
        const bool stale = state && (std::strcmp(state, "0A000") == 0 || std::strcmp(state, "26000") == 0);
        if (stale && idle && attempt == 0) {
            const QByteArray name = p.name;
            m_statements.remove(key);
            // The PgResult only frees the DEALLOCATE's result; the retry prepares under a new name
            // either way.
            PgResult(PQexec(m_conn, ("DEALLOCATE " + name).constData()));
            continue;
        }
        throw statementError(r.get(), sql);
    }
}

// Gives the statement with $n marks as the server takes it. The number of marks must equal the
// number of parameters, so a mismatch is caught here with both counts. For example, "a = ? AND b =
// ?" with one value throws "needs 2 values, 1 were given".
QByteArray PgBackend::serverText(const QString &sql, const BoundValues &bound)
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

// Each name is "torvale_" plus a serial that only grows, so no name is used twice, even after
// forgetStatements. Once kMaxStatements are kept, all of them are forgotten first, which bounds
// how many stay prepared on the server.
QByteArray PgBackend::newStatementName()
{
    if (m_statements.size() >= kMaxStatements)
        forgetStatements();
    return "torvale_" + QByteArray::number(++m_serial);
}

// Returns the kept statement for key, or prepares a new one and keeps it. The reference points
// into m_statements, so it is only good until that hash changes. A failed prepare throws and keeps
// nothing.
PgBackend::Prepared &PgBackend::prepared(const QString &key, const QString &sql, const BoundValues &bound)
{
    auto it = m_statements.find(key);
    if (it != m_statements.end())
        return it.value();
    // The marks are counted before a name is taken, so a mismatch uses no name and sends nothing.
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

// Turns a result into a QueryResult of raw rows, where each row is one byte string of tagged
// values, and has decodeRawRows decode them now unless lazy. Column names, types and kinds come
// from the statement's cache when its column count matches; otherwise they are read from the
// result and then cached on the statement. Without a statement, the kinds live in m_kinds.
QueryResult PgBackend::toResult(const PGresult *r, Prepared *statement, bool lazy)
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
        // Per field: 1 byte for a null's tag; a tag, a 4-byte length and the bytes for text; a tag
        // and 8 bytes for integers, booleans and floats. For example, a row of (int 7, text 'abc',
        // null) reserves 9 + 8 + 1 = 18 bytes.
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
        // Writes the tag, then the length as 4 bytes in host byte order, then the bytes
        // themselves.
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
                // The server sends integers as decimal text; if from_chars cannot parse it, v
                // stays 0. Booleans come as "t" or "f" and are stored as the integers 1 and 0.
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
                // bytea comes escaped in text form. PQunescapeBytea decodes it into a new buffer,
                // which is freed once it has been copied into the row.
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
        // Cuts the row to the bytes actually written, since numeric and bytea fields can use less
        // than was reserved for them.
        raw.truncate(out - raw.constData());
        result.rawRows.push_back(std::move(raw));
    }
    if (!lazy)
        decodeRawRows(result);
    return result;
}
} // namespace torvale::Pg

namespace torvale {

// Makes the PostgreSQL backend behind the Connection::Backend interface. Construction connects at
// once and throws DbError if that fails.
std::unique_ptr<Connection::Backend> openPostgresBackend(const ConnectionString &cs,
                                                         const Credential &credential)
{
    return std::make_unique<Pg::PgBackend>(cs, credential);
}

} // namespace torvale
