/*
 * Builds, checks and writes the audit trail for both engines. On SQLite it generates insert,
 * update and delete triggers per audited table whose SQL lists every stored column; on PostgreSQL
 * it installs shared plpgsql trigger functions that each table's triggers call with its own
 * arguments. Both engines also get guards that keep auditlog append-only. kAudited drives install,
 * missingParts and auditedTables alike, so one row there adds that table's triggers, its expected
 * names and its listing together. LoadScope and BatchCloseScope set a per-connection quiet marker
 * that the triggers read to skip per-row entries, and their destructors clear it; recordEvent and
 * recordLoad write bulk entries directly.
 */
#include "core/db/SchemaAudit.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionBackend.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/platform/FailureLog.h"
#include "core/values/Money.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSysInfo>

namespace torvale::SchemaAudit {

namespace {

// One audited table: the column whose value becomes the entry's rowkey and, for tables that belong
// to an account, the column copied into the entry's account.
struct Audited
{
    // Spelled as in Schema: sqliteTriggers looks it up with Schema::table and asserts it is found.
    const char *table;
    const char *key;     // the column that names the row
    const char *account; // the column that names the row's account; null when none
};

// Trigger names derive from the lower-cased table name, e.g. "Notes" gives audit_notes_insert,
// _update and _delete on SQLite and audit_notes_row and audit_notes_truncate on PostgreSQL.
constexpr Audited kAudited[] = {
    {"Account", "Account", "Account"},     {"Notes", "RecId", "Account"},
    {"Recall", "RecId", "Account"},        {"Contacts", "RecId", "Account"},
    {"Collectors", "COLID", nullptr},      {"GreenBook", "RecId", nullptr},
    {"APAYTARVIN", "AirBill", nullptr},    {"Invoice", "RecId", nullptr},
    {"AdjustmentTable", "RecId", nullptr},
};

// The one table whose deletes a batch close folds into a single entry; close entries also name it
// as their table.
const char kWorkTable[] = "APAYTARVIN";
// PostgreSQL custom setting that carries the quiet marker; current_setting(name, true) yields NULL
// when it was never set, hence the coalesce in the trigger functions.
const char kQuietSetting[] = "torvale.audit_quiet";
// A marker is a prefix followed by free text, e.g. "close:" plus the archive table's name; the
// triggers test it with LIKE 'prefix%'.
const char kLoadPrefix[] = "load:";
const char kClosePrefix[] = "close:";
// What changedby holds on SQLite when the user session value is NULL, that is, a write from a
// client that is not one of the program's connections.
const char kOutside[] = "(outside Torvale)";

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

// Makes an SQL string literal by doubling each single quote, so it's becomes 'it''s'.
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString lowerName(const char *table)
{
    return latin(table).toLower();
}

// ------------------------------------------------------------------ SQLite

QString sqliteValue(SessionKey key)
{
    // Reads a session value by its key's integer value; a plain SQLite client answers NULL, so
    // each caller wraps the result in coalesce.
    return QStringLiteral("sqlite_compileoption_get(%1)").arg(int(key));
}

QString sqliteNow()
{
    // The database's own clock in local time, whole seconds, as text like 2000-01-31 13:05:09.
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')");
}

QString sqliteWho()
{
    return QStringLiteral("coalesce(%1, '%2')").arg(sqliteValue(UserKey), latin(kOutside));
}

QString sqliteWorkstation()
{
    return QStringLiteral("coalesce(%1, '')").arg(sqliteValue(WorkstationKey));
}

// The coalesce matters: without it a NULL marker would make NOT LIKE yield NULL, the trigger's
// WHEN would fail, and writes from other clients would go unrecorded.
QString sqliteQuiet()
{
    return QStringLiteral("coalesce(%1, '')").arg(sqliteValue(QuietKey));
}

QStringList sqliteTriggerNames(const Audited &a)
{
    // Always insert, update, delete in that order: sqliteTriggers picks them by position and
    // installSqlite drops them by name.
    const QString base = QStringLiteral("audit_") + lowerName(a.table);
    return {base + QStringLiteral("_insert"), base + QStringLiteral("_update"),
            base + QStringLiteral("_delete")};
}

// The two guards on auditlog itself, kept apart so sqliteExpected can report them as well.
const QStringList &sqliteLogTriggers()
{
    static const QStringList names = {QStringLiteral("auditlog_no_update"),
                                      QStringLiteral("auditlog_no_delete")};
    return names;
}

// Returns the three CREATE TRIGGER statements for one table. Each inserts an auditlog entry whose
// changes are a JSON array built from one SELECT per stored column, filtered to the columns the
// action shows. Because the column list is written into the SQL, the triggers must be rebuilt
// whenever the table gains columns.
QStringList sqliteTriggers(const Dialect &d, const Audited &a)
{
    const TableDef *table = Schema::table(latin(a.table));
    Q_ASSERT(table);
    const QString t = d.ident(latin(a.table));
    // One SELECT per column: its name, old and new value, where the action shows it.
    auto changes = [&](const char *oldRow, const char *newRow, const char *when) {
        QStringList parts;
        for (const ColumnDef &c : table->columns) {
            // Generated columns are left out of the changes; only stored columns are listed.
            if (!c.generatedFrom.isEmpty())
                continue;
            const QString col = d.ident(c.name);
            // The absent side becomes NULL, so an insert's old values and a delete's new ones read
            // as JSON null.
            const QString o =
                oldRow ? QStringLiteral("%1.%2").arg(latin(oldRow), col) : QStringLiteral("NULL");
            const QString n =
                newRow ? QStringLiteral("%1.%2").arg(latin(newRow), col) : QStringLiteral("NULL");
            // The condition is a template: %o and %n become the old and new expressions, e.g. "%o
            // IS NOT %n" turns into OLD.<col> IS NOT NEW.<col>. IS NOT treats NULL as a value, so
            // NULL to 5 counts as a change and NULL to NULL does not.
            QString cond = latin(when);
            cond.replace(QStringLiteral("%o"), o).replace(QStringLiteral("%n"), n);
            parts << QStringLiteral("SELECT %1 AS c, %2 AS o, %3 AS n WHERE %4")
                         .arg(quoted(c.name), o, n, cond);
        }
        // When no column passes its condition, json_group_array yields '[]'. The entry's WHERE ch
        // <> '[]' then writes nothing, so an update that rewrites the same values leaves no trace.
        return QStringLiteral("(SELECT json_group_array(json_array(c, o, n)) FROM (%1))")
            .arg(parts.join(QStringLiteral(" UNION ALL ")));
    };
    // row is NEW or OLD, whichever still exists after the action; the key and account are read
    // from it.
    auto entry = [&](const char *row, const QString &action, const QString &changesSql) {
        // Cast to text so rowkey has one shape whatever the key column's type.
        const QString key = QStringLiteral("CAST(%1.%2 AS TEXT)").arg(latin(row), d.ident(latin(a.key)));
        const QString account = a.account ? QStringLiteral("%1.%2").arg(latin(row), d.ident(latin(a.account)))
                                          : QStringLiteral("NULL");
        return QStringLiteral(
                   "INSERT INTO auditlog (changedat, changedby, workstation, tablename, rowkey, "
                   "account, action, changes) SELECT %1, %2, %3, %4, %5, %6, '%7', ch FROM (SELECT "
                   "%8 AS ch) WHERE ch <> '[]'")
            .arg(sqliteNow(), sqliteWho(), sqliteWorkstation(), quoted(latin(a.table)), key, account, action,
                 changesSql);
    };
    const QStringList names = sqliteTriggerNames(a);
    // Only the work table's delete trigger honours a close marker.
    const bool work = qstrcmp(a.table, kWorkTable) == 0;
    QStringList out;
    // Skipped while the marker starts with "load:"; any other marker, or none, lets the insert be
    // written.
    out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN %3 NOT LIKE '%4%' BEGIN %5; END")
               .arg(names.at(0), t, sqliteQuiet(), latin(kLoadPrefix),
                    entry("NEW", QStringLiteral("insert"), changes(nullptr, "NEW", "%n IS NOT NULL")));
    // Has no WHEN clause, so no marker stops update entries.
    out << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 BEGIN %3; END")
               .arg(names.at(1), t,
                    entry("NEW", QStringLiteral("update"), changes("OLD", "NEW", "%o IS NOT %n")));
    // Only the work table's trigger gets a WHEN clause; deletes elsewhere are always written.
    out << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 %3BEGIN %4; END")
               .arg(names.at(2), t,
                    work ? QStringLiteral("WHEN %1 NOT LIKE '%2%' ").arg(sqliteQuiet(), latin(kClosePrefix))
                         : QString(),
                    entry("OLD", QStringLiteral("delete"), changes("OLD", nullptr, "%o IS NOT NULL")));
    return out;
}

// The message both engines raise when something tries to change or remove an entry.
QString refusal()
{
    return QStringLiteral(
        "The audit trail is kept as it was written: its entries are never changed or removed.");
}

// Drops before creating, so a rerun replaces triggers built from an older column list; it runs
// inside the caller's transaction.
void installSqlite(Connection &connection)
{
    const Dialect &d = connection.dialect();
    for (const Audited &a : kAudited) {
        const QStringList names = sqliteTriggerNames(a);
        for (const QString &name : names)
            connection.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
        for (const QString &sql : sqliteTriggers(d, a))
            connection.exec(sql);
    }
    for (const QString &name : sqliteLogTriggers())
        connection.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
    // BEFORE triggers that raise ABORT stop the statement before any auditlog row changes.
    connection.exec(QStringLiteral("CREATE TRIGGER auditlog_no_update BEFORE UPDATE ON auditlog BEGIN "
                                   "SELECT RAISE(ABORT, %1); END")
                        .arg(quoted(refusal())));
    connection.exec(QStringLiteral("CREATE TRIGGER auditlog_no_delete BEFORE DELETE ON auditlog BEGIN "
                                   "SELECT RAISE(ABORT, %1); END")
                        .arg(quoted(refusal())));
}

// Nine tables with three triggers each, plus the two guards, give 29 expected names.
QStringList sqliteExpected()
{
    QStringList names;
    for (const Audited &a : kAudited)
        names << sqliteTriggerNames(a);
    names << sqliteLogTriggers();
    return names;
}

// -------------------------------------------------------------- PostgreSQL

QString pgHeader(const QString &schema, const QString &signature, const QString &returns)
{
    // SECURITY DEFINER runs the body with the function owner's rights. Pinning search_path to the
    // schema, then pg_temp, keeps unqualified names such as auditlog resolving inside the
    // program's schema whatever the caller's path. The schema arrives already quoted with
    // quote_ident.
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1 RETURNS %2 LANGUAGE plpgsql SECURITY DEFINER "
                          "SET search_path = %3, pg_temp AS $f$ ")
        .arg(signature, returns, schema);
}

// CREATE OR REPLACE lets a rerun replace each body in place without dropping the triggers that use
// it.
QStringList pgFunctions(const QString &schema, const QString &schemaLiteral)
{
    QStringList out;
    // The client's address, or 'local' when inet_client_addr is NULL as on a socket connection,
    // joined with application_name.
    out << QStringLiteral(
        "CREATE OR REPLACE FUNCTION torvale_audit_workstation() RETURNS text LANGUAGE sql STABLE "
        "AS $f$ SELECT coalesce(host(inet_client_addr()), 'local') || ', ' || "
        "coalesce(nullif(current_setting('application_name', true), ''), '(no application name)') $f$");
    // Who may write bulk work without an entry per row: the schema's owner and the administrators.
    out << QStringLiteral(
               "CREATE OR REPLACE FUNCTION torvale_audit_may_quiet() RETURNS boolean LANGUAGE sql "
               "STABLE SECURITY DEFINER SET search_path = %1, pg_temp AS $f$ SELECT "
               "pg_has_role(session_user, n.nspowner, 'MEMBER') OR CASE WHEN "
               "to_regrole('torvale_administrator') IS NULL THEN false ELSE pg_has_role(session_user, "
               "to_regrole('torvale_administrator')::oid, 'MEMBER') END FROM pg_namespace n WHERE "
               "n.nspname = %2 $f$")
               .arg(schema, schemaLiteral);
    // Shared row trigger. TG_ARGV holds the lower-case key column, the account column ('' when
    // none) and the table's spelling, set by installPostgres. OLD and NEW are compared as JSON
    // text per column. An unchanged update returns without writing, while an insert or delete with
    // nothing to list still writes '[]'. Deletes from apaytarvin under a close marker are skipped,
    // since the statement trigger covers them. Inserts under a load marker are skipped only when
    // torvale_audit_may_quiet agrees. The account value is cast to bigint.
    out << pgHeader(schema, QStringLiteral("torvale_audit_row()"), QStringLiteral("trigger")) +
               QStringLiteral(
                   "DECLARE quiet text := coalesce(current_setting('%1', true), ''); o json; n json; ch "
                   "json; "
                   "acct bigint; "
                   "BEGIN "
                   "IF TG_OP = 'DELETE' AND quiet LIKE '%2%' AND TG_TABLE_NAME = 'apaytarvin' THEN RETURN "
                   "NULL; "
                   "END IF; "
                   "IF TG_OP = 'INSERT' AND quiet LIKE '%3%' AND torvale_audit_may_quiet() THEN RETURN NULL; "
                   "END IF; "
                   "IF TG_OP <> 'INSERT' THEN o := row_to_json(OLD); END IF; "
                   "IF TG_OP <> 'DELETE' THEN n := row_to_json(NEW); END IF; "
                   "SELECT json_agg(json_build_array(c.key, o -> c.key, n -> c.key) ORDER BY c.ord) INTO ch "
                   "FROM json_each(coalesce(n, o)) WITH ORDINALITY AS c(key, value, ord) "
                   "WHERE (o ->> c.key) IS DISTINCT FROM (n ->> c.key); "
                   "IF ch IS NULL THEN IF TG_OP = 'UPDATE' THEN RETURN NULL; END IF; ch := '[]'; END IF; "
                   "IF TG_ARGV[1] <> '' THEN acct := (coalesce(n, o) ->> TG_ARGV[1])::bigint; END IF; "
                   "INSERT INTO auditlog (changedat, changedby, workstation, tablename, rowkey, account, "
                   "action, "
                   "changes) VALUES (localtimestamp(0), session_user, torvale_audit_workstation(), "
                   "TG_ARGV[2], "
                   "coalesce(n, o) ->> TG_ARGV[0], acct, lower(TG_OP), ch::text); "
                   "RETURN NULL; END $f$")
                   .arg(latin(kQuietSetting), latin(kClosePrefix), latin(kLoadPrefix));
    // Statement trigger for the work table. Under a close marker it counts the rows the DELETE
    // removed, read from the transition table gone, and sums their payment. It writes one entry
    // keyed by the archive name, or nothing when no rows went. substr starts at the prefix length
    // plus one because substr counts from 1: "close:" is 6 characters, so the name starts at 7.
    out << pgHeader(schema, QStringLiteral("torvale_audit_close()"), QStringLiteral("trigger")) +
               QStringLiteral(
                   "DECLARE quiet text := coalesce(current_setting('%1', true), ''); r bigint; total "
                   "numeric; "
                   "archive text; "
                   "BEGIN "
                   "IF quiet NOT LIKE '%2%' THEN RETURN NULL; END IF; "
                   "SELECT count(*), coalesce(sum(payment), 0) INTO r, total FROM gone; "
                   "IF r = 0 THEN RETURN NULL; END IF; "
                   "archive := substr(quiet, %3); "
                   "INSERT INTO auditlog (changedat, changedby, workstation, tablename, rowkey, account, "
                   "action, "
                   "changes) VALUES (localtimestamp(0), session_user, torvale_audit_workstation(), '%4', "
                   "archive, "
                   "NULL, 'close', json_build_array(json_build_array('Archive', NULL, archive), "
                   "json_build_array('Rows', NULL, r), json_build_array('Total', NULL, total))::text); "
                   "RETURN NULL; END $f$")
                   .arg(latin(kQuietSetting), latin(kClosePrefix))
                   .arg(int(qstrlen(kClosePrefix)) + 1)
                   .arg(latin(kWorkTable));
    // A TRUNCATE fires no row triggers, so it gets one entry with an empty key and empty changes.
    out << pgHeader(schema, QStringLiteral("torvale_audit_truncate()"), QStringLiteral("trigger")) +
               QStringLiteral(
                   "BEGIN INSERT INTO auditlog (changedat, changedby, workstation, tablename, rowkey, "
                   "account, "
                   "action, changes) VALUES (localtimestamp(0), session_user, torvale_audit_workstation(), "
                   "TG_ARGV[0], '', NULL, 'truncate', '[]'); RETURN NULL; END $f$");
    // Not SECURITY DEFINER and unconditional: it raises for every role, the owner included.
    out << QStringLiteral(
               "CREATE OR REPLACE FUNCTION torvale_auditlog_refuse() RETURNS trigger LANGUAGE plpgsql "
               "AS $f$ BEGIN RAISE EXCEPTION %1 USING ERRCODE = 'insufficient_privilege'; END $f$")
               .arg(quoted(refusal()));
    // PostgreSQL side of recordEvent, for any client. It refuses the actions the triggers write,
    // and the double cast through json makes malformed changes text fail the call.
    out << pgHeader(
               schema,
               QStringLiteral("torvale_audit_event(p_table text, p_key text, p_action text, p_changes text)"),
               QStringLiteral("void")) +
               QStringLiteral(
                   "BEGIN "
                   "IF lower(p_action) IN ('insert', 'update', 'delete', 'close', 'truncate') THEN "
                   "RAISE EXCEPTION 'The audit trail writes its % entries itself.', p_action "
                   "USING ERRCODE = 'insufficient_privilege'; END IF; "
                   "INSERT INTO auditlog (changedat, changedby, workstation, tablename, rowkey, account, "
                   "action, "
                   "changes) VALUES (localtimestamp(0), session_user, torvale_audit_workstation(), p_table, "
                   "p_key, "
                   "NULL, lower(p_action), CAST(CAST(p_changes AS json) AS text)); "
                   "END $f$");
    return out;
}

// One row trigger and one truncate trigger per table, in the current schema.
QString pgRowTrigger(const Audited &a)
{
    return QStringLiteral("audit_%1_row").arg(lowerName(a.table));
}

QString pgTruncateTrigger(const Audited &a)
{
    return QStringLiteral("audit_%1_truncate").arg(lowerName(a.table));
}

// Nine tables with two triggers each, plus the close trigger and the two guards, give 21 names.
QStringList pgExpected()
{
    QStringList names;
    for (const Audited &a : kAudited)
        names << pgRowTrigger(a) << pgTruncateTrigger(a);
    names << QStringLiteral("audit_apaytarvin_close") << QStringLiteral("auditlog_append_only")
          << QStringLiteral("auditlog_no_truncate");
    return names;
}

// The current schema is read from the server twice, as an identifier and as a literal. The
// search_path and the ownership lookup in torvale_audit_may_quiet then name the schema that holds
// the tables.
void installPostgres(Connection &connection)
{
    const QString schema =
        connection.scalar(QStringLiteral("SELECT quote_ident(current_schema())")).toString();
    const QString schemaLiteral =
        connection.scalar(QStringLiteral("SELECT quote_literal(current_schema())")).toString();
    for (const QString &sql : pgFunctions(schema, schemaLiteral))
        connection.exec(sql);
    // Dropping then creating makes every run replace each trigger rather than fail on an existing
    // one.
    auto trigger = [&](const QString &name, const QString &table, const QString &rest) {
        connection.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table));
        connection.exec(QStringLiteral("CREATE TRIGGER %1 %2").arg(name, rest));
    };
    for (const Audited &a : kAudited) {
        const QString t = lowerName(a.table);
        // The key and account arguments are lower-cased because row_to_json keys rows by stored
        // column names. The third argument keeps the program's spelling for tablename; an empty
        // account argument means the table has no account.
        const QString args =
            QStringLiteral("%1, %2, %3")
                .arg(quoted(latin(a.key).toLower()),
                     quoted(a.account ? latin(a.account).toLower() : QString()), quoted(latin(a.table)));
        trigger(pgRowTrigger(a), t,
                QStringLiteral("AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION "
                               "torvale_audit_row(%2)")
                    .arg(t, args));
        trigger(pgTruncateTrigger(a), t,
                QStringLiteral(
                    "AFTER TRUNCATE ON %1 FOR EACH STATEMENT EXECUTE FUNCTION torvale_audit_truncate(%2)")
                    .arg(t, quoted(latin(a.table))));
    }
    // A transition table needs FOR EACH STATEMENT; it hands torvale_audit_close the deleted rows
    // as gone.
    trigger(QStringLiteral("audit_apaytarvin_close"), QStringLiteral("apaytarvin"),
            QStringLiteral("AFTER DELETE ON apaytarvin REFERENCING OLD TABLE AS gone FOR EACH STATEMENT "
                           "EXECUTE FUNCTION torvale_audit_close()"));
    trigger(QStringLiteral("auditlog_append_only"), QStringLiteral("auditlog"),
            QStringLiteral("BEFORE UPDATE OR DELETE ON auditlog FOR EACH ROW EXECUTE FUNCTION "
                           "torvale_auditlog_refuse()"));
    trigger(QStringLiteral("auditlog_no_truncate"), QStringLiteral("auditlog"),
            QStringLiteral("BEFORE TRUNCATE ON auditlog FOR EACH STATEMENT EXECUTE FUNCTION "
                           "torvale_auditlog_refuse()"));
}

