/*
 * Describes the database as tables, columns and indexes built once in memory, renders them as SQL
 * for the connection's dialect, and inspects or brings a live database up to that description.
 * buildTables and buildPlacementTable fill static definitions that Schema::tables, placementTable,
 * table and canonicalName cache on first use; createTableSql and createIndexSql turn them into
 * statements through a Dialect. init reads the installed version, refuses a newer or foreign
 * database, collects the missing parts, then in one transaction creates or extends tables,
 * indexes, views, val functions, audit parts and rights and records the version. SchemaCheck::of
 * runs the same inspection without changing anything, and problems turns what it finds into
 * messages.
 */
#include "core/db/Schema.h"
#include "core/db/SchemaCheck.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/SchemaAudit.h"
#include "core/db/SchemaRights.h"

#include <QHash>

namespace torvale {

namespace {

using T = ColumnType;

// A plain, non-key column; a length of 0 means no declared length, so columnSql adds no length
// check for it on SQLite.
ColumnDef col(const char *name, ColumnType type, int length = 0)
{
    ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.length = length;
    return c;
}

// A natural key: columnSql makes it NOT NULL PRIMARY KEY, and init refuses to add such a column to
// a table that already exists.
ColumnDef keyCol(const char *name, ColumnType type, int length = 0)
{
    ColumnDef c = col(name, type, length);
    c.key = true;
    return c;
}

// The AutoKey column RecId. hasSurrogateKey only looks at the last column, so every table here
// appends this one last. Because it is flagged key, keyColumn returns "RecId" for a table whose
// only key it is.
ColumnDef surrogate()
{
    ColumnDef c = col("RecId", T::AutoKey);
    c.key = true;
    return c;
}

// The column entries are copied as text, prefixes such as "upper:" or "desc:" included;
// createIndexSql reads those prefixes later. Every index built here leaves unique false.
IndexDef idx(const char *name, std::initializer_list<const char *> columns, bool unique = false)
{
    QStringList names;
    for (const char *column : columns)
        names << QString::fromLatin1(column);
    return IndexDef{QString::fromLatin1(name), std::move(names), unique};
}

// Shared by the four Risk tables so that their columns cannot drift apart. Names such as "0-30"
// and "120+" are not plain identifiers; every statement here that names them passes them through
// dialect.ident.
QVector<ColumnDef> riskColumns()
{
    return {col("AccountNumber", T::Integer), col("TotalBalance", T::Amount), col("0-30", T::Amount),
            col("31-60", T::Amount),          col("61-90", T::Amount),        col("91-120", T::Amount),
            col("120+", T::Amount),           col("91+Percent", T::Number)};
}

// GreenBook's columns without its surrogate key. ledgerViewSql selects exactly these names, so a
// column added here appears in both the table and the GreenBookSH view.
QVector<ColumnDef> ledgerColumns()
{
    return {col("DateReceived", T::Date), col("AccountNumber", T::Text), col("AccountName", T::Text),
            col("CheckNo", T::Text),      col("CheckAmount", T::Amount), col("LInitial", T::Text),
            col("ProcessDate", T::Text),  col("PInitial", T::Text),      col("BatchNumber", T::Text),
            col("SplitCheck", T::Text, 1)};
}

// The order of this vector is the order in which init creates tables and missingParts reports
// them. Schema::table keeps pointers into the static copy of this vector, so that copy must never
// be changed once built.
QVector<TableDef> buildTables()
{
    QVector<TableDef> t;

    // Account-side tables.
    t.append({QStringLiteral("Account"),
              {keyCol("Account", T::Integer), col("Company", T::Text),     col("ADDRESS1", T::Text),
               col("ADDRESS2", T::Text),      col("CITY", T::Text),        col("STATE", T::Text, 2),
               col("ZIP", T::Text, 10),       col("Phone", T::Text),       col("Fax", T::Text),
               col("Status", T::Text, 5),     col("Balance", T::Amount),   col("Notes", T::LongText),
               col("Start", T::Date),         col("WatchStatus", T::Text), col("WatchReason", T::Text),
               col("Collector", T::Text, 3),  col("HVNotes", T::LongText), col("Email", T::Text, 35),
               col("Contact", T::Text, 30),   col("COM", T::Text),         col("LastWorked", T::DateTime)},
              // What the account lists filter and sort by, written as their
              // statements write it, with ties by account number.
              {idx("account_collector_upper", {"upper:Collector", "Account"}),
               idx("account_state_upper", {"upper:STATE", "Account"}),
               idx("account_company_lower", {"lower:Company", "Account"}),
               idx("account_balance_order", {"nulls-last:Balance", "desc:Balance", "Account"}),
               idx("account_lastworked", {"LastWorked", "Account"}),
               // The account numbers alone: the key walk of a list in
               // account order (SQLite's own key lives in the table's rows).
               idx("account_key", {"Account"})}});
    t.append({QStringLiteral("Notes"),
              {col("Account", T::Integer), col("Note", T::LongText), col("Code", T::Text),
               col("Date", T::DateTime), surrogate()},
              {idx("notes_account_date", {"Account", "Date"})}});
    t.append({QStringLiteral("Recall"),
              {col("RecallDate", T::Date), col("RecallTime", T::Time), col("Collector", T::Text),
               col("Account", T::Integer), col("Status", T::Text), col("Task", T::Text), surrogate()},
              // My Recalls: a collector's open recalls up to a day, in the order listed.
              {idx("recall_account_date", {"Account", "RecallDate"}),
               idx("recall_collector_due", {"Collector", "Status", "RecallDate", "RecallTime", "Account"})}});
    t.append(
        {QStringLiteral("Contacts"),
         {col("Account", T::Integer), col("ContactName", T::Text), col("Email", T::Text),
          col("Phone", T::Text), col("Fax", T::Text), col("MakeCall", T::Bool), col("SendEmail", T::Bool),
          col("SendFax", T::Bool), surrogate()},
         {idx("contacts_account_name", {"Account", "ContactName"}), idx("contacts_name", {"ContactName"})}});
    // Exactly two columns: new collectors are inserted by position.
    t.append(
        {QStringLiteral("Collectors"), {keyCol("COLID", T::Text, 3), col("CollectorName", T::Text, 50)}, {}});
    // The people who sign on to a shared server: their login role, the
    // collector ID they work under, the name that signs their work, and
    // whether they are disabled (1). Filled by torvale-admin user.
    {
        ColumnDef disabled = col("Disabled", T::Integer);
        disabled.defaultValue = QStringLiteral("0");
        t.append({QStringLiteral("Users"),
                  {keyCol("Login", T::Text, 63), col("CollectorID", T::Text, 3), col("FullName", T::Text, 50),
                   disabled},
                  {}});
    }
    // One column and no key: keyColumn returns an empty string and hasSurrogateKey returns false
    // for it.
    t.append({QStringLiteral("Portfolio"), {col("PortfolioName", T::Text)}, {}});
    t.append({QStringLiteral("CONTACT1"),
              {col("outid", T::Integer), col("comtype", T::Text), col("current", T::Amount),
               col("balx", T::Amount), col("colid", T::Text), col("Start", T::Date), col("Com", T::Text),
               col("Status", T::Text)},
              {idx("contact1_colid_upper", {"upper:colid"})}});
    // Four tables with identical columns; each gets one index named after the lower-cased table
    // name, e.g. RiskTenThous gets "risktenthous_account".
    for (const char *name : {"RiskHundredThous", "RiskFiftyThous", "RiskTenThous", "RiskOneThous"}) {
        const QString lower = QString::fromLatin1(name).toLower();
        t.append({QString::fromLatin1(name),
                  riskColumns(),
                  {IndexDef{lower + QStringLiteral("_account"), {QStringLiteral("AccountNumber")}, false}}});
    }

    // Receivables.
    t.append({QStringLiteral("Invoice"),
              {col("Account", T::Integer),
               col("InvoiceNumber", T::Text),
               col("InvoiceDate", T::Date),
               col("ItemSerialNumber", T::Integer),
               col("ItemNumber", T::Text),
               col("CustomerName", T::Text),
               col("origincity", T::Text),
               col("ShipmentDestination", T::Text),
               col("TotalCharge", T::Amount),
               col("Pay", T::Date),
               col("AirbillDate", T::Date),
               col("AirWaybillReferenceNumber", T::Integer),
               col("ChargeCodeType", T::Text),
               col("AdjustmentCode", T::Text),
               col("Invoice", T::Text),
               col("Name", T::Text),
               col("Address1", T::Text),
               col("Address2", T::Text),
               col("City", T::Text),
               col("State", T::Text),
               col("ZipCode", T::Text),
               col("Country", T::Text),
               col("Phone1", T::Text),
               col("Phone2", T::Text),
               col("Fax", T::Text),
               col("ReferenceNum", T::Text),
               col("ContactName", T::Text),
               col("Email", T::Text),
               col("Website", T::Text),
               surrogate()},
              {idx("invoice_account", {"Account"}), idx("invoice_serial", {"ItemSerialNumber"}),
               idx("invoice_number_value", {"val:InvoiceNumber"})}});

    // The client delivers payments under compact names; the payment screen's
    // paid check reads three older names with blanks. Two of them are the
    // same data as a compact column, so they are generated from it and can
    // never disagree with it; the process date has no compact twin and is a
    // column of its own.
    ColumnDef awbSerial = col("Air Waybill serial number", T::Text);
    // columnSql turns a column with a source into a GENERATED ALWAYS AS … STORED column; this one
    // is Text over an Integer source, so the source goes through dialect.asText first.
    awbSerial.generatedFrom = QStringLiteral("ItemSerialNumber");
    // Integer over an Integer source, so the generated expression is the quoted source column
    // alone.
    ColumnDef accountNumber = col("account number", T::Integer);
    accountNumber.generatedFrom = QStringLiteral("Account");
    // Paid holds no key of its own, natural or surrogate, so keyColumn returns empty and
    // hasSurrogateKey returns false.
    t.append({QStringLiteral("Paid"),
              {col("Account", T::Integer), col("AccountName", T::Text), col("ItemNumber", T::Text),
               col("ItemSerialNumber", T::Integer), col("CustomerPaymentAmount", T::Amount),
               col("CashDate", T::Date), col("AirWaybillReferenceNumber", T::Integer),
               col("Process Date", T::Date), awbSerial, accountNumber},
              {idx("paid_account", {"Account"}), idx("paid_serial", {"ItemSerialNumber"}),
               idx("paid_awb_serial", {"Air Waybill serial number"})}});
    t.append({QStringLiteral("ContainerInvoice"),
              {col("Account", T::Integer), col("InvoiceDate", T::Date), col("ItemSerialNumber", T::Integer),
               col("AirWaybillReferenceNumber", T::Integer), col("ActionCode", T::Text),
               col("TotalCharge", T::Amount)},
              {idx("containerinvoice_account", {"Account"})}});
    t.append({QStringLiteral("AdjustmentTable"),
              {col("ItemSerialNumber", T::Integer), col("TotalCharge", T::Amount),
               col("AccountNumber", T::Integer), col("AirWaybillReferenceNumber", T::Integer),
               col("AirbillDate", T::Date), col("InvoiceNumber", T::Text), col("InvoiceDate", T::Date),
               col("CustomerName", T::Text), col("InitiatedBy", T::Text), col("DtInitiated", T::DateTime),
               col("AdjustmentCode", T::Text), col("Remarks", T::LongText), surrogate()},
              {idx("adjustment_account", {"AccountNumber"}), idx("adjustment_invoice", {"InvoiceNumber"})}});

    // The payment work table: its first seven columns are addressed by position.
    ColumnDef adjustment = col("Adjustment", T::Amount);
    // The default is written into the SQL as raw text, giving DEFAULT 0; a row inserted without an
    // Adjustment gets 0 rather than NULL.
    adjustment.defaultValue = QStringLiteral("0");
    // The natural key AirBill is the sixth column, not the first; keyColumn finds it because it
    // takes the first column flagged key, wherever that column stands.
    t.append({QStringLiteral("APAYTARVIN"),
              {col("Account", T::Text), col("Invoice", T::Text), col("Airline", T::Text, 3),
               col("Origin", T::Text, 3), col("Destination", T::Text), keyCol("AirBill", T::Text, 8),
               col("Payment", T::Amount), col("Company", T::Text), col("Page", T::Integer), adjustment,
               col("Y", T::Text), col("Item", T::Text)},
              {idx("apaytarvin_page", {"Page"})}});

    // The ledger book.
    QVector<ColumnDef> greenBook = ledgerColumns();
    // Appended after the shared ledger columns so that RecId is last and hasSurrogateKey sees it.
    greenBook.append(surrogate());
    t.append({QStringLiteral("GreenBook"),
              greenBook,
              {idx("greenbook_checkno", {"CheckNo"}), idx("greenbook_received", {"DateReceived"}),
               idx("greenbook_name", {"AccountName"}), idx("greenbook_account", {"AccountNumber"})}});
    // GreenBookSH, the ledger as the account-number check search reads it,
    // is a view over GreenBook (ledgerViewSql); a database that holds a
    // table of that name keeps it.

    // The files torvale-admin load has loaded, so that none is loaded twice
    // by mistake: a file is known by the SHA-256 of its bytes.
    t.append({QStringLiteral("LoadLog"),
              {col("FileName", T::Text), col("FileSize", T::Integer), col("Sha256", T::Text, 64),
               col("TableName", T::Text), col("RowCount", T::Integer), col("LoadedAt", T::DateTime),
               col("LoadedBy", T::Text), surrogate()},
              {idx("loadlog_sha256", {"Sha256"})}});
    // The aging's work tables are made by each run; this one row says which
    // account they hold (none after a failed run), so a window never shows
    // another account's buckets under its own number.
    t.append({QStringLiteral("AgeMarker"),
              {col("Account", T::Integer), col("RunNumber", T::Integer), col("AgedOn", T::Date)},
              {}});
    // The audit trail (SchemaAudit.h): one entry per change of the audited
    // tables, written by the database's triggers and never changed.
    t.append({QStringLiteral("AuditLog"),
              {col("ChangedAt", T::DateTime), col("ChangedBy", T::Text), col("Workstation", T::Text),
               col("TableName", T::Text), col("RowKey", T::Text), col("Account", T::Integer),
               col("Action", T::Text), col("Changes", T::LongText), surrogate()},
              {idx("auditlog_table_key", {"TableName", "RowKey"}), idx("auditlog_changedat", {"ChangedAt"}),
               idx("auditlog_account", {"Account", "ChangedAt"})}});
    return t;
}

// PlacedAccounts is kept out of tables(), so init, missingParts and installedVersion never create,
// require or count it; only initPlacementRegister makes it, while table() and canonicalName still
// know its names.
TableDef buildPlacementTable()
{
    TableDef t;
    t.name = QStringLiteral("PlacedAccounts");
    // The column order of the register, which placementColumnNames repeats.
    static const char *const names[] = {"PlacedDate",
                                        "ClientName",
                                        "ClientPhone",
                                        "ClientEmail",
                                        "AccountName",
                                        "AccountNumber",
                                        "Address1",
                                        "Address2",
                                        "AmountDue",
                                        "AuthorizedBy",
                                        "City",
                                        "ClientAddress1",
                                        "ClientAddress2",
                                        "ClientCity",
                                        "ClientContact",
                                        "ClientFax",
                                        "ClientState",
                                        "ClientZip",
                                        "Comments",
                                        "ContactName",
                                        "Country",
                                        "EarliestInvDate",
                                        "Email",
                                        "Fax",
                                        "GuarantorCity",
                                        "GuarantorPhone",
                                        "GuarantorSSN",
                                        "GuarantorState",
                                        "GuarantorStreet",
                                        "GuarantorZip",
                                        "Notes",
                                        "PaymentDueDate",
                                        "PersonalGuarantor",
                                        "Phone1",
                                        "Phone2",
                                        "ReferenceNum",
                                        "State",
                                        "Status",
                                        "ToFollowAdCopy",
                                        "ToFollowContactNotes",
                                        "ToFollowContract",
                                        "ToFollowCreditAppl",
                                        "ToFollowDeliveryProof",
                                        "ToFollowInvoice",
                                        "ToFollowItemStatement",
                                        "ToFollowLetterAgreem",
                                        "ToFollowNSF",
                                        "Website",
                                        "ZipCode"};
    for (const char *name : names) {
        const QString n = QString::fromLatin1(name);
        ColumnType type = T::Text;
        // Everything is Text unless a rule below matches; the first matching rule wins. For
        // example "ToFollowNSF" starts with "ToFollow" and becomes Bool, while "EarliestInvDate"
        // becomes Date.
        if (n == QLatin1String("PlacedDate") || n == QLatin1String("EarliestInvDate") ||
            n == QLatin1String("PaymentDueDate"))
            type = T::Date;
        else if (n == QLatin1String("AmountDue"))
            type = T::Amount;
        else if (n.startsWith(QLatin1String("ToFollow")) || n == QLatin1String("PersonalGuarantor"))
            type = T::Bool;
        else if (n == QLatin1String("Notes") || n == QLatin1String("Comments"))
            type = T::LongText;
        // No length is given, so none of these columns gets a length check on SQLite.
        t.columns.append(col(name, type));
    }
    t.columns.append(surrogate());
    t.indexes.append(idx("placedaccounts_date", {"PlacedDate"}));
    return t;
}

// The whole-number columns that hold more than 32 bits: the size of a
// loaded file (PostgreSQL's INTEGER ends at 2 GiB; SQLite's is 64 bits).
bool isWideInteger(const ColumnDef &c, const TableDef &table)
{
    // Exactly one column qualifies. columnType and narrowWideColumns both ask this, so another
    // wide column must be named here for it to get BIGINT and to be widened on PostgreSQL.
    return c.type == T::Integer && table.name == QLatin1String("LoadLog") &&
           c.name == QLatin1String("FileSize");
}

QString columnType(const Dialect &dialect, const ColumnDef &c, const TableDef &table)
{
    // On SQLite the ordinary integer type is already 64 bits, so only PostgreSQL needs BIGINT.
    if (!dialect.isSqlite() && isWideInteger(c, table))
        return QStringLiteral("BIGINT");
    return dialect.typeName(c.type, c.length);
}

QString columnSql(const Dialect &dialect, const ColumnDef &c, const TableDef &table)
{
    const QString name = dialect.ident(c.name);
    // The quoted name is followed by the dialect's type; on SQLite a Text column of length 2, such
    // as STATE, then ends with a CHECK that its length is at most 2.
    QString sql = name + QLatin1Char(' ') + columnType(dialect, c, table);
    // A generated column returns early: it gets no key, default or check, since its value always
    // comes from its source column.
    if (!c.generatedFrom.isEmpty()) {
        const QString source = dialect.ident(c.generatedFrom);
        const QString expr = c.type == T::Text ? dialect.asText(source) : source;
        sql += QStringLiteral(" GENERATED ALWAYS AS (%1) STORED").arg(expr);
        return sql;
    }
    // AutoKey columns are left with what dialect.typeName gives them; only natural keys get NOT
    // NULL PRIMARY KEY here.
    if (c.key && c.type != T::AutoKey) {
        // A table has one natural key at the most; it is its primary key.
        sql += QStringLiteral(" NOT NULL PRIMARY KEY");
    }
    if (!c.defaultValue.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + c.defaultValue;
    // PostgreSQL enforces a text's length through its type; SQLite does the
    // same through a check, so both refuse an over-long value alike.
    if (dialect.isSqlite() && c.type == T::Text && c.length > 0)
        sql += QStringLiteral(" CHECK (length(%1) <= %2)").arg(name).arg(c.length);
    return sql;
}

// PostgreSQL's val over text: the leading number after left-trimming, else 0. For example '
// 12.5abc' gives 12.5, '-3' gives -3, 'abc' gives 0 because the pattern finds no match and
// COALESCE turns the NULL into 0. IMMUTABLE lets PostgreSQL accept it inside an index expression.
QString pgValFunction()
{
    return QStringLiteral(
        "CREATE OR REPLACE FUNCTION val(t text) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ "
        "SELECT COALESCE(CAST(substring(ltrim(t) from '^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)') AS numeric), "
        "0) $$");
}

// The numeric overload, so that val also resolves on a numeric argument; NULL gives 0.
// pgValFunctions expects both overloads to be present.
QString pgValNumberFunction()
{
    return QStringLiteral(
        "CREATE OR REPLACE FUNCTION val(n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ "
        "SELECT COALESCE(n, 0) $$");
}

// init creates this view only when no table or view of that name exists.
QString clientViewSql(const Dialect &dialect)
{
    // The payment screen's first record source; its rows are never shown.
    return dialect.createView(QStringLiteral("client"), QStringLiteral("SELECT * FROM invoice"));
}

// The columns are listed by name rather than with *, so the view leaves out GreenBook's RecId.
QString ledgerViewSql(const Dialect &dialect)
{
    QStringList names;
    for (const ColumnDef &c : ledgerColumns())
        names << c.name;
    return dialect.createView(
        QStringLiteral("greenbooksh"),
        QStringLiteral("SELECT %1 FROM greenbook").arg(names.join(QStringLiteral(", "))));
}

} // namespace

// The first column flagged key, natural or surrogate: Account gives "Account", Notes gives
// "RecId", and a table without a key gives an empty string.
QString TableDef::keyColumn() const
{
    for (const ColumnDef &c : columns) {
        if (c.key)
            return c.name;
    }
    return QString();
}

// Only the last column is looked at; a RecId placed anywhere else would not count.
bool TableDef::hasSurrogateKey() const
{
    return !columns.isEmpty() && columns.last().type == ColumnType::AutoKey;
}

// Built on the first call and kept for the program's life; returning a reference lets table() keep
// pointers into it.
const QVector<TableDef> &Schema::tables()
{
    static const QVector<TableDef> all = buildTables();
    return all;
}

// Built on the first call, like tables(), and kept apart from that list.
const TableDef &Schema::placementTable()
{
    static const TableDef table = buildPlacementTable();
    return table;
}

// Both sources are function-local statics, so the pointers in this map stay valid for the
// program's life.
const TableDef *Schema::table(const QString &name)
{
    static const QHash<QString, const TableDef *> byName = [] {
        QHash<QString, const TableDef *> map;
        for (const TableDef &t : tables())
            map.insert(t.name.toLower(), &t);
        map.insert(placementTable().name.toLower(), &placementTable());
        return map;
    }();
    // The lookup ignores case: "greenbook" and "GREENBOOK" both find GreenBook, and an unknown
    // name gives nullptr.
    return byName.value(name.toLower(), nullptr);
}

// 0 means an unknown table, an unknown column, or a column without a declared length; for example
// ("users", "login") gives 63.
int Schema::columnLength(const QString &tableName, const QString &column)
{
    if (const TableDef *t = table(tableName)) {
        for (const ColumnDef &c : t->columns) {
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.length;
        }
    }
    return 0;
}

// Tables and columns share one map keyed by lower case. Where names differ only in case the later
// definition wins: Account's "COM" and CONTACT1's "Com" both map from "com", which yields "Com".
QString Schema::canonicalName(const QString &name)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        auto add = [&map](const TableDef &t) {
            map.insert(t.name.toLower(), t.name);
            for (const ColumnDef &c : t.columns)
                map.insert(c.name.toLower(), c.name);
        };
        for (const TableDef &t : tables())
            add(t);
        add(placementTable());
        return map;
    }();
    // A name that no definition knows comes back unchanged.
    return names.value(name.toLower(), name);
}

