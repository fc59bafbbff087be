// The PostgreSQL backend's commands that share one round trip to the
// server (libpq's pipeline mode): execAfter, and the queries asked for ahead
// of time (prefetch), sent together with the next query; and COPY, rows
// loaded in bulk.

#include "core/db/PostgresBackend.h"

#include "core/db/DbError.h"
#include "core/values/Money.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace torvale::Pg {

namespace {

// One field of a COPY row in the server's text format.
void appendCopyField(QByteArray &out, const QVariant &v)
{
    // A value that is missing or null becomes \N, the text format's mark for NULL, whatever its
    // type.
    if (!v.isValid() || v.isNull()) {
        out += "\\N";
        return;
    }
    // Money is tested before the switch on the type id, where it would otherwise reach the default
    // branch; its decimal string is written as it is.
    if (Money::isMoney(v)) {
        out += v.value<Money>().toDecimalString().toLatin1();
        return;
    }
    // Only the default branch fills this; every other case appends its field and returns, so only
    // free text goes through the escaping loop at the end.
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
        // Every listed integer kind is written through toLongLong as plain decimal digits.
        out += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = v.toDouble();
        // A finite number is written in the shortest form that reads back to the same double, so
        // 0.1 stays 0.1. NaN and the infinities are written as the words the server's float types
        // take.
        out += std::isfinite(x) ? QByteArray::number(x, 'g', QLocale::FloatingPointShortest)
                                : QByteArray(std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity"));
        return;
    }
    case QMetaType::QDate:
        out += v.toDate().toString(Qt::ISODate).toLatin1();
        return;
    case QMetaType::QTime:
        // The time is written to whole seconds, so any milliseconds are dropped.
        out += v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
        return;
    case QMetaType::QDateTime:
        // The date and time are written without milliseconds or a zone.
        out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        return;
    case QMetaType::QByteArray:
        // bytea's hex form; its backslash is doubled like any other.
        out += "\\\\x";
        // For example, the bytes 01 FF are written as \\x01ff. COPY takes the doubled backslash as
        // one, so the column gets \x01ff, bytea's hex input.
        out += v.toByteArray().toHex();
        return;
    default:
        text = v.toString().toUtf8();
        break;
    }
    // Backslash, tab, line feed and carriage return are escaped, so that a value cannot end its
    // field or its row early. For example, a<TAB>b is written as a\tb.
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

} // namespace