// On SQLite the marker is stored under QuietKey through the program's torvale_set_session_value.
// On PostgreSQL set_config with false outlasts the transaction for the whole session, until
// endQuiet clears it.
void setQuiet(Connection &connection, const QString &marker)
{
    if (connection.dialect().isSqlite()) {
        connection.scalar(QStringLiteral("SELECT torvale_set_session_value(?, ?)"), {int(QuietKey), marker});
        return;
    }
    connection.scalar(QStringLiteral("SELECT set_config(?, ?, false)"), {latin(kQuietSetting), marker});
}

// Called from destructors, so it must not throw: a failure is logged and swallowed.
void endQuiet(Connection &connection, const char *what)
{
    try {
        setQuiet(connection, QString());
    } catch (const DbError &e) {
        // A failed transaction refuses the reset; its rollback undoes the setting.
        logIgnoredFailure(QStringLiteral("Ending the audit trail's %1").arg(latin(what)), e);
    }
}

} // namespace

// The program's spellings, in kAudited order.
QStringList auditedTables()
{
    QStringList names;
    for (const Audited &a : kAudited)
        names << latin(a.table);
    return names;
}

// Collects the trigger names present, lower-cased and, on PostgreSQL, limited to the current
// schema with internal triggers excluded, and compares them with the expected list. PostgreSQL
// also needs torvale_audit_event. Everything missing folds into one string, e.g. "audit trail
// (trigger audit_notes_row, function torvale_audit_event)".
QStringList missingParts(Connection &connection)
{
    const bool lite = connection.dialect().isSqlite();
    const QString sql =
        lite ? QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'trigger'")
             : QStringLiteral(
                   "SELECT lower(t.tgname) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                   "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                   "AND NOT t.tgisinternal");
    QStringList present;
    for (const QVariantList &row : connection.query(sql).rows)
        present << row.at(0).toString();
    QStringList missing;
    // Only names are compared: a trigger with the right name but older SQL counts as present.
    for (const QString &name : lite ? sqliteExpected() : pgExpected()) {
        if (!present.contains(name))
            missing << QStringLiteral("trigger %1").arg(name);
    }
    if (!lite && connection
                         .scalar(QStringLiteral(
                             "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                             "p.pronamespace WHERE p.proname = 'torvale_audit_event' AND n.nspname = "
                             "current_schema()"))
                         .toInt() == 0)
        missing << QStringLiteral("function torvale_audit_event");
    // Reported as one part: the trail's triggers come and go together.
    if (missing.isEmpty())
        return missing;
    return {QStringLiteral("audit trail (%1)").arg(missing.join(QStringLiteral(", ")))};
}

