/*
 * Reads the AuditLog table, and for downloads the older LoadLog as well, into Entry values, then
 * turns them into the texts and report rows the tracking windows show. logEntries and
 * accountHistory build a list of WHERE conditions and a list of parameter values in step.
 * readEntries adds the user and date filter and sorts newest first. parseChanges turns each row's
 * JSON change array into display strings, typed by the Schema column definitions. The Download log
 * merges two sources and sorts them again. The Short Pay log drops every payment entry that is not
 * below its invoice charge.
 */
#include "accounts/AuditStore.h"

#include "core/db/Connection.h"
#include "core/db/Schema.h"
#include "core/values/DateEntry.h"
#include "core/values/Money.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace torvale::AuditStore {

namespace {

// readEntries reads these columns by position 0 to 8, so the order here and the indexes there must
// change together.
const char kColumns[] = "SELECT RecId, ChangedAt, ChangedBy, Workstation, TableName, RowKey, Account, "
                        "Action, Changes FROM AuditLog";

// SQL NULL becomes an empty QString.
QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// The filter's conditions, added to `where` with their values.
void addFilter(const Filter &filter, const QString &whenColumn, const QString &whoColumn, QStringList *where,
               QVariantList *params)
{
    // Each condition adds exactly one "?" and one value, so the placeholders and params keep the
    // same order. The column names are passed in because AuditLog and LoadLog name them
    // differently.
    if (!filter.user.isEmpty()) {
        *where << whoColumn + QStringLiteral(" = ?");
        *params << filter.user;
    }
    if (filter.from.isValid()) {
        *where << whenColumn + QStringLiteral(" >= ?");
        *params << QDateTime(filter.from, QTime(0, 0));
    }
    // The to date is inclusive: the bound is midnight of the next day, so with to = the 31st, a
    // row stamped at 23:59:59 on the 31st passes and one at 00:00:00 on the 1st does not.
    if (filter.to.isValid()) {
        *where << whenColumn + QStringLiteral(" < ?");
        *params << QDateTime(filter.to.addDays(1), QTime(0, 0));
    }
}

// The WHERE keyword is always written, so callers must pass at least one condition in where; each
// caller in this file does.
QVector<Entry> readEntries(Connection &connection, QStringList where, QVariantList params,
                           const Filter &filter)
{
    // The filter's conditions go after the caller's, and its values after the caller's values,
    // matching the order of the placeholders.
    addFilter(filter, QStringLiteral("ChangedAt"), QStringLiteral("ChangedBy"), &where, &params);
    const QString sql = QLatin1String(kColumns) + QStringLiteral(" WHERE ") +
                        where.join(QStringLiteral(" AND ")) +
                        QStringLiteral(" ORDER BY ChangedAt DESC, RecId DESC");
    QVector<Entry> entries;
    const QueryResult r = connection.query(sql, params);
    entries.reserve(int(r.rows.size()));
    for (const QVariantList &v : r.rows) {
        Entry e;
        e.id = v.at(0).toLongLong();
        e.when = v.at(1).toDateTime();
        e.who = textOf(v.at(2));
        e.workstation = textOf(v.at(3));
        e.table = textOf(v.at(4));
        e.key = textOf(v.at(5));
        // A NULL Account leaves the optional empty instead of holding 0.
        if (!v.at(6).isNull())
            e.account = v.at(6).toLongLong();
        e.action = textOf(v.at(7));
        // The table name picks the schema definition that types each changed column.
        e.changes = parseChanges(e.table, textOf(v.at(8)));
        entries.append(e);
    }
    return entries;
}

// Adds one placeholder per value and pushes the values onto params in the same order, for example
// two names give "(?, ?)".
QString inList(const QStringList &values, QVariantList *params)
{
    QStringList marks;
    for (const QString &v : values) {
        marks << QStringLiteral("?");
        *params << v;
    }
    return QStringLiteral("(%1)").arg(marks.join(QStringLiteral(", ")));
}

// The loads the load log holds from before the trail wrote its first load.
QVector<Entry> loadsBeforeTrail(Connection &connection, const Filter &filter)
{
    QStringList where;
    QVariantList params;
    // This is the time of the earliest load the trail recorded.
    const QVariant first =
        connection.scalar(QStringLiteral("SELECT min(ChangedAt) FROM AuditLog WHERE Action = 'load'"));
    // With no trail loads, min() is NULL, so no cut-off is added and every LoadLog row that passes
    // the filter is taken.
    if (first.isValid() && !first.isNull()) {
        where << QStringLiteral("LoadedAt < ?");
        params << first.toDateTime();
    }
    addFilter(filter, QStringLiteral("LoadedAt"), QStringLiteral("LoadedBy"), &where, &params);
    QString sql = QStringLiteral(
        "SELECT FileName, TableName, RowCount, LoadedAt, LoadedBy, Sha256, RecId FROM LoadLog");
    // Unlike readEntries, where may be empty here, so WHERE is written only when a condition
    // exists.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    QVector<Entry> entries;
    for (const QVariantList &v : connection.query(sql, params).rows) {
        // id stays 0, so when times are equal the sort puts these after any trail entry with a
        // positive RecId.
        Entry e;
        e.when = v.at(3).toDateTime();
        e.who = textOf(v.at(4));
        e.table = textOf(v.at(1));
        e.key = textOf(v.at(0));
        e.action = QStringLiteral("load");
        // The load's details are new values only, so changesText shows them as "File: ..." and so
        // on.
        e.changes = {{QStringLiteral("File"), QString(), e.key},
                     {QStringLiteral("Table"), QString(), e.table},
                     {QStringLiteral("Rows"), QString(), textOf(v.at(2))},
                     {QStringLiteral("Sha256"), QString(), textOf(v.at(5))}};
        entries.append(e);
    }
    return entries;
}

// Newest first, the trail's own entries before the load log's of the same second.
void sortNewestFirst(QVector<Entry> *entries)
{
    // A stable sort keeps rows with equal time and id, such as two load-log rows of the same
    // second, in query order.
    std::stable_sort(entries->begin(), entries->end(), [](const Entry &a, const Entry &b) {
        if (a.when != b.when)
            return a.when > b.when;
        return a.id > b.id;
    });
}

// Takes the first change whose column is Payment in any letter case and parses its new value; an
// entry without such a column gives nullopt.
std::optional<Money> paymentOf(const Entry &entry)
{
    for (const Change &c : entry.changes) {
        if (c.column.compare(QLatin1String("Payment"), Qt::CaseInsensitive) == 0)
            return Money::parse(c.newValue);
    }
    return std::nullopt;
}

// The short payments among the work table's postings and changes.
QVector<Entry> shortPayments(Connection &connection, const QVector<Entry> &candidates)
{
    QVector<Entry> out;
    QHash<qlonglong, Money> charges;
    QList<qlonglong> serials;
    for (const Entry &e : candidates) {
        bool ok = false;
        // The key must be a whole number, which is matched against ItemSerialNumber; other keys
        // are skipped. Repeated serials are kept only once.
        const qlonglong serial = e.key.trimmed().toLongLong(&ok);
        if (ok && paymentOf(e) && !serials.contains(serial))
            serials << serial;
    }
    // At most 200 placeholders go in each query, for example 450 serials take three queries of
    // 200, 200 and 50.
    const int chunk = 200;
    for (qsizetype at = 0; at < serials.size(); at += chunk) {
        QStringList marks;
        QVariantList params;
        for (qsizetype i = at; i < std::min<qsizetype>(at + chunk, serials.size()); ++i) {
            marks << QStringLiteral("?");
            params << serials.at(i);
        }
        // When several invoice lines share a serial, the largest TotalCharge is the one compared.
        const QueryResult r = connection.query(
            QStringLiteral(
                "SELECT ItemSerialNumber, max(TotalCharge) FROM Invoice WHERE ItemSerialNumber IN (%1) "
                "GROUP BY ItemSerialNumber")
                .arg(marks.join(QStringLiteral(", "))),
            params);
        for (const QVariantList &v : r.rows) {
            // A charge Money cannot read is left out, so that serial's payments are never listed.
            if (const auto charge = Money::fromValue(v.at(1)))
                charges.insert(v.at(0).toLongLong(), *charge);
        }
    }
    // Each entry is a copy, so the note is set on the copy and candidates is left as it was.
    for (Entry e : candidates) {
        const auto payment = paymentOf(e);
        bool ok = false;
        const qlonglong serial = e.key.trimmed().toLongLong(&ok);
        // Skips an entry that has no Payment, a key that is not a number, or no charge found.
        if (!payment || !ok || !charges.contains(serial))
            continue;
        const Money charge = charges.value(serial);
        // With a payment of 80.00 and a charge of 100.00, the note reads "short 20.00 of the
        // charge 100.00". A payment equal to or above the charge is not listed.
        if (*payment < charge) {
            e.note = QStringLiteral("short %1 of the charge %2")
                         .arg((charge - *payment).toDecimalString(), charge.toDecimalString());
            out.append(e);
        }
    }
    return out;
}

const TableDef *tableOf(const QString &name)
{
    return Schema::table(name);
}

// Matches names in any letter case; an unknown table or column gives nullopt, and valueText then
// goes by the JSON type alone.
std::optional<ColumnType> columnType(const TableDef *table, const QString &column)
{
    if (!table)
        return std::nullopt;
    for (const ColumnDef &c : table->columns) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.type;
    }
    return std::nullopt;
}

