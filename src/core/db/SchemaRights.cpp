/*
 * Sets up and checks the PostgreSQL side of the jobs' permissions: the group roles, the table and
 * column grants, default privileges for tables made later, and SECURITY DEFINER functions that
 * make and drop the aging and batch tables for their callers. writeGrants holds the write grants.
 * apply turns them, together with the function SQL from functionSql, into statements, and missing
 * asks the catalogs which parts of that same set are absent, so the two read the same lists. Both
 * skip tables and columns that do not exist yet, matching lowercased names against the catalog.
 * sessionJobs reads back which groups the session's user holds. On SQLite all three return at
 * once.
 */
#include "core/db/SchemaRights.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Roles.h"
#include "core/db/Schema.h"

namespace torvale::SchemaRights {

namespace {

// Compared case-insensitively. It is left out of the administrator's grants, and apply revokes
// every group's writes on it.
const char auditTable[] = "AuditLog";

// Built in the order Roles::jobs gives, so missing reports roles and grants in that order.
QStringList groupRoles()
{
    QStringList roles;
    for (const QString &job : Roles::jobs())
        roles << Roles::groupRole(job);
    return roles;
}

// Doubles any inner double quote and wraps the name, e.g. a"b becomes "a""b". A quoted name keeps
// its case, so callers lowercase table and column names first to match the catalog's relnames the
// way presentTables lists them.
QString quotedName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A text as an SQL string literal.
QString literal(const QString &text)
{
    // Doubles each single quote, e.g. O'Hara becomes 'O''Hara'.
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// `names` in lower case as an SQL array of texts.
QString textArray(const QStringList &names)
{
    // e.g. {"AgeInvoice", "DAYS0"} gives ARRAY['ageinvoice', 'days0']::text[]. The cast keeps the
    // array typed even when the list is empty.
    QStringList quoted;
    for (const QString &n : names)
        quoted << literal(n.toLower());
    return QStringLiteral("ARRAY[%1]::text[]").arg(quoted.join(QStringLiteral(", ")));
}

// The schema that unqualified names resolve to on this connection. apply puts every grant and
// function in it, and missing checks it.
QString currentSchema(Connection &connection)
{
    return connection.scalar(QStringLiteral("SELECT current_schema()")).toString();
}

// The functions that make and drop tables for the jobs, with the jobs that
// may run each.
struct DefinerFunction
{
    // Compared with pg_proc.proname in missing, and used in the REVOKE and GRANT statements of
    // apply.
    QString name;
    QString signature; // the argument types, as GRANT names them
    // The jobs whose group roles get EXECUTE. apply revokes it from every other group.
    QStringList jobs;
};

// Built once. The three aging functions are open to every job, and the batch close only to the
// bookkeeper and administrator groups. The order only sets the order of "function" lines in
// missing.
const QVector<DefinerFunction> &definerFunctions()
{
    static const QVector<DefinerFunction> all{
        {QStringLiteral("torvale_aging_drop"), QStringLiteral("text"), Roles::jobs()},
        {QStringLiteral("torvale_aging_copy"), QStringLiteral("text, bigint"), Roles::jobs()},
        {QStringLiteral("torvale_aging_bucket"), QStringLiteral("text, date, integer, integer"),
         Roles::jobs()},
        {QStringLiteral("torvale_close_batch"),
         QStringLiteral("text"),
         {Roles::bookkeeper(), Roles::administrator()}},
    };
    return all;
}

// The head every function of the owner shares: it runs with the owner's
// rights and finds nothing but the catalog and the schema by name, with the
// session's temporary tables last.
QString definerHead(const QString &schema, const QString &name, const QString &arguments,
                    const QString &returns)
{
    // The schema arrives already quoted. Dollar quoting lets the bodies hold single-quoted
    // literals as written. Because the search_path is fixed, unqualified names in the bodies, such
    // as Invoice or SavedQueries, resolve in the catalog, then the schema, then temporary tables,
    // whatever search_path the caller has set.
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1.%2(%3) RETURNS %4 LANGUAGE plpgsql SECURITY DEFINER "
                          "SET search_path = pg_catalog, %1, pg_temp AS $fn$ ")
        .arg(schema, name, arguments, returns);
}

// The schema's quoted name as it stands inside a string literal of the
// function's body that format() reads.
QString inFormat(const QString &schema)
{
    // Inside the body the schema sits within a single-quoted literal that format() reads. A quote
    // must therefore be doubled for the literal, and a percent sign doubled so format() does not
    // take it as a placeholder. For example, my%s becomes my%%s.
    QString s = schema;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    s.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return s;
}

// Returns the CREATE OR REPLACE statements for the four functions, in the order of
// definerFunctions. The aging functions accept only names or steps from fixed lists. The batch
// close refuses names of the program's own tables. A refused argument raises SQLSTATE 22023 before
// anything is formatted with %I.
QStringList functionSql(const QString &schema)
{
    // The escaped form goes inside format() strings. The plain quoted schema goes where the SQL
    // text is not inside a literal.
    const QString s = inFormat(schema);
    QStringList sql;
    // Drops one of the aging's work tables.
    sql << definerHead(schema, QStringLiteral("torvale_aging_drop"), QStringLiteral("p_table text"),
                       QStringLiteral("void")) +
               QStringLiteral("BEGIN "
                              "IF p_table IS NULL OR NOT (lower(p_table) = ANY (%1)) THEN "
                              "RAISE EXCEPTION 'Not a work table of the aging: %', p_table "
                              "USING ERRCODE = '22023'; END IF; "
                              "EXECUTE format('DROP TABLE IF EXISTS %2.%I', lower(p_table)); "
                              "END $fn$")
                   .arg(textArray(agingWorkTables()), s);
    // The run's copies of the account's lines, their pairing and the paid
    // dates: the statements of the aging run, made in the schema.
    sql << definerHead(schema, QStringLiteral("torvale_aging_copy"),
                       QStringLiteral("p_step text, p_account bigint"), QStringLiteral("void")) +
               QStringLiteral(
                   "BEGIN "
                   "CASE p_step "
                   "WHEN 'CopyInvoiceRecords' THEN EXECUTE format('CREATE TABLE %1.ageinvoice AS "
                   "SELECT * FROM Invoice WHERE Account = $1') USING p_account; "
                   "WHEN 'CopyAdjustmentInvoiceRecords' THEN EXECUTE format('CREATE TABLE "
                   "%1.ageacinvoice AS SELECT * FROM ContainerInvoice WHERE Account = $1') USING p_account; "
                   "WHEN 'CopyPaidRecords' THEN EXECUTE format('CREATE TABLE %1.agepaid AS "
                   "SELECT * FROM Paid WHERE Account = $1') USING p_account; "
                   "WHEN 'CopyInvoicePaid' THEN EXECUTE format('CREATE TABLE %1.agematched AS "
                   "SELECT DISTINCT AgeInvoice.InvoiceNumber, AgeInvoice.Account, AgeInvoice.InvoiceDate, "
                   "AgeInvoice.CustomerName, AgeInvoice.ItemSerialNumber, AgeInvoice.TotalCharge, "
                   "AgePaid.AccountName, AgePaid.CashDate, AgePaid.CustomerPaymentAmount "
                   "FROM AgeInvoice INNER JOIN AgePaid ON "
                   "(AgeInvoice.ItemSerialNumber = AgePaid.ItemSerialNumber) AND "
                   "(AgeInvoice.Account = AgePaid.Account)'); "
                   "WHEN 'UpdatePaidStatus' THEN EXECUTE 'UPDATE AgeInvoice SET Pay = AgePaid.CashDate "
                   "FROM AgePaid WHERE AgeInvoice.AirWaybillReferenceNumber = "
                   "AgePaid.AirWaybillReferenceNumber'; "
                   "ELSE RAISE EXCEPTION 'Not a step of the aging: %', p_step USING ERRCODE = '22023'; "
                   "END CASE; "
                   "END $fn$")
                   .arg(s);
    // One bucket: the lines aged more than `lower` and less than `upper`
    // days on `day`.
    sql << definerHead(schema, QStringLiteral("torvale_aging_bucket"),
                       QStringLiteral("p_table text, p_day date, p_lower integer, p_upper integer"),
                       QStringLiteral("void")) +
               QStringLiteral(
                   "DECLARE t text := lower(p_table); "
                   "BEGIN "
                   "IF t IS NULL OR NOT (t = ANY (%1)) THEN "
                   "RAISE EXCEPTION 'Not a bucket table of the aging: %', p_table USING ERRCODE = '22023'; "
                   "END IF; "
                   "EXECUTE format('CREATE TABLE %2.%I AS SELECT * FROM %s WHERE "
                   "((CAST($1 AS DATE) - CAST(InvoiceDate AS DATE)) > $2 AND "
                   "(CAST($1 AS DATE) - CAST(InvoiceDate AS DATE)) < $3)', t, "
                   "CASE WHEN t LIKE 'daysac%' THEN 'AgeACInvoice' ELSE 'AgeInvoice' END) "
                   "USING p_day, p_lower, p_upper; "
                   "END $fn$")
                   .arg(textArray(agingBucketTables()), s);
    // New Batch: the work table is copied into its archive table and
    // emptied, and the two statements are kept in the saved-query table.
    QStringList reserved;
    // The names an archive table may not take: every schema table, the aging work tables and a few
    // more. They are compared lowercased against lower(p_archive).
    for (const TableDef &t : Schema::tables())
        reserved << t.name;
    reserved << agingWorkTables() << QStringLiteral("SavedQueries") << QStringLiteral("torvale_schema")
             << QStringLiteral("client") << QStringLiteral("GreenBookSH");
    // The archive name is refused when it is null or blank, longer than 63 bytes (PostgreSQL's
    // default identifier limit), in the reserved list, or starts with pg_. The row count is taken
    // right after the copy, before APAYTARVIN is emptied, and is returned. SavedQueries is created
    // when to_regclass cannot find it in the schema. The saved CopyTable text quotes the archive
    // name with doubled inner quotes.
    sql << definerHead(schema, QStringLiteral("torvale_close_batch"), QStringLiteral("p_archive text"),
                       QStringLiteral("bigint")) +
               QStringLiteral("DECLARE archived bigint; "
                              "BEGIN "
                              "IF p_archive IS NULL OR btrim(p_archive) = '' OR octet_length(p_archive) > 63 "
                              "OR lower(p_archive) = ANY (%1) OR p_archive LIKE 'pg\\_%' THEN "
                              "RAISE EXCEPTION 'The archive table cannot be named %', p_archive USING "
                              "ERRCODE = '22023'; "
                              "END IF; "
                              "EXECUTE format('CREATE TABLE %2.%I AS SELECT * FROM APAYTARVIN', p_archive); "
                              "GET DIAGNOSTICS archived = ROW_COUNT; "
                              "IF to_regclass(%3) IS NULL THEN "
                              "CREATE TABLE %4.SavedQueries (QueryName TEXT NOT NULL PRIMARY KEY, "
                              "QueryText TEXT NOT NULL); "
                              "END IF; "
                              "DELETE FROM SavedQueries WHERE QueryName = 'CopyTable'; "
                              "INSERT INTO SavedQueries (QueryName, QueryText) VALUES ('CopyTable', "
                              "'CREATE TABLE \"' || replace(p_archive, '\"', '\"\"') || '\" AS SELECT * FROM "
                              "APAYTARVIN'); "
                              "DELETE FROM SavedQueries WHERE QueryName = 'DeleteApay'; "
                              "INSERT INTO SavedQueries (QueryName, QueryText) VALUES ('DeleteApay', "
                              "'DELETE FROM APAYTARVIN'); "
                              "DELETE FROM APAYTARVIN; "
                              "RETURN archived; "
                              "END $fn$")
                   .arg(textArray(reserved), s, literal(schema + QStringLiteral(".savedqueries")), schema);
    return sql;
}

// Lists the names of tables, partitioned tables, views and materialized views (relkind r, p, v, m)
// in the current schema, exactly as the catalog stores them. The list is empty when nothing exists
// yet.
QStringList presentTables(Connection &connection)
{
    QStringList names;
    const QueryResult r = connection.query(
        QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
                       "n.oid = c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN "
                       "('r', 'p', 'v', 'm')"));
    for (const QVariantList &row : r.rows)
        names << row.at(0).toString();
    return names;
}

// The grants of `writeGrants()` on what exists, as (role, table, column or
// empty, privilege) with the table named in the schema.
struct Privilege
{
    QString role;
    QString table;
    // Empty for a table-wide grant. missing sends it as NULL so that a table check is chosen over
    // a column check.
    QString column;
    QString privilege;
};

// Expands writeGrants into one entry per privilege and per column. It drops absent tables and
// columns exactly as apply does, so missing checks what apply would have granted. For example, the
// collector's Account grant with nine existing columns and UPDATE yields nine entries. The table
// is held schema-qualified and quoted, e.g. "public"."account".
QVector<Privilege> expectedPrivileges(Connection &connection, const QString &schema)
{
    const QStringList present = presentTables(connection);
    QVector<Privilege> out;
    for (const TableGrant &g : writeGrants()) {
        if (!present.contains(g.table.toLower()))
            continue;
        const QString table = schema + QLatin1Char('.') + quotedName(g.table.toLower());
        const QString role = Roles::groupRole(g.job);
        if (g.columns.isEmpty()) {
            for (const QString &p : g.privileges)
                out.append({role, table, QString(), p});
            continue;
        }
        // A grant column not yet present on the table is skipped, not reported.
        const QStringList columns = connection.columnsOf(g.table);
        for (const QString &c : g.columns) {
            if (columns.contains(c.toLower()))
                for (const QString &p : g.privileges)
                    out.append({role, table, c.toLower(), p});
        }
    }
    return out;
}

} // namespace