// Columns appear in definition order, which the tables addressed by position rely on.
QString Schema::createTableSql(const Dialect &dialect, const TableDef &table)
{
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << columnSql(dialect, c, table);
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(dialect.ident(table.name), cols.join(QStringLiteral(", ")));
}

// Each column entry may carry one prefix that turns it into an expression: "upper:Collector" gives
// upper of the quoted Collector, "desc:Balance" gives the quoted Balance DESC, and
// "nulls-last:Balance" gives a case expression that is 1 for NULL, so NULLs sort after values.
// Only the first matching prefix applies, and each mid() skips exactly that prefix's length (4, 6,
// 6, 11, 5).
QStringList Schema::createIndexSql(const Dialect &dialect, const TableDef &table)
{
    QStringList out;
    for (const IndexDef &i : table.indexes) {
        QStringList parts;
        for (const QString &c : i.columns) {
            if (c.startsWith(QLatin1String("val:")))
                parts << QLatin1Char('(') + dialect.val(dialect.ident(c.mid(4))) + QLatin1Char(')');
            else if (c.startsWith(QLatin1String("upper:")))
                parts << QStringLiteral("upper(%1)").arg(dialect.ident(c.mid(6)));
            else if (c.startsWith(QLatin1String("lower:")))
                parts << QStringLiteral("lower(%1)").arg(dialect.ident(c.mid(6)));
            else if (c.startsWith(QLatin1String("nulls-last:")))
                parts << QStringLiteral("(case when %1 is null then 1 else 0 end)")
                             .arg(dialect.ident(c.mid(11)));
            else if (c.startsWith(QLatin1String("desc:")))
                parts << dialect.ident(c.mid(5)) + QStringLiteral(" DESC");
            else
                parts << dialect.ident(c);
        }
        // IF NOT EXISTS makes each statement a no-op on a database that already has the index, so
        // callers can run them all every time.
        out << QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), dialect.ident(i.name),
                        dialect.ident(table.name), parts.join(QStringLiteral(", ")));
    }
    return out;
}

