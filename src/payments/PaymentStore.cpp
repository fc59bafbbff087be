/*
 * Builds and runs the statements of the payment screen and the invoice viewer: invoice searches,
 * the check against the paid table, posting to and paging the work table, and the viewer's account
 * lookup. Every value is bound to a mark. Result rows become grid texts through rowsOf, which
 * handles decoded and raw rows alike. Posting and page deletion run inside asWork with a label
 * naming the work. postPayment reports Duplicate only when a constraint refusal meets an air
 * waybill that is already in the work table.
 */
#include "payments/PaymentStore.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/db/SqlValue.h"
#include "core/values/ValueText.h"

#include <QRegularExpression>

namespace torvale {
namespace PaymentStore {

namespace {

// Each value becomes its grid text through gridText, in the row's column order.
QStringList texts(const QVariantList &row)
{
    QStringList out;
    out.reserve(row.size());
    for (const QVariant &v : row)
        out << gridText(v);
    return out;
}

QVector<QStringList> rowsOf(Connection &connection, const QString &sql, const QVariantList &params)
{
    // The result can carry decoded rows and raw byte rows. Decoded rows are listed first and raw
    // rows after, so the output follows that split rather than one merged order.
    const QueryResult result = connection.queryLazy(sql, params);
    QVector<QStringList> out;
    out.reserve(int(result.rows.size() + result.rawRows.size()));
    for (const QVariantList &row : result.rows)
        out.append(texts(row));
    if (!result.rawRows.empty()) {
        // The column types are collected once and used to decode every raw row, matched by column
        // position.
        QVector<ColumnType> types;
        types.reserve(result.columns.size());
        for (const ResultColumn &column : result.columns)
            types.append(column.type);
        for (const QByteArray &row : result.rawRows)
            out.append(rawRowTexts(row, types));
    }
    return out;
}

} // namespace

QString workTableName()
{
    return QStringLiteral("APAYTARVIN");
}

QString searchSql(const Dialect &d, SearchBy by)
{
    QString condition;
    switch (by) {
    case SearchBy::Account:
        condition = QStringLiteral("account = ?");
        break;
    case SearchBy::Invoice:
        // Only the invoice number goes through the dialect's val, so leading zeros do not matter
        // there. Account and item compare the column as stored.
        condition = d.val(QStringLiteral("invoicenumber")) + QStringLiteral(" = ?");
        break;
    case SearchBy::Item:
        condition = QStringLiteral("itemserialnumber = ?");
        break;
    }
    // The grid's nine columns, in its order; no ORDER BY: the lines come in
    // the order the database returns them.
    return QStringLiteral("SELECT customername, invoicenumber, account, itemnumber, origincity, "
                          "shipmentdestination, itemserialnumber, totalcharge, pay FROM invoice WHERE ") +
           condition;
}

QVector<QStringList> findInvoiceLines(Connection &connection, SearchBy by, qint64 number)
{
    // The number is the one bound value, for the single mark in searchSql.
    return rowsOf(connection, searchSql(connection.dialect(), by), {number});
}

QString paidCheckSql(const Dialect &d)
{
    // Names with spaces are quoted by the dialect. The account column also goes through val, as
    // the invoice number does in searchSql.
    return QStringLiteral("SELECT %1 FROM paid WHERE %2 = ? AND %3 = ?")
        .arg(d.ident(QStringLiteral("Process Date")), d.ident(QStringLiteral("Air Waybill serial number")),
             d.val(d.ident(QStringLiteral("account number"))));
}

std::optional<QDate> paidProcessDate(Connection &connection, const QString &serial, qint64 account)
{
    const QueryResult result = connection.query(paidCheckSql(connection.dialect()), {serial, account});
    // Only the first row is read. When several payments match, the date comes from whichever row
    // the database returns first.
    if (result.rows.empty())
        return std::nullopt;
    const QVariant date = result.rows.front().value(0);
    if (date.isNull() || !date.isValid())
        return std::nullopt; // a payment without a process date shows nothing
    return date.toDate();
}

QString postSql()
{
    // The adjustment is always written as 0. The nine marks follow WorkRow's field order, as the
    // exec call binds them.
    return QStringLiteral("INSERT INTO apaytarvin (account, invoice, airline, origin, destination, airbill, "
                          "payment, company, page, adjustment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
}

PostOutcome postPayment(Connection &connection, const WorkRow &row)
{
    return asWork(QStringLiteral("posting payments"), [&] {
        try {
            connection.exec(postSql(), {row.account, row.invoice, row.airline, row.origin, row.destination,
                                        row.airBill, row.payment.toVariant(), row.company, row.page});
        } catch (const DbError &e) {
            // Only constraint errors are examined here; every other database error goes up
            // unchanged.
            if (e.number() != DbError::Constraint)
                throw;
            // The key refused the row when the air waybill is in the batch; any
            // other refusal (a text too long for its column) is the caller's.
            const QVariant present = connection.scalar(
                QStringLiteral("SELECT count(*) FROM apaytarvin WHERE airbill = ?"), {row.airBill});
            if (present.toLongLong() == 0)
                throw;
            return PostOutcome::Duplicate;
        }
        return PostOutcome::Posted;
    });
}

std::optional<int> maxPage(Connection &connection)
{
    // max over an empty table gives a null, which comes back as no page.
    const QVariant v = connection.scalar(QStringLiteral("SELECT max(page) AS maxpage FROM apaytarvin"));
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toInt();
}

int deletePage(Connection &connection, int page)
{
    return asWork(QStringLiteral("deleting a page of payments"), [&] {
        // Commit comes only after the delete. If exec throws, commit is never reached.
        Transaction transaction(connection);
        const int deleted = connection.exec(QStringLiteral("DELETE FROM apaytarvin WHERE page = ?"), {page});
        transaction.commit();
        return deleted;
    });
}

QStringList workTableColumns()
{
    QStringList names;
    // The names come from the schema's definition of the work table, in its column order.
    for (const ColumnDef &c : Schema::table(workTableName())->columns)
        names << c.name;
    return names;
}

QString workTableSql()
{
    QStringList lower;
    // The statement names the columns in lower case, like the other statements here.
    for (const QString &name : workTableColumns())
        lower << name.toLower();
    return QStringLiteral("SELECT %1 FROM apaytarvin").arg(lower.join(QStringLiteral(", ")));
}

QVector<QStringList> viewerLines(Connection &connection, const QString &accountText)
{
    // The account number is a whole-number column, so its trimmed text is
    // the number's canonical form: a text equals it exactly when it is that
    // form, and then comparing the numbers finds the same lines through the
    // index. Any other text ("0123", " 123", "12a") equals no line's.
    static const QRegularExpression canonical(QStringLiteral("^(0|-?[1-9][0-9]{0,17})$"));
    // For example, "123" and "-45" pass, while "0123", " 123" and "12a" return no lines without a
    // query. At most eighteen digits are allowed, which always fits in qint64 for toLongLong.
    if (!canonical.match(accountText).hasMatch())
        return {};
    const QString sql =
        QStringLiteral("SELECT invoice, name, address1, address2, city, state, zipcode, country, phone1, "
                       "phone2, fax, referencenum FROM invoice WHERE account = ?");
    return rowsOf(connection, sql, {accountText.toLongLong()});
}

} // namespace PaymentStore
} // namespace torvale