// These are the names as the schema spells them. Callers lowercase them before matching the
// catalog.
QStringList collectorAccountColumns()
{
    return {QStringLiteral("ADDRESS1"), QStringLiteral("ADDRESS2"),   QStringLiteral("CITY"),
            QStringLiteral("STATE"),    QStringLiteral("ZIP"),        QStringLiteral("Email"),
            QStringLiteral("Status"),   QStringLiteral("LastWorked"), QStringLiteral("HVNotes")};
}

// Ten names: DAYS0 through DAYS120 in steps of 30, then DAYSAC0 through DAYSAC120. The bucket
// function reads AgeACInvoice for names starting with daysac after lowercasing, and AgeInvoice for
// the rest.
QStringList agingBucketTables()
{
    QStringList names;
    for (int lower : {0, 30, 60, 90, 120})
        names << QStringLiteral("DAYS%1").arg(lower);
    for (int lower : {0, 30, 60, 90, 120})
        names << QStringLiteral("DAYSAC%1").arg(lower);
    return names;
}

// Eight fixed work tables plus the ten bucket tables, 18 names. torvale_aging_drop accepts any of
// them, and the batch close refuses all of them as archive names.
QStringList agingWorkTables()
{
    QStringList names{QStringLiteral("AgeInvoice"),   QStringLiteral("AgePaid"),
                      QStringLiteral("AgeMatched"),   QStringLiteral("AGED"),
                      QStringLiteral("AgeACInvoice"), QStringLiteral("AgeACPaid"),
                      QStringLiteral("AgeACMatched"), QStringLiteral("AGEDAC")};
    return names + agingBucketTables();
}