// The highest recorded version; -1 when the version table is empty, or when it is absent but any
// of this program's tables exist; 0 when neither is found.
int Schema::installedVersion(Connection &connection)
{
    if (connection.tableExists(QStringLiteral("torvale_schema"))) {
        const QVariant v = connection.scalar(QStringLiteral("SELECT max(version) FROM torvale_schema"));
        return v.isNull() ? -1 : v.toInt();
    }
    for (const TableDef &t : tables()) {
        if (connection.tableExists(t.name))
            return -1;
    }
    return 0;
}

namespace {

// The tables and views of the database (of the connection's schema on
// PostgreSQL), in lower case.
QStringList tablesIn(Connection &connection)
{
    // The underscore in the LIKE pattern is escaped, so only names that begin with the literal
    // "sqlite_" are left out.
    const QString sql =
        connection.dialect().isSqlite()
            ? QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type IN ('table', 'view') "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY 1")
            : QStringLiteral("SELECT lower(table_name) FROM information_schema.tables "
                             "WHERE table_schema = current_schema() ORDER BY 1");
    QStringList names;
    for (const QVariantList &row : connection.query(sql).rows)
        names << row.at(0).toString();
    return names;
}

QStringList indexesIn(Connection &connection)
{
    // Names come back lower-cased so that missingParts can compare them with lower-cased
    // definitions.
    const QString sql =
        connection.dialect().isSqlite()
            ? QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'")
            : QStringLiteral("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = current_schema()");
    QStringList names;
    for (const QVariantList &row : connection.query(sql).rows)
        names << row.at(0).toString();
    return names;
}

