#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace torvale {

class Connection;
class FlexGrid;

// The contacts of one account as the contacts window lists them: name,
// e-mail, phone and fax, then the call, e-mail and fax marks.
namespace ContactsList {

QString formatString();
// Column widths in twips, in column order.
QList<double> columnWidthsTwips();
// A yes/no mark as the grid shows it: "  X" for yes, empty otherwise.
QString mark(const QVariant &value);
// The rows for an account number (the text of the screen's first field),
// ordered by name; none when the text is no account number. Throws DbError.
QList<QStringList> load(Connection &connection, const QString &account);
// Clears the grid to its heading row, sets its columns and widths, and adds
// the rows.
void fill(FlexGrid &grid, const QList<QStringList> &rows);

} // namespace ContactsList

} // namespace torvale
