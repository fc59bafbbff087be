#pragma once

#include <QTableWidget>

namespace torvale {

// A read-only grid filled row by row: column titles and alignments from a
// format string ("<Contact Name |<Email|>Amount": '<' left, '>' right, '^'
// centred, columns separated by '|'), widths in twips, rows added as
// tab-separated text, cells read and written by row and column. Row 0 of
// textMatrix() is the title row, as in the grids the windows were designed
// with; data rows count from 1.
class FlexGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit FlexGrid(QWidget *parent = nullptr);

    // Sets the columns from a format string; removes every row.
    void setFormatString(const QString &format);
    QString formatString() const { return m_format; }
    void setColumnWidthTwips(int column, double twips);
    double columnWidthTwips(int column) const;

    // Appends a row; the text's tab-separated parts fill the columns in order.
    void addItem(const QString &tabSeparated);
    // Removes every data row; the titles stay.
    void clearRows();
    // The number of rows counting the title row, as the grid reports it.
    int rows() const { return rowCount() + 1; }
    // Row 0 is the title row.
    QString textMatrix(int row, int column) const;
    void setTextMatrix(int row, int column, const QString &text);

private:
    QString m_format;
    QList<Qt::Alignment> m_alignments;
};

} // namespace torvale