// The lambda runs once, on the first call. Entries may name tables that a given database lacks,
// and apply and missing skip those. The administrator's entries overlap the other jobs' entries on
// tables such as Account, and those are granted twice.
const QVector<TableGrant> &writeGrants()
{
    static const QVector<TableGrant> all = [] {
        const QStringList write{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
        const QString collector = Roles::collector();
        const QString supervisor = Roles::supervisor();
        const QString bookkeeper = Roles::bookkeeper();
        QVector<TableGrant> g;
        // Collectors: their notes, recalls and contacts, and the account's
        // fields opened to them.
        g.append(
            {collector, QStringLiteral("Notes"), {QStringLiteral("INSERT"), QStringLiteral("UPDATE")}, {}});
        g.append({collector, QStringLiteral("Recall"), write, {}});
        g.append({collector, QStringLiteral("Contacts"), write, {}});
        // A named column list turns this into a per-column UPDATE grant, limited to the fields in
        // collectorAccountColumns.
        g.append(
            {collector, QStringLiteral("Account"), {QStringLiteral("UPDATE")}, collectorAccountColumns()});
        // Supervisors: accounts whole, new and deleted, what hangs on them,
        // the collectors and the portfolios.
        for (const char *table : {"Account", "Notes", "Recall", "Contacts", "Collectors", "Portfolio"})
            g.append({supervisor, QString::fromLatin1(table), write, {}});
        // Bookkeepers: the ledger and the payment work table (the batch's
        // close and its archive go through the owner's function).
        for (const char *table : {"GreenBook", "APAYTARVIN"})
            g.append({bookkeeper, QString::fromLatin1(table), write, {}});
        // Everybody ages accounts: the run's marker.
        for (const QString &job : Roles::jobs())
            g.append({job, QStringLiteral("AgeMarker"), write, {}});
        // The administrator: every table but the audit trail, which nobody
        // writes but its triggers.
        for (const TableDef &t : Schema::tables()) {
            // A case-insensitive match keeps the audit table out whatever its spelling in
            // Schema::tables.
            if (t.name.compare(QLatin1String(auditTable), Qt::CaseInsensitive) != 0)
                g.append(
                    {Roles::administrator(), t.name, write + QStringList{QStringLiteral("TRUNCATE")}, {}});
        }
        return g;
    }();
    return all;
}

// Lines come in this order: missing roles, missing functions, then, only when every role exists,
// the default-privilege line and one grants line per role lacking anything.
QStringList missing(Connection &connection)
{
    QStringList out;
    if (connection.dialect().isSqlite())
        return out;
    const QStringList roles = groupRoles();
    QStringList existing;
    // Collects which of the group roles exist on the server.
    for (const QVariantList &row :
         connection
             .query(QStringLiteral("SELECT rolname FROM pg_catalog.pg_roles WHERE rolname = ANY (%1)")
                        .arg(textArray(roles)))
             .rows)
        existing << row.at(0).toString();
    for (const QString &role : roles) {
        if (!existing.contains(role))
            out << QStringLiteral("role %1").arg(role);
    }
    QStringList functions;
    for (const DefinerFunction &f : definerFunctions())
        functions << f.name;
    QStringList made;
    // A function counts when a SECURITY DEFINER function of that name exists in the current
    // schema. Argument types are not compared.
    for (const QVariantList &row :
         connection
             .query(
                 QStringLiteral("SELECT p.proname FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n "
                                "ON n.oid = p.pronamespace WHERE n.nspname = current_schema() AND "
                                "p.prosecdef AND p.proname = ANY (%1)")
                     .arg(textArray(functions)))
             .rows)
        made << row.at(0).toString();
    for (const QString &f : functions) {
        if (!made.contains(f))
            out << QStringLiteral("function %1").arg(f);
    }
    // has_table_privilege and has_column_privilege raise an error for a role that does not exist,
    // so the grant checks run only when all the roles are there.
    if (existing.size() != roles.size())
        return out;

    // Quoted, so expectedPrivileges builds table names such as "public"."notes".
    const QString schema = quotedName(currentSchema(connection));
    QStringList lacking;
    for (const QString &role : roles) {
        // A role lacks reading when any table or view of the schema denies it SELECT, or the
        // schema denies it USAGE. For example, one table made outside the default privileges
        // brings the count to 1.
        const int unread =
            connection
                .scalar(QStringLiteral(
                            "SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                            "ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND "
                            "c.relkind IN ('r', 'p', 'v', 'm') AND "
                            "(NOT has_table_privilege(%1, c.oid, 'SELECT') OR "
                            "NOT has_schema_privilege(%1, n.oid, 'USAGE'))")
                            .arg(literal(role)))
                .toInt();
        if (unread > 0)
            lacking << role;
    }
    const QVector<Privilege> expected = expectedPrivileges(connection, schema);
    if (!expected.isEmpty()) {
        QStringList rows;
        // Each expected grant becomes one VALUES row, such as ('<role>', '"public"."account"',
        // 'city', 'UPDATE'). One query then returns every role that lacks at least one.
        for (const Privilege &p : expected)
            rows << QStringLiteral("(%1, %2, %3, %4)")
                        .arg(literal(p.role), literal(p.table),
                             p.column.isEmpty() ? QStringLiteral("NULL::text") : literal(p.column),
                             literal(p.privilege));
        const QueryResult r = connection.query(
            QStringLiteral("SELECT DISTINCT v.r FROM (VALUES %1) v(r, t, c, p) WHERE CASE WHEN v.c IS NULL "
                           "THEN NOT has_table_privilege(v.r, v.t, v.p) ELSE NOT "
                           "has_column_privilege(v.r, v.t, v.c, v.p) END")
                .arg(rows.join(QStringLiteral(", "))));
        for (const QVariantList &row : r.rows)
            lacking << row.at(0).toString();
    }
    // Counts default-privilege entries for tables that the current user set in this schema. Zero
    // means apply's ALTER DEFAULT PRIVILEGES has not run as this user, so tables made later would
    // not be readable. It is reported once, not per role.
    const int defaults =
        connection
            .scalar(QStringLiteral(
                "SELECT count(*) FROM pg_catalog.pg_default_acl d JOIN pg_catalog.pg_namespace n "
                "ON n.oid = d.defaclnamespace WHERE n.nspname = current_schema() AND "
                "d.defaclrole = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = "
                "current_user) AND d.defaclobjtype = 'r'"))
            .toInt();
    if (defaults == 0)
        out << QStringLiteral("grants on tables made later");
    // A role may be listed by both the read check and the write check. Each role is reported once,
    // in groupRoles order.
    lacking.removeDuplicates();
    for (const QString &role : roles) {
        if (lacking.contains(role))
            out << QStringLiteral("grants for %1").arg(role);
    }
    return out;
}

// Runs in this order: roles, then functions with their EXECUTE, then schema-wide reading, then
// default privileges, then write grants, then the audit revoke. The roles must exist before any
// GRANT names them. The audit revoke comes last, so it removes whatever write on that table a
// group held before.
void apply(Connection &connection)
{
    if (connection.dialect().isSqlite())
        return;
    const QStringList roles = groupRoles();
    for (const QString &role : roles) {
        // Roles belong to the whole server: another database (or another
        // init running now) may have made it first.
        connection.exec(
            QStringLiteral("DO $do$ BEGIN "
                           "IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = %1) THEN "
                           "CREATE ROLE %2 NOLOGIN; END IF; "
                           "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; "
                           "END $do$")
                .arg(literal(role), quotedName(role)));
    }
    const QString schema = quotedName(currentSchema(connection));
    const QString everybody = roles.join(QStringLiteral(", "));
    for (const QString &sql : functionSql(schema))
        connection.exec(sql);
    for (const DefinerFunction &f : definerFunctions()) {
        // Names the function with its argument types, e.g. "public".torvale_close_batch(text), as
        // REVOKE and GRANT need.
        const QString function = QStringLiteral("%1.%2(%3)").arg(schema, f.name, f.signature);
        // CREATE OR REPLACE keeps a function's earlier privileges, and PostgreSQL gives PUBLIC
        // EXECUTE on new functions. Revoking from PUBLIC and every group first leaves EXECUTE with
        // only the jobs listed.
        connection.exec(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC, %2").arg(function, everybody));
        QStringList allowed;
        for (const QString &job : f.jobs)
            allowed << Roles::groupRole(job);
        connection.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2")
                            .arg(function, allowed.join(QStringLiteral(", "))));
    }

    // Reading applies to the tables and sequences that exist now. USAGE on sequences lets inserts
    // draw serial defaults.
    connection.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, everybody));
    connection.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, everybody));
    connection.exec(
        QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, everybody));
    // What the schema's owner makes later (a run's work tables, a batch's
    // archive) is read by everybody as well.
    connection.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT ON TABLES TO %2")
                        .arg(schema, everybody));
    // Default privileges cover only objects later made in the schema by the role running this
    // statement. missing checks exactly that role, current_user.
    connection.exec(
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT USAGE, SELECT ON SEQUENCES TO %2")
            .arg(schema, everybody));
    // Read after the functions and reads. Tables absent now get no write grant, and a later apply
    // grants them once they exist.
    const QStringList present = presentTables(connection);
    for (const TableGrant &g : writeGrants()) {
        if (!present.contains(g.table.toLower()))
            continue;
        const QString table = schema + QLatin1Char('.') + quotedName(g.table.toLower());
        const QString role = quotedName(Roles::groupRole(g.job));
        if (g.columns.isEmpty()) {
            connection.exec(QStringLiteral("GRANT %1 ON TABLE %2 TO %3")
                                .arg(g.privileges.join(QStringLiteral(", ")), table, role));
            continue;
        }
        // Only the grant's columns that exist are named. One statement is issued per privilege,
        // e.g. GRANT UPDATE ("city", "state") ON TABLE "public"."account" TO the collector group.
        const QStringList columns = connection.columnsOf(g.table);
        QStringList quoted;
        for (const QString &c : g.columns) {
            if (columns.contains(c.toLower()))
                quoted << quotedName(c.toLower());
        }
        if (quoted.isEmpty())
            continue;
        for (const QString &p : g.privileges)
            connection.exec(QStringLiteral("GRANT %1 (%2) ON TABLE %3 TO %4")
                                .arg(p, quoted.join(QStringLiteral(", ")), table, role));
    }
    // The audit trail: read by everybody, written by nobody.
    if (present.contains(QString::fromLatin1(auditTable).toLower()))
        connection.exec(QStringLiteral("REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON TABLE %1.%2 FROM %3")
                            .arg(schema, quotedName(QString::fromLatin1(auditTable).toLower()), everybody));
}

