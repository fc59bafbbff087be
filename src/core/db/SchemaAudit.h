#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <utility>

namespace torvale {

class Connection;

// The audit trail: the table AuditLog and the triggers that fill it.
//
// Every insert, update and delete of the audited tables (Account, Notes,
// Recall, Contacts, Collectors, GreenBook, the payment work table, Invoice
// and AdjustmentTable) writes one entry: when (the database's clock), who,
// the workstation, the table, the row's key, the account the row belongs
// to (account, notes, recalls and contacts), the action and the changed
// columns as a JSON array of [column, old, new] (an insert has no old
// values, a delete no new ones; an update that changes nothing writes no
// entry). The triggers are the database's own, so a change made with any
// other client is written too. Nobody changes or removes an entry: the
// table's own triggers refuse UPDATE and DELETE (and TRUNCATE on
// PostgreSQL), whoever asks.
//
// PostgreSQL: the trigger functions run as the schema's owner (SECURITY
// DEFINER, fixed search_path), so nobody needs a right on AuditLog to have
// their changes written; they record session_user, inet_client_addr() and
// application_name.
//
// SQLite: a trigger sees nothing of the connection, so the program's
// connections answer the user and the workstation through
// sqlite_compileoption_get() with keys SQLite itself answers with NULL
// (ConnectionBackend.h): the program records the Settings.ini name
// and the computer with its system user, any other client "(outside
// Torvale)", and its writes still work.
//
// Bulk work writes one entry instead of one per row: a batch close one
// naming the archive table, its rows and total; a load one per file.
namespace SchemaAudit {

// The keys of the session values the SQLite triggers read.
enum SessionKey : int { UserKey = -26001, WorkstationKey = -26002, QuietKey = -26003 };

// The tables whose changes are written, as the program spells them.
QStringList auditedTables();

// What the database lacks of the trail's triggers and functions ("trigger
// audit_account_row"); empty when all is in place.
QStringList missingParts(Connection &connection);
// Makes the triggers and functions (again), inside the caller's transaction.
void install(Connection &connection);

// The user the program's SQLite sessions record (the Settings.ini name) and
// the workstation (this computer, its system user and the program's name).
void setProgramUser(const QString &name);
QString systemUser();

// While one lives, the connection's inserts into the audited tables write
// no entries (a load, the demo fill): the work writes its own entry. On
// PostgreSQL the server honours it only for the schema's owner and the
// administrators; anyone else's rows are still written one by one.
class LoadScope
{
public:
    explicit LoadScope(Connection &connection, const QString &what);
    ~LoadScope();
    LoadScope(const LoadScope &) = delete;
    LoadScope &operator=(const LoadScope &) = delete;

private:
    Connection &m_connection;
};

// While one lives, the rows the connection deletes from the payment work
// table write one entry (action "close", key the archive table, with the
// rows and their total) instead of one per row. On PostgreSQL the server
// writes that entry itself from the rows the statement deleted; on SQLite
// it is written when the scope starts, from the rows the work table holds.
class BatchCloseScope
{
public:
    BatchCloseScope(Connection &connection, const QString &archiveTable);
    ~BatchCloseScope();
    BatchCloseScope(const BatchCloseScope &) = delete;
    BatchCloseScope &operator=(const BatchCloseScope &) = delete;

private:
    Connection &m_connection;
};

// The JSON the entries keep: [[column, old, new], ...] (only new values here).
QString changesJson(const QVector<std::pair<QString, QVariant>> &newValues);

// Writes one entry of bulk work (action "load" and the like; never one of
// the actions the triggers write) under the session's user.
void recordEvent(Connection &connection, const QString &table, const QString &key, const QString &action,
                 const QString &changes);

// The entry of one loaded file: its name, table, rows and SHA-256.
void recordLoad(Connection &connection, const QString &table, const QString &fileName, qint64 rows,
                const QString &sha256);

} // namespace SchemaAudit

} // namespace torvale