// Both paths replace whatever exists, so calling this on a complete trail rebuilds it.
void install(Connection &connection)
{
    if (connection.dialect().isSqlite())
        installSqlite(connection);
    else
        installPostgres(connection);
}

// USER is read first, then USERNAME; "(unknown)" when neither is set.
QString systemUser()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return user.isEmpty() ? QStringLiteral("(unknown)") : user;
}

// Process-wide values read by the SQLite triggers of the program's connections. A blank or
// whitespace-only name falls back to the system user. The application name becomes "Torvale" while
// no QCoreApplication exists.
void setProgramUser(const QString &name)
{
    const QString program =
        QCoreApplication::instance() ? QCoreApplication::applicationName() : QStringLiteral("Torvale");
    setSqliteProcessSessionValue(UserKey, name.trimmed().isEmpty() ? systemUser() : name.trimmed());
    setSqliteProcessSessionValue(
        WorkstationKey,
        QStringLiteral("%1, system user %2, %3").arg(QSysInfo::machineHostName(), systemUser(), program));
}

// Holds a reference: the scope must not outlive its connection, since the destructor clears the
// marker through it.
LoadScope::LoadScope(Connection &connection, const QString &what) : m_connection(connection)
{
    setQuiet(connection, latin(kLoadPrefix) + what);
}

