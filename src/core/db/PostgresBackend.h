#pragma once

// The PostgreSQL backend of Connection, private to src/core/db. It is
// written in two files: PostgresBackend.cpp (connecting, statements prepared
// once per text and kept, results read as raw rows, the server's errors and
// a lost connection) and PostgresPipeline.cpp (several commands in one round
// trip: execAfter and the queries asked for ahead of time; COPY).

#include "core/db/ConnectionBackend.h"
#include "core/db/ConnectionString.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QVector>

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace torvale::Pg {

// The statement with its `?` marks numbered for the server ($1, $2, ...);
// marks inside quotes and comments stay as they are.
QByteArray numberedMarks(const QString &sql, int *count);

// One line of server text: the blanks and line ends of a libpq message folded.
QString oneLine(const char *text);

// The values of a statement as the server takes them: each with its type,
// as text (bytea as bytes), never spliced into the statement.
struct BoundValues
{
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;

    explicit BoundValues(const QVariantList &params);
};

struct PgResultFree
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// How a column's values are kept in a raw row.
enum class PgKind { Text, Integer, Bool, Float, Numeric, Bytes };

class PgBackend final : public Connection::Backend
{
public:
    PgBackend(const ConnectionString &cs, const Credential &credential);
    ~PgBackend() override
    {
        close();
        m_credential.clear();
    }

    int exec(const QString &sql, const QVariantList &params) override;
    QVariant insertReturningKey(const QString &sql, const QVariantList &params, const QString &key) override;
    QueryResult query(const QString &sql, const QVariantList &params, bool lazy) override;
    QStringList columnsOf(const QString &table) override;
    std::vector<qint64> queryKeys(const QString &sql, const QVariantList &params) override;
    void forgetStatements() override;
    QString encryptedPassword(const QString &user, const QString &password) override;
    // Lets the server drop the statements forgotten, before one is prepared.
    void deallocateForgotten();
    bool isLost() const override { return !m_conn && !m_closed; }
    void close() override;
    bool isOpen() const override { return !m_closed; }
    std::function<void()> canceller() override;

    // PostgresPipeline.cpp
    int execAfter(const QStringList &before, const QString &sql, const QVariantList &params) override;
    void prefetch(const QString &sql, const QVariantList &params) override;
    int copyIn(const QString &sql, int columnCount, const QVariantList &values) override;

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

    int wholeSeconds(const QString &key, int fallback) const;
    void connect();
    // A lost connection is made again by the next command; the command
    // that found it lost is never repeated.
    void ensureConnected();
    [[noreturn]] void lose(const QString &reason);
    [[noreturn]] void lost(const QString &sql, const QString &serverText = QString());
    [[noreturn]] void sendFailed(const QString &sql);
    // Waits until the server's answer can be read, at most until the deadline
    // (milliseconds of the monotonic clock, or -1 for no deadline).
    bool waitReadable(qint64 deadline);
    // The deadline for the server's answer to what is sent now.
    qint64 answerDeadline();
    // The next result of what was sent, waiting for it at most until the
    // deadline; null at the end of one command's results.
    PGresult *nextResult(qint64 deadline, const QString &sql);
    // Reads the answer to what was sent: the first failure, or else the last
    // result; a COPY waiting for its rows ends the wait at once.
    PgResult awaitResult(const QString &sql);

    // Sends the queries asked for ahead of time, in one round trip, and keeps
    // their rows for the queries that come for them. Only outside a
    // transaction: a query that fails there fails alone, and the normal run
    // of the same query reports it. (PostgresPipeline.cpp)
    void sendPending(const QString &sql);
    // Ends a pipeline of `commands` commands: sends its sync point, keeps
    // the first result of each command (each one's results end with a
    // null; the sync point comes last) and leaves pipeline mode.
    // (PostgresPipeline.cpp)
    std::vector<PgResult> finishPipeline(int commands, const QString &sql);

    void dropPrefetched() override
    {
        m_pending.clear();
        m_fetched.clear();
    }

    // A kept statement is found by its text and its values' types.
    static QString statementKey(const QString &sql, const BoundValues &bound);
    // A query's text, its values' types and its values.
    static QByteArray signatureOf(const QString &key, const BoundValues &bound);
    // The server's own words, without the detail lines that can quote values.
    DbError statementError(const PGresult *r, const QString &sql) const;
    static bool preparable(const QString &sql);
    // Runs a statement and returns its result. Queries and changes go
    // through statements prepared once per text and connection; other
    // statements without values are sent as they are.
    PgResult run(const QString &sql, const QVariantList &params, Prepared **used);
    // The statement as the server takes it ($1, $2, ... for its marks);
    // throws when the marks and the values do not match.
    static QByteArray serverText(const QString &sql, const BoundValues &bound);
    // A name for a statement to prepare, with room kept for it.
    QByteArray newStatementName();
    Prepared &prepared(const QString &key, const QString &sql, const BoundValues &bound);
    QueryResult toResult(const PGresult *r, Prepared *statement, bool lazy);

    ConnectionString m_cs;
    // The user name and password typed at sign-on, kept for connecting again.
    Credential m_credential;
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

} // namespace torvale::Pg
