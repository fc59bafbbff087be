#pragma once

#include "core/files/ReportDocument.h"

#include <QChartView>
#include <QRectF>

class QChart;
class QPainter;

namespace torvale {

// The amount axis of a chart counts in dollars, thousands or millions of
// dollars, whichever keeps its labels short for the largest bar. The labels
// carry the unit ("$40k"), so the axis needs no title, which a short chart
// would have to cut.
struct ChartScale
{
    double divisor = 1;  // dollars per axis unit
    QString axisTitle;   // the unit in words: "$", "$ thousands", "$ millions"
    QString labelFormat; // the axis labels' format: "$%g", "$%gk", "$%gM"
};
// The scale for a chart whose tallest bar (stacked bars summed) or line
// point is `largest`.
ChartScale chartScaleFor(Money largest);
// The tallest bar or line point of the chart: stacked bars are summed per
// category, side-by-side bars and lines taken one by one; negative amounts
// count by their size.
Money largestAmount(const ReportChart &chart);
// The amount as a coordinate on an axis of that scale. Amounts stay exact
// everywhere else; only a drawn bar is a double.
double chartCoordinate(Money amount, const ChartScale &scale);
// A category as the chart labels it: long names cut to `maxChars` with an
// ellipsis (the table beside the chart shows them whole).
QString chartCategoryLabel(const QString &category, int maxChars = 14);

// The chart as a Qt Charts chart: bar series side by side or stacked, line
// series over them on the same axes, the legend below, no animation. The
// caller owns it.
QChart *createChart(const ReportChart &chart);

// Paints the chart into `target` (the painter's coordinates), laid out as it
// would be on a screen of the target's size in inches, so its text keeps
// the size it has in a window. Used for printing and PDF files.
void paintReportChart(QPainter &painter, const QRectF &target, const ReportChart &chart);

// A window's view of a report chart. An empty chart shows an empty area.
class ReportChartView : public QChartView
{
    Q_OBJECT

public:
    explicit ReportChartView(QWidget *parent = nullptr);
    ~ReportChartView() override;

    void setReportChart(const ReportChart &chart);
    const ReportChart &reportChart() const { return m_value; }

private:
    ReportChart m_value;
};

} // namespace torvale