LoadScope::~LoadScope()
{
    endQuiet(m_connection, "quiet load");
}

// On SQLite the close entry is written first, from every row apaytarvin holds at that moment,
// because no statement trigger exists there. It counts the whole table rather than only the rows a
// later DELETE removes, and HAVING count(*) > 0 writes nothing for an empty table. The bound
// values fill tablename with the work table and both rowkey and Archive with the archive's name.
BatchCloseScope::BatchCloseScope(Connection &connection, const QString &archiveTable)
    : m_connection(connection)
{
    if (connection.dialect().isSqlite()) {
        // SQLite has no statement triggers: the entry is written from the rows about to go.
        connection.exec(
            QStringLiteral(
                "INSERT INTO auditlog (changedat, changedby, workstation, tablename, rowkey, account, "
                "action, changes) SELECT %1, %2, %3, ?, ?, NULL, 'close', json_array(json_array('Archive', "
                "NULL, ?), json_array('Rows', NULL, count(*)), json_array('Total', NULL, "
                "coalesce(sum(payment), 0))) FROM apaytarvin HAVING count(*) > 0")
                .arg(sqliteNow(), sqliteWho(), sqliteWorkstation()),
            {latin(kWorkTable), archiveTable, archiveTable});
    }
    // On PostgreSQL this marker is all that is set: the statement trigger writes the entry.
    setQuiet(connection, latin(kClosePrefix) + archiveTable);
}