// The wide whole-number columns that an older PostgreSQL database holds as
// a 32-bit INTEGER ("LoadLog.FileSize").
QStringList narrowWideColumns(Connection &connection)
{
    // Each entry is "Table.Column" in the definitions' own case, which init splits at the dot. A
    // column reported as "bigint", or not found at all, is not listed.
    QStringList narrow;
    if (connection.dialect().isSqlite())
        return narrow;
    for (const TableDef &t : Schema::tables()) {
        for (const ColumnDef &c : t.columns) {
            if (!isWideInteger(c, t))
                continue;
            const QVariant type = connection.scalar(
                QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_schema = "
                               "current_schema() AND table_name = ? AND column_name = ?"),
                {t.name.toLower(), c.name.toLower()});
            if (type.toString() == QLatin1String("integer"))
                narrow << t.name + QLatin1Char('.') + c.name;
        }
    }
    return narrow;
}

// Counts every function named val in the current schema, whatever its arguments.
int pgValFunctions(Connection &connection)
{
    return connection
        .scalar(QStringLiteral("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                               "WHERE p.proname = 'val' AND n.nspname = current_schema()"))
        .toInt();
}

// What the database lacks of the schema, one entry per table, column, index,
// view or function ("table GreenBook", "column Account.HVNotes").
QStringList missingParts(Connection &connection, const QStringList &present)
{
    // Entries follow tables() order; views, functions, column types, audit parts and rights come
    // after all tables.
    QStringList missing;
    const QStringList indexes = indexesIn(connection);
    for (const TableDef &t : Schema::tables()) {
        // A missing table is reported once, and its columns and indexes are not listed separately.
        if (!present.contains(t.name.toLower())) {
            missing << QStringLiteral("table %1").arg(t.name);
            continue;
        }
        const QStringList columns = connection.columnsOf(t.name);
        for (const ColumnDef &c : t.columns) {
            if (!columns.contains(c.name.toLower()))
                missing << QStringLiteral("column %1.%2").arg(t.name, c.name);
        }
        for (const IndexDef &i : t.indexes) {
            if (!indexes.contains(i.name.toLower()))
                missing << QStringLiteral("index %1").arg(i.name);
        }
    }
    // tablesIn lists views as well as tables, so either kind of object under this name satisfies
    // the check.
    if (!present.contains(QStringLiteral("client")))
        missing << QStringLiteral("view client");
    if (!present.contains(QStringLiteral("greenbooksh")))
        missing << QStringLiteral("view GreenBookSH");
    // Fewer than two val functions means the text and numeric overloads are not both there; only
    // the count is checked.
    if (!connection.dialect().isSqlite() && pgValFunctions(connection) < 2)
        missing << QStringLiteral("function val");
    for (const QString &column : narrowWideColumns(connection))
        missing << QStringLiteral("column type %1").arg(column);
    missing << SchemaAudit::missingParts(connection);
    missing << SchemaRights::missing(connection);
    return missing;
}

} // namespace

// Steps run in this order: version check, foreign-table check, list of missing parts, then every
// change inside one transaction, and the outcome last.
Schema::InitOutcome Schema::init(Connection &connection, QStringList *added)
{
    const int before = installedVersion(connection);
    // Checked before anything else, so a database from a newer program is never touched.
    if (before > currentVersion)
        throw DbError(QStringLiteral("The database has schema version %1, newer than this program's %2.")
                          .arg(before)
                          .arg(currentVersion),
                      DbError::InvalidOperation);

    const QStringList present = tablesIn(connection);
    // The foreign check only applies without a version table; once a database records a version,
    // extra tables are not questioned.
    if (!present.contains(QStringLiteral("torvale_schema"))) {
        // Without a version, only a database of this program's tables (an
        // older one) is brought up to date; anything else belongs to another
        // program and is left alone.
        QStringList foreign;
        for (const QString &name : present) {
            if (!table(name) && name != QLatin1String("client") && name != QLatin1String("greenbooksh"))
                foreign << name;
        }
        if (!foreign.isEmpty()) {
            // Long lists are cut: with 11 foreign tables, the first 8 are named followed by " and
            // 3 more".
            const int shown = 8;
            QString list = foreign.mid(0, shown).join(QStringLiteral(", "));
            if (foreign.size() > shown)
                list += QStringLiteral(" and %1 more").arg(foreign.size() - shown);
            throw DbError(
                QStringLiteral("The database is not a Torvale database: it has no schema version and "
                               "holds %1 table(s) of another program (%2). Nothing was changed.")
                    .arg(foreign.size())
                    .arg(list),
                DbError::InvalidOperation);
        }
    }

    const QStringList missing = missingParts(connection, present);
    // The caller gets the list before any change is made, and also when nothing needs doing.
    if (added)
        *added = missing;
    // A database at version -1 with nothing missing still goes on, so that its version is
    // recorded.
    if (before == currentVersion && missing.isEmpty())
        return InitOutcome::AlreadyCurrent;

    const Dialect &d = connection.dialect();
    // Every change below is committed together at tx.commit(); a throw on the way, such as a
    // missing key column, leaves nothing committed.
    Transaction tx(connection);
    if (!d.isSqlite()) {
        // CREATE OR REPLACE makes both statements harmless on a database that already has the
        // functions.
        connection.exec(pgValFunction());
        connection.exec(pgValNumberFunction());
    }
    // Indexes that newer ones replace.
    for (const char *old : {"account_collector", "account_state", "account_company", "contact1_colid"})
        connection.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(d.ident(QLatin1String(old))));
    for (const TableDef &t : tables()) {
        // No columns found is taken as no table, and the table is then created whole.
        const QStringList existing = connection.columnsOf(t.name);
        if (existing.isEmpty()) {
            connection.exec(createTableSql(d, t));
        } else {
            // An older or damaged database: add what is missing, keep every row.
            for (const ColumnDef &c : t.columns) {
                if (existing.contains(c.name.toLower()))
                    continue;
                // A key or AutoKey column cannot be added to rows that already exist, so init
                // stops here rather than leave the table without its key.
                if (c.type == ColumnType::AutoKey || c.key)
                    throw DbError(
                        QStringLiteral("The table %1 has no column %2, which cannot be added in place.")
                            .arg(t.name, c.name),
                        DbError::InvalidOperation);
                // Built by columnSql, so the added column carries its default, length check or
                // generated clause like a freshly created one.
                connection.exec(
                    QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(d.ident(t.name), columnSql(d, c, t)));
            }
        }
        // Indexes come after the columns of their table, since they may name a column added just
        // above.
        for (const QString &sql : createIndexSql(d, t))
            connection.exec(sql);
    }
    for (const QString &column : narrowWideColumns(connection)) {
        // Splits at the dot: "LoadLog.FileSize" gives the table LoadLog and the column FileSize.
        const qsizetype dot = column.indexOf(QLatin1Char('.'));
        connection.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE BIGINT")
                            .arg(d.ident(column.left(dot)), d.ident(column.mid(dot + 1))));
    }
    // A view is created only when nothing of that name exists, so an existing table of that name
    // stays as it is.
    if (!connection.tableExists(QStringLiteral("client")))
        connection.exec(clientViewSql(d));
    if (!connection.tableExists(QStringLiteral("greenbooksh")))
        connection.exec(ledgerViewSql(d));
    // Run once every audited table and column exists.
    SchemaAudit::install(connection);
    // The version table is made on the first run only; later runs reuse it.
    if (!connection.tableExists(QStringLiteral("torvale_schema")))
        connection.exec(QStringLiteral("CREATE TABLE torvale_schema (version INTEGER NOT NULL, applied %1)")
                            .arg(d.typeName(ColumnType::DateTime)));
    // A new row only when the version changes, so a repair of a current database adds no row;
    // installedVersion reads the highest one.
    if (before != currentVersion)
        connection.exec(
            QStringLiteral("INSERT INTO torvale_schema (version, applied) VALUES (?, CURRENT_TIMESTAMP)"),
            {currentVersion});
    // Applied last, after every table, view and function above exists.
    SchemaRights::apply(connection);
    tx.commit();
    // Before 0 gives Created, equal versions give Repaired, and -1 or an older version gives
    // Upgraded.
    if (before == 0)
        return InitOutcome::Created;
    return before == currentVersion ? InitOutcome::Repaired : InitOutcome::Upgraded;
}

