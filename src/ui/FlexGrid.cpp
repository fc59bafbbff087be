/*
 * A QTableWidget with read-only, single-row selection, set up by a pipe-separated format string
 * whose parts give column titles and alignments. Rows are added as tab-separated text. Cells are
 * addressed through textMatrix, where row 0 is the header and row n is table row n-1. Column
 * widths are set and read in twips through twipsToPixels and pixelsToTwips for this widget.
 * m_alignments, filled by setFormatString, supplies the alignment of every cell made later.
 */
#include "ui/FlexGrid.h"

#include "ui/Twips.h"

#include <QHeaderView>

namespace torvale {

FlexGrid::FlexGrid(QWidget *parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    // Each row is the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
}

// For example, "<Name|>Amount|^Due" makes three columns titled Name, Amount and Due, aligned left,
// right and centre. A part without a prefix is left-aligned. All existing rows are removed.
void FlexGrid::setFormatString(const QString &format)
{
    m_format = format;
    m_alignments.clear();
    QStringList titles;
    for (QString part : format.split(QLatin1Char('|'))) {
        Qt::Alignment align = Qt::AlignLeft;
        if (part.startsWith(QLatin1Char('<'))) {
            part.remove(0, 1);
        } else if (part.startsWith(QLatin1Char('>'))) {
            align = Qt::AlignRight;
            part.remove(0, 1);
        } else if (part.startsWith(QLatin1Char('^'))) {
            align = Qt::AlignHCenter;
            part.remove(0, 1);
        }
        m_alignments.append(align | Qt::AlignVCenter);
        titles << part.trimmed();
    }
    setRowCount(0);
    setColumnCount(int(titles.size()));
    setHorizontalHeaderLabels(titles);
    for (int c = 0; c < titles.size(); ++c) {
        if (QTableWidgetItem *header = horizontalHeaderItem(c))
            header->setTextAlignment(m_alignments.at(c));
    }
}

void FlexGrid::setColumnWidthTwips(int column, double twips)
{
    setColumnWidth(column, twipsToPixels(twips, this));
}

double FlexGrid::columnWidthTwips(int column) const
{
    return pixelsToTwips(columnWidth(column), this);
}

// Missing parts leave empty cells, and parts beyond the column count are dropped. For example,
// "a\tb" in three columns gives "a", "b" and "".
void FlexGrid::addItem(const QString &tabSeparated)
{
    const QStringList parts = tabSeparated.split(QLatin1Char('\t'));
    const int row = rowCount();
    setRowCount(row + 1);
    for (int c = 0; c < columnCount(); ++c) {
        auto *item = new QTableWidgetItem(c < parts.size() ? parts.at(c) : QString());
        item->setTextAlignment(c < m_alignments.size() ? m_alignments.at(c)
                                                       : (Qt::AlignLeft | Qt::AlignVCenter));
        setItem(row, c, item);
    }
}

void FlexGrid::clearRows()
{
    setRowCount(0);
}

// Row 0 reads the header; a missing item reads as an empty string.
QString FlexGrid::textMatrix(int row, int column) const
{
    if (row == 0) {
        const QTableWidgetItem *header = horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem *cell = item(row - 1, column);
    return cell ? cell->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int column, const QString &text)
{
    if (row == 0) {
        if (QTableWidgetItem *header = horizontalHeaderItem(column))
            header->setText(text);
        return;
    }
    // Grows the table to reach the row. For example, setTextMatrix(5, …) on a two-row table makes
    // five rows and writes table row 4.
    if (row - 1 >= rowCount())
        setRowCount(row);
    QTableWidgetItem *cell = item(row - 1, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(column < m_alignments.size() ? m_alignments.at(column)
                                                            : (Qt::AlignLeft | Qt::AlignVCenter));
        setItem(row - 1, column, cell);
    }
    cell->setText(text);
}

} // namespace torvale