QString numberText(double d)
{
    // Whole values below 1e15 print without a fraction (42.0 gives "42"); any other value gets up
    // to 15 significant digits.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qlonglong(d));
    return QString::number(d, 'g', 15);
}

QString valueText(const std::optional<ColumnType> &type, const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return QString();
    // A flag reads Yes for true, for any nonzero number, or for the string "1"; anything else
    // reads No.
    if (type == ColumnType::Bool) {
        const bool yes =
            v.isBool() ? v.toBool() : (v.isDouble() ? v.toDouble() != 0 : v.toString() == QLatin1String("1"));
        return yes ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    // Amounts take the number path or the text path; if Money rejects the value, formatting falls
    // through to the generic cases below.
    if (type == ColumnType::Amount) {
        const std::optional<Money> m =
            v.isDouble() ? Money::fromStoredReal(v.toDouble()) : Money::fromStoredText(v.toString().toUtf8());
        if (m)
            return m->toDecimalString();
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (v.isDouble())
        return numberText(v.toDouble());
    if (v.isString()) {
        QString s = v.toString();
        // An ISO "yyyy-MM-ddThh:mm:ss" value of at least 19 characters gets a blank in place of
        // the 'T' at index 10.
        if ((type == ColumnType::DateTime || type == ColumnType::Time) && s.size() >= 19 &&
            s.at(10) == QLatin1Char('T'))
            s[10] = QLatin1Char(' ');
        return s;
    }
    // Whatever is left is passed through toArray and written as compact JSON.
    return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
}

// Only updates show old and new values side by side.
bool showsOldAndNew(const Entry &entry)
{
    return entry.action == QLatin1String("update");
}

} // namespace

QVector<Log> logs()
{
    // This is the order the Tracking menu lists the logs in.
    return {Log::Download, Log::Invoice, Log::Paid, Log::Adjustment, Log::CheckDeposit, Log::ShortPay};
}

QString logTitle(Log log)
{
    switch (log) {
    case Log::Download:
        return QStringLiteral("Download Log");
    case Log::Invoice:
        return QStringLiteral("Invoice Log");
    case Log::Paid:
        return QStringLiteral("Paid Log");
    case Log::Adjustment:
        return QStringLiteral("Adjustment Log");
    case Log::CheckDeposit:
        return QStringLiteral("Check Deposit Log");
    case Log::ShortPay:
        return QStringLiteral("Short Pay Log");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QString logObjectName(Log log)
{
    QString title = logTitle(log);
    // "Check Deposit Log" becomes "frmCheckDepositLog".
    title.remove(QLatin1Char(' '));
    return QStringLiteral("frm") + title;
}

QVector<Entry> logEntries(Connection &connection, Log log, const Filter &filter)
{
    QStringList where;
    QVariantList params;
    // Adds one TableName IN condition and pushes its names onto params.
    auto tables = [&](const QStringList &names) {
        where << QStringLiteral("TableName IN ") + inList(names, &params);
    };
    switch (log) {
    // The trail's loads and the load log's older loads come from two queries, so they are merged
    // and sorted once more.
    case Log::Download: {
        where << QStringLiteral("Action = 'load'");
        QVector<Entry> entries = readEntries(connection, where, params, filter);
        entries << loadsBeforeTrail(connection, filter);
        sortNewestFirst(&entries);
        return entries;
    }
    case Log::Invoice:
        tables({QStringLiteral("Invoice"), QStringLiteral("ContainerInvoice")});
        break;
    case Log::Paid:
        tables({QStringLiteral("APAYTARVIN"), QStringLiteral("Paid")});
        break;
    case Log::Adjustment:
        tables({QStringLiteral("AdjustmentTable")});
        break;
    case Log::CheckDeposit:
        tables({QStringLiteral("GreenBook")});
        break;
    // The user and date filter applies before the invoice check, which then drops every entry that
    // is not short.
    case Log::ShortPay:
        tables({QStringLiteral("APAYTARVIN")});
        where << QStringLiteral("Action IN ('insert', 'update')");
        return shortPayments(connection, readEntries(connection, where, params, filter));
    }
    // The Invoice, Paid, Adjustment and CheckDeposit logs differ only in their table list.
    return readEntries(connection, where, params, filter);
}

QVector<Entry> accountHistory(Connection &connection, qlonglong account, const Filter &filter)
{
    // The account is the first value because "Account = ?" is the first condition.
    QVariantList params{account};
    QStringList where{QStringLiteral("Account = ?")};
    where << QStringLiteral("TableName IN ") + inList({QStringLiteral("Account"), QStringLiteral("Notes"),
                                                       QStringLiteral("Recall"), QStringLiteral("Contacts")},
                                                      &params);
    return readEntries(connection, where, params, filter);
}

QStringList users(Connection &connection)
{
    QStringList names;
    // NULL authors are left out and each name appears once; the list is sorted ignoring letter
    // case.
    for (const QVariantList &row :
         connection
             .query(QStringLiteral("SELECT DISTINCT ChangedBy FROM AuditLog WHERE ChangedBy IS NOT NULL"))
             .rows)
        names << row.at(0).toString();
    names.sort(Qt::CaseInsensitive);
    return names;
}

QVector<Change> parseChanges(const QString &table, const QString &json)
{
    QVector<Change> changes;
    // JSON that fails to parse, or is not an array, gives an empty array and so no changes.
    const QJsonArray all = QJsonDocument::fromJson(json.toUtf8()).array();
    const TableDef *def = tableOf(table);
    for (const QJsonValue &item : all) {
        const QJsonArray c = item.toArray();
        // Empty items are skipped; a missing old or new element is undefined and shows as empty
        // text.
        if (c.isEmpty())
            continue;
        // The column type is looked up under the canonical spelling, the same one the Change
        // shows.
        const QString column = Schema::canonicalName(c.at(0).toString());
        const std::optional<ColumnType> type = columnType(def, column);
        changes.append({column, valueText(type, c.at(1)), valueText(type, c.at(2))});
    }
    return changes;
}

QString shownValue(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("(empty)") : value;
}

QString changesText(const Entry &entry)
{
    QStringList parts;
    const bool both = showsOldAndNew(entry);
    // A delete shows the values it removed; an insert, load or close shows the values it wrote.
    const bool removed = entry.action == QLatin1String("delete");
    for (const Change &c : entry.changes) {
        // Only updates replace an empty value with "(empty)"; the other actions show an empty
        // value as nothing after the colon.
        if (both)
            parts << QStringLiteral("%1: %2 \u2192 %3")
                         .arg(c.column, shownValue(c.oldValue), shownValue(c.newValue));
        else
            parts << QStringLiteral("%1: %2").arg(c.column, removed ? c.oldValue : c.newValue);
    }
    if (!entry.note.isEmpty())
        parts << entry.note;
    return parts.join(QStringLiteral("; "));
}

QString whenText(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    // The date comes from DateEntry; the time is 24-hour with seconds.
    return DateEntry::formatDate(when.date()) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

ReportDocument logReport(const QString &title, const QVector<Entry> &entries)
{
    ReportDocument report;
    report.title = title;
    report.landscape = true;
    report.columnTitles = {QStringLiteral("When"),        QStringLiteral("Who"),
                           QStringLiteral("Workstation"), QStringLiteral("Table"),
                           QStringLiteral("Key"),         QStringLiteral("Action"),
                           QStringLiteral("What changed")};
    // One row per entry, in the order of the column titles.
    for (const Entry &e : entries)
        report.rows.append(
            {whenText(e.when), e.who, e.workstation, e.table, e.key, e.action, changesText(e)});
    return report;
}

ReportDocument historyReport(const QString &title, const QVector<Entry> &entries)
{
    ReportDocument report;
    report.title = title;
    report.landscape = true;
    report.columnTitles = {QStringLiteral("When"),  QStringLiteral("Who"), QStringLiteral("Workstation"),
                           QStringLiteral("Table"), QStringLiteral("Key"), QStringLiteral("Action"),
                           QStringLiteral("Field"), QStringLiteral("Old"), QStringLiteral("New")};
    for (const Entry &e : entries) {
        // The first six cells are repeated on every field row of the entry.
        const QVariantList head{whenText(e.when), e.who, e.workstation, e.table, e.key, e.action};
        // An entry with no changed columns still gets one row, with Field, Old and New blank.
        if (e.changes.isEmpty()) {
            report.rows.append(head + QVariantList{QString(), QString(), QString()});
            continue;
        }
        for (const Change &c : e.changes)
            report.rows.append(head + QVariantList{c.column, c.oldValue, c.newValue});
    }
    return report;
}

} // namespace torvale::AuditStore
