/*
 * Turns one account's rows of the Contacts table into grid text, then puts that text into a
 * FlexGrid. load() reads and formats the rows, passing the three yes/no columns through mark().
 * fill() sets the heading from formatString() and the widths from columnWidthsTwips(), then adds
 * the rows. The heading, the width list and each loaded row all have seven columns, in the order
 * the query selects them.
 */
#include "accounts/ContactsList.h"

#include "core/db/Connection.h"
#include "ui/FlexGrid.h"

namespace torvale {

namespace ContactsList {

QString formatString()
{
    return QStringLiteral("<Contact Name |<Email |<Phone |<Fax |<Call |<Email |<Fax ");
}

QList<double> columnWidthsTwips()
{
    return {4150, 2050, 1500, 1500, 500, 500, 500};
}

QString mark(const QVariant &value)
{
    // A null column shows empty, the same as a false one.
    return !value.isNull() && value.toBool() ? QStringLiteral("  X") : QString();
}

QList<QStringList> load(Connection &connection, const QString &account)
{
    bool isNumber = false;
    // Account text that is not a whole number, such as an empty string or "12a", returns no rows
    // without a query; " 42 " is trimmed and reads as 42.
    const qlonglong number = account.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return {};
    const QueryResult result = connection.query(
        QStringLiteral("select ContactName, Email, Phone, Fax, MakeCall, SendEmail, SendFax from Contacts "
                       "where Account = ? order by ContactName"),
        {number});
    QList<QStringList> rows;
    for (const QVariantList &values : result.rows) {
        QStringList cells;
        // Columns 0 to 3 are text, and a null one becomes an empty cell; columns 4 to 6 are the
        // flags.
        for (int c = 0; c < 4; ++c)
            cells << (values.value(c).isNull() ? QString() : values.value(c).toString());
        for (int c = 4; c < 7; ++c)
            cells << mark(values.value(c));
        rows << cells;
    }
    return rows;
}

void fill(FlexGrid &grid, const QList<QStringList> &rows)
{
    grid.setFormatString(formatString());
    const QList<double> widths = columnWidthsTwips();
    for (int c = 0; c < widths.size(); ++c)
        grid.setColumnWidthTwips(c, widths.at(c));
    for (const QStringList &cells : rows) {
        // Cells are set one by one: a tab typed into a contact stays in its cell.
        grid.addItem(QString());
        // The row just added is the grid's last, so its cells are set by that index.
        const int row = grid.rows() - 1;
        for (int c = 0; c < cells.size(); ++c)
            grid.setTextMatrix(row, c, cells.at(c));
    }
}

} // namespace ContactsList

} // namespace torvale