BatchCloseScope::~BatchCloseScope()
{
    endQuiet(m_connection, "batch close");
}

// Each pair becomes [column, null, new]. Null or invalid values become JSON null, Money its
// decimal string, int and long long a JSON number, anything else its string form. Money is tested
// before the integer types; e.g. ("Rows", 42) gives ["Rows",null,42].
QString changesJson(const QVector<std::pair<QString, QVariant>> &newValues)
{
    QJsonArray all;
    for (const auto &[column, value] : newValues) {
        QJsonValue v;
        if (value.isNull() || !value.isValid())
            v = QJsonValue(QJsonValue::Null);
        else if (Money::isMoney(value))
            v = value.value<Money>().toDecimalString();
        else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            v = value.toLongLong();
        else
            v = value.toString();
        all.append(QJsonArray{column, QJsonValue(QJsonValue::Null), v});
    }
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

void recordEvent(Connection &connection, const QString &table, const QString &key, const QString &action,
                 const QString &changes)
{
    // The comparison is case-insensitive, so "Update" is refused too, before the database is
    // touched.
    static const QStringList written = {QStringLiteral("insert"), QStringLiteral("update"),
                                        QStringLiteral("delete"), QStringLiteral("close"),
                                        QStringLiteral("truncate")};
    if (written.contains(action.toLower()))
        throw DbError(QStringLiteral("The audit trail writes its %1 entries itself.").arg(action.toLower()),
                      DbError::InvalidOperation);
    // SQLite: a direct insert in which json(?) rejects malformed changes text. The action is
    // lowered here, while PostgreSQL's function lowers it itself.
    if (connection.dialect().isSqlite()) {
        connection.exec(
            QStringLiteral("INSERT INTO auditlog (changedat, changedby, workstation, tablename, rowkey, "
                           "account, action, changes) VALUES (%1, %2, %3, ?, ?, NULL, ?, json(?))")
                .arg(sqliteNow(), sqliteWho(), sqliteWorkstation()),
            {table, key, action.toLower(), changes});
        return;
    }
    connection.scalar(QStringLiteral("SELECT torvale_audit_event(?, ?, ?, ?)"),
                      {table, key, action, changes});
}

// Rows is passed as qlonglong so it lands as a JSON number. A 1200-row file gives changes
// [["File",null,name],["Table",null,table],["Rows",null,1200],["Sha256",null,hash]], keyed by the
// file name.
void recordLoad(Connection &connection, const QString &table, const QString &fileName, qint64 rows,
                const QString &sha256)
{
    recordEvent(connection, table, fileName, QStringLiteral("load"),
                changesJson({{QStringLiteral("File"), fileName},
                             {QStringLiteral("Table"), table},
                             {QStringLiteral("Rows"), QVariant(qlonglong(rows))},
                             {QStringLiteral("Sha256"), sha256}}));
}

} // namespace torvale::SchemaAudit
