/*
 * Builds the risk summary group box as a grid, with column titles on grid row 0, row titles in
 * grid column 0, and a 4 by 7 block of selectable labels whose pointers are kept in m_cells.
 * showRows fills every cell through RiskSummary::cellText and clearCells blanks them. cell and
 * cellText reach a single label by its summary row and column.
 */
#include "accounts/RiskSummaryPanel.h"
#include "ui/ValueLabel.h"

#include <QGridLayout>
#include <QLabel>

namespace torvale {

RiskSummaryPanel::RiskSummaryPanel(QWidget *parent) : QGroupBox(tr("Risk Summary"), parent)
{
    setObjectName(QStringLiteral("fraRiskSummary"));
    setAccessibleName(tr("Risk Summary"));
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);

    const QStringList columnTitles = RiskSummary::columnTitles();
    const QStringList rowTitles = RiskSummary::rowTitles();
    // Grid column 0 holds the row titles, so column title c goes to grid column c + 1; each data
    // column stretches equally.
    for (int c = 0; c < RiskSummary::columnCount; ++c) {
        auto *title = new QLabel(columnTitles.at(c), this);
        title->setObjectName(QStringLiteral("lblRiskTitle_%1").arg(c));
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        grid->addWidget(title, 0, c + 1);
        grid->setColumnStretch(c + 1, 1);
    }
    for (int r = 0; r < RiskSummary::rowCount; ++r) {
        auto *title = new QLabel(rowTitles.at(r), this);
        title->setObjectName(QStringLiteral("lblRiskRow_%1").arg(r));
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        // Summary row r sits in grid row r + 1, below the titles.
        grid->addWidget(title, r + 1, 0);
        for (int c = 0; c < RiskSummary::columnCount; ++c) {
            auto *cell = new QLabel(this);
            cell->setObjectName(QStringLiteral("lblRisk_%1_%2").arg(r).arg(c));
            nameFollowsText(cell, QStringLiteral("%1 %2").arg(rowTitles.at(r), columnTitles.at(c)));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setFrameShape(QFrame::StyledPanel);
            cell->setFrameShadow(QFrame::Sunken);
            cell->setAutoFillBackground(true);
            cell->setBackgroundRole(QPalette::Base);
            // Each cell is at least as wide as the sample $000,000.00 plus 8 pixels, which leaves
            // room for a six-digit amount with cents.
            cell->setMinimumWidth(cell->fontMetrics().horizontalAdvance(QStringLiteral("$000,000.00")) + 8);
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(cell, r + 1, c + 1);
            // showRows, clearCells and cell all use m_cells; the labels themselves belong to the
            // group box, which is their parent.
            m_cells[size_t(r)][size_t(c)] = cell;
        }
    }
}

void RiskSummaryPanel::clearCells()
{
    for (auto &row : m_cells)
        for (QLabel *cell : row)
            cell->clear();
}

void RiskSummaryPanel::showRows(const RiskSummary::Rows &rows)
{
    for (int r = 0; r < RiskSummary::rowCount; ++r)
        for (int c = 0; c < RiskSummary::columnCount; ++c)
            m_cells[size_t(r)][size_t(c)]->setText(RiskSummary::cellText(c, rows[size_t(r)][size_t(c)]));
}

QLabel *RiskSummaryPanel::cell(int row, int column) const
{
    // at() checks both indexes, so a row outside 0 to 3 or a column outside 0 to 6 throws
    // std::out_of_range rather than reading past the array.
    return m_cells.at(size_t(row)).at(size_t(column));
}

QString RiskSummaryPanel::cellText(int row, int column) const
{
    return cell(row, column)->text();
}

} // namespace torvale