// The same inspection as init, with no changes: foreign tables are only gathered without a version
// table, and missing parts are only listed for a database that isTorvale accepts.
SchemaCheck SchemaCheck::of(Connection &connection)
{
    SchemaCheck result;
    result.version = Schema::installedVersion(connection);
    const QStringList present = tablesIn(connection);
    if (!present.contains(QStringLiteral("torvale_schema"))) {
        for (const QString &name : present) {
            if (!Schema::table(name) && name != QLatin1String("client") &&
                name != QLatin1String("greenbooksh"))
                result.foreign << name;
        }
    }
    if (result.isTorvale())
        result.missing = missingParts(connection, present);
    return result;
}

bool SchemaCheck::isTorvale() const
{
    // Version -1 (tables without a version) counts as Torvale; 0, a newer version, or any foreign
    // table does not.
    return version != 0 && version <= Schema::currentVersion && foreign.isEmpty();
}

// An empty list means the database needs nothing. A foreign, empty or newer database gives a
// single message; otherwise a version message may be followed by one line per missing part.
QStringList SchemaCheck::problems() const
{
    QStringList out;
    if (!foreign.isEmpty()) {
        const int shown = 8;
        QString list = foreign.mid(0, shown).join(QStringLiteral(", "));
        if (foreign.size() > shown)
            list += QStringLiteral(" and %1 more").arg(foreign.size() - shown);
        out << QStringLiteral("It is not a Torvale database: it has no schema version and holds %1 table(s) "
                              "of another program (%2).")
                   .arg(foreign.size())
                   .arg(list);
        return out;
    }
    if (version == 0) {
        out << QStringLiteral("It is not a Torvale database: it holds none of Torvale's tables.");
        return out;
    }
    if (version > Schema::currentVersion) {
        out << QStringLiteral("It has schema version %1, newer than this program's %2.")
                   .arg(version)
                   .arg(Schema::currentVersion);
        return out;
    }
    // -1 means tables without a version; a positive version below the current one means an older
    // schema.
    if (version < 0)
        out << QStringLiteral(
            "It has Torvale's tables but no schema version: torvale-admin init brings it up to date.");
    else if (version < Schema::currentVersion)
        out << QStringLiteral(
                   "It has schema version %1, older than this program's %2: torvale-admin init brings it "
                   "up to date.")
                   .arg(version)
                   .arg(Schema::currentVersion);
    for (const QString &part : missing)
        out << QStringLiteral("The schema lacks the %1: torvale-admin init adds it.").arg(part);
    return out;
}

// The register's column names in definition order, without RecId.
QStringList Schema::placementColumnNames()
{
    QStringList names;
    for (const ColumnDef &c : placementTable().columns) {
        if (c.type != ColumnType::AutoKey)
            names << c.name;
    }
    return names;
}

// Separate from init: it records no version and leaves an existing table's columns as they are,
// adding only indexes that are absent.
void Schema::initPlacementRegister(Connection &connection)
{
    const TableDef &t = placementTable();
    Transaction tx(connection);
    if (!connection.tableExists(t.name))
        connection.exec(createTableSql(connection.dialect(), t));
    for (const QString &sql : createIndexSql(connection.dialect(), t))
        connection.exec(sql);
    tx.commit();
}

} // namespace torvale