// Uses session_user, so a SET ROLE does not change the answer. pg_has_role with MEMBER also counts
// membership through other roles. The session's user gets the administrator job without the group
// when it is a member of the schema owner's role or a superuser. Jobs come back in Roles::jobs
// order, and the list is empty when none applies.
std::optional<QStringList> sessionJobs(Connection &connection)
{
    if (connection.dialect().isSqlite())
        return std::nullopt;
    QStringList members;
    for (const QVariantList &row :
         connection
             .query(QStringLiteral("SELECT rolname FROM pg_catalog.pg_roles WHERE rolname = ANY (%1) AND "
                                   "pg_has_role(session_user, oid, 'MEMBER')")
                        .arg(textArray(groupRoles())))
             .rows)
        members << row.at(0).toString();
    const bool owner =
        connection
            .scalar(QStringLiteral("SELECT pg_has_role(session_user, n.nspowner, 'MEMBER') OR "
                                   "(SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = session_user) "
                                   "FROM pg_catalog.pg_namespace n WHERE n.nspname = current_schema()"))
            .toBool();
    QStringList jobs;
    for (const QString &job : Roles::jobs()) {
        if (members.contains(Roles::groupRole(job)) || (owner && job == Roles::administrator()))
            jobs << job;
    }
    return jobs;
}

} // namespace torvale::SchemaRights