int PgBackend::execAfter(const QStringList &before, const QString &sql, const QVariantList &params)
{
    // Rows read ahead are dropped before anything is sent, so no later query is answered with rows
    // read before these commands ran.
    dropPrefetched();
    ensureConnected();
    const BoundValues bound(params);
    const QString key = statementKey(sql, bound);
    Prepared statement;
    QByteArray text; // set when the statement is prepared in this round trip
    // A kept statement is executed by its name. Otherwise its text is numbered now and a name is
    // reserved, and it is prepared in the same round trip.
    if (const auto kept = m_statements.constFind(key); kept != m_statements.cend()) {
        statement = kept.value();
    } else {
        // serverText throws when the marks and the values do not match. This happens before
        // pipeline mode is entered, so nothing has been sent yet.
        text = serverText(sql, bound);
        statement.name = newStatementName();
    }
    if (!PQenterPipelineMode(m_conn))
        sendFailed(sql);
    // The texts of the commands sent, in order, for their messages.
    QStringList sent;
    QStringList plains = before;
    // Statements forgotten earlier are dropped first, ahead of the new prepare. The flag is
    // cleared as soon as the command is queued.
    if (m_deallocatePending) {
        plains.prepend(QStringLiteral("DEALLOCATE ALL"));
        m_deallocatePending = false;
    }
    // libpq does not take PQsendQuery in pipeline mode, so each plain command goes as
    // PQsendQueryParams with no values.
    for (const QString &plain : std::as_const(plains)) {
        if (!PQsendQueryParams(m_conn, plain.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            lost(plain);
        sent << plain;
    }
    int prepareCommand = -1;
    if (!text.isEmpty()) {
        if (!PQsendPrepare(m_conn, statement.name.constData(), text.constData(), int(bound.types.size()),
                           bound.types.data()))
            lost(sql);
        // The index of each command in sent is also its index in finishPipeline's results. For
        // example, with before = {A} and a new statement, sent is [A, sql, sql], the prepare is 1
        // and the execute is 2.
        prepareCommand = int(sent.size());
        sent << sql;
    }
    if (!PQsendQueryPrepared(m_conn, statement.name.constData(), int(bound.values.size()),
                             bound.values.data(), bound.lengths.data(), bound.formats.data(), 0))
        lost(sql);
    const int executeCommand = int(sent.size());
    sent << sql;
    std::vector<PgResult> results = finishPipeline(int(sent.size()), sql);
    // The statement is kept only when its prepare succeeded. This holds even if the execute then
    // fails, because the name now exists on the server.
    if (prepareCommand >= 0 && results[size_t(prepareCommand)] &&
        PQresultStatus(results[size_t(prepareCommand)].get()) == PGRES_COMMAND_OK)
        m_statements.insert(key, statement);
    // The first failure is the one to tell; the commands after it were
    // not run.
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const PGresult *r = results[size_t(i)].get();
        // A command with no result of its own is reported with the connection's error message and
        // the command's text.
        if (!r)
            throw DbError(oneLine(PQerrorMessage(m_conn)) + QStringLiteral(" (in: ") +
                              sent.at(i).simplified() + QLatin1Char(')'),
                          DbError::General);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw statementError(r, sent.at(i));
    }
    // PQcmdTuples gives the affected row count as text, or an empty string for a command without
    // one, which atoi turns into 0.
    return std::atoi(PQcmdTuples(results[size_t(executeCommand)].get()));
}

void PgBackend::prefetch(const QString &sql, const QVariantList &params)
{
    // A statement that is not preparable is not queued. It runs as usual when asked for, with no
    // rows kept for it.
    if (preparable(sql))
        m_pending.push_back({sql, params});
}

int PgBackend::copyIn(const QString &sql, int columnCount, const QVariantList &values)
{
    dropPrefetched();
    ensureConnected();
    // The check comes before anything is sent. For example, 7 values in 3 columns are refused.
    if (columnCount <= 0 || values.size() % columnCount != 0)
        throw DbError(QStringLiteral("The values do not fill whole rows of %1 columns.").arg(columnCount),
                      DbError::InvalidOperation);
    // awaitResult returns at once on PGRES_COPY_IN, so the server is now waiting for rows.
    if (!PQsendQuery(m_conn, sql.toUtf8().constData()))
        sendFailed(sql);
    {
        // The scope frees the start result before the data is sent.
        const PgResult start = awaitResult(sql);
        if (PQresultStatus(start.get()) != PGRES_COPY_IN)
            throw statementError(start.get(), sql);
    }
    QByteArray data;
    // This reserves a rough guess of 12 bytes per field; the buffer grows if needed.
    data.reserve(values.size() * 12);
    for (qsizetype i = 0; i < values.size(); ++i) {
        appendCopyField(data, values.at(i));
        // The last field of each row ends with a line feed, and every other field with a tab. For
        // example, with 2 columns, a, b, c, d become a\tb\nc\td\n.
        data += (i + 1) % columnCount == 0 ? '\n' : '\t';
    }
    // libpq takes a piece's length as an int: the data goes in bounded pieces.
    constexpr qsizetype kPiece = 1024 * 1024;
    // For example, 2.5 MiB of data goes in pieces of 1 MiB, 1 MiB and 0.5 MiB.
    for (qsizetype at = 0; at < data.size(); at += kPiece) {
        const qsizetype length = std::min(kPiece, data.size() - at);
        // Any result other than 1 means the piece was not queued, and it is taken as a failed
        // send.
        if (PQputCopyData(m_conn, data.constData() + at, int(length)) != 1)
            sendFailed(sql);
    }
    // A null error message ends the COPY normally rather than aborting it.
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        sendFailed(sql);
    const PgResult done = awaitResult(sql);
    if (PQresultStatus(done.get()) != PGRES_COMMAND_OK)
        throw statementError(done.get(), sql);
    return std::atoi(PQcmdTuples(done.get()));
}

void PgBackend::sendPending(const QString &sql)
{
    // The swap leaves m_pending empty, so the queued queries are dropped even on the early return.
    // The old rows are cleared so they never answer a later query.
    std::vector<Pending> pending;
    pending.swap(m_pending);
    m_fetched.clear();
    ensureConnected();
    // In a transaction, with too many statements, or without pipeline mode, nothing is sent and
    // each query runs on its own later. For example, 195 kept statements and 6 queued queries make
    // 201, which is over 200.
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
    // This local flag hides the member sendFailed for the rest of the function.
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
            // No command is sent for such a query, and commands is not counted up.
            if (marks != int(bound.values.size()))
                continue; // the query itself reports it
            s.statement.name = newStatementName();
            if (!PQsendPrepare(m_conn, s.statement.name.constData(), text.constData(),
                               int(bound.types.size()), bound.types.data())) {
                sendFailed = true;
                break;
            }
            // commands counts the sent commands in order, which is how each one finds its result.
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
    // The pipeline is finished even after a send failure, to read what was sent and to leave
    // pipeline mode.
    std::vector<PgResult> results = finishPipeline(commands, sql);
    // A failed send turns into a lost connection only when the connection is bad. Otherwise the
    // results that did come back are used.
    if (sendFailed && PQstatus(m_conn) == CONNECTION_BAD)
        lost(sql);
    for (Sent &s : sent) {
        if (s.prepareCommand >= 0) {
            const PgResult &prepared = results[size_t(s.prepareCommand)];
            // When the prepare fails, neither its statement nor its execute's rows are kept.
            if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
                continue;
            m_statements.insert(s.key, s.statement);
        }
        PgResult &rows = results[size_t(s.executeCommand)];
        // Only a result with rows is kept, moved out under its signature. A later query with the
        // same text, types and values then takes it.
        if (rows && PQresultStatus(rows.get()) == PGRES_TUPLES_OK)
            m_fetched.push_back({s.signature, s.key, std::move(rows)});
    }
}

std::vector<PgResult> PgBackend::finishPipeline(int commands, const QString &sql)
{
    // The sync point closes the pipeline, and the server answers the commands before it.
    if (!PQpipelineSync(m_conn))
        lost(sql);
    // One deadline covers the answers to all the commands.
    const qint64 deadline = answerDeadline();
    std::vector<PgResult> results(static_cast<size_t>(commands));
    for (PgResult &result : results) {
        // The results of each command end with a null. Only the first result is kept, and the rest
        // are freed at once.
        while (PGresult *r = nextResult(deadline, sql)) {
            if (!result)
                result.reset(r);
            else
                PQclear(r);
        }
    }
    // The sync point's own result is read and then freed when this scope ends.
    const PgResult syncPoint{nextResult(deadline, sql)};
    // Pipeline mode can be left only once every result, the sync point's included, has been read.
    if (!PQexitPipelineMode(m_conn))
        lost(sql);
    return results;
}
} // namespace torvale::Pg
