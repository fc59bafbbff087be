#pragma once

#include "accounts/RiskSummary.h"

#include <QGroupBox>

#include <array>

class QLabel;

namespace torvale {

// The risk summary of the account screen: four rows (the risk brackets) of
// seven cells under their column titles.
class RiskSummaryPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit RiskSummaryPanel(QWidget *parent = nullptr);

    void clearCells();
    void showRows(const RiskSummary::Rows &rows);
    QLabel *cell(int row, int column) const;
    QString cellText(int row, int column) const;

private:
    std::array<std::array<QLabel *, RiskSummary::columnCount>, RiskSummary::rowCount> m_cells{};
};

} // namespace torvale
