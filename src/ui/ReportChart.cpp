/*
 * Turns a ReportChart into a Qt Charts chart and draws it, either live in a window or as a picture
 * on a printed page. largestAmount finds the tallest bar or point, chartScaleFor turns it into a
 * unit, and chartCoordinate maps each Money into that unit, so every series in createChart shares
 * one axis. paintReportChart builds a throwaway scene around a fresh chart and renders it into an
 * image before drawing it into the target. ReportChartView keeps the last ReportChart it was given
 * and replaces its chart on each set.
 */
#include "ui/ReportChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPaintDevice>
#include <QPainter>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace torvale {

namespace {

// Above this many categories their labels stand upright, so they do not run
// into each other.
constexpr int kUprightLabelsFrom = 9;

// A series shorter than the category list reads as a default Money in the missing categories, so
// series of unequal length still line up by category.
Money valueAt(const ReportChart::Series &series, int category)
{
    return category < series.values.size() ? series.values.at(category) : Money();
}

Money magnitude(Money amount)
{
    // The sign is dropped so that a negative bar counts by its size when the axis is sized.
    return amount.isNegative() ? -amount : amount;
}

} // namespace

Money largestAmount(const ReportChart &chart)
{
    Money largest;
    for (int c = 0; c < chart.categories.size(); ++c) {
        Money stackUp;
        Money stackDown;
        for (const ReportChart::Series &series : chart.series) {
            const Money value = valueAt(series, c);
            // Stacked bars add up per category, positives and negatives apart, because a stack
            // grows up and down from the axis; with +30, +20 and -10 the up stack is 50 and the
            // down stack -10, so 50 counts, not 30. Lines and side-by-side bars count one value at
            // a time.
            if (series.kind == ReportChart::Kind::Bar && chart.bars == ReportChart::Bars::Stacked) {
                (value.isNegative() ? stackDown : stackUp) += value;
            } else {
                largest = std::max(largest, magnitude(value));
            }
        }
        // Both stacks are compared only after every series of the category; in a side-by-side
        // chart they stay at Money() and add nothing.
        largest = std::max({largest, stackUp, magnitude(stackDown)});
    }
    return largest;
}

ChartScale chartScaleFor(Money largest)
{
    // Integer division truncates to whole dollars. A largest amount of $9,999 keeps plain dollars,
    // while $25,000 switches to thousands and draws as 25 with the label "$25k".
    const qint64 dollars = largest.cents() / 100;
    if (dollars >= 10'000'000)
        return {1e6, QStringLiteral("$ millions"), QStringLiteral("$%gM")};
    if (dollars >= 10'000)
        return {1e3, QStringLiteral("$ thousands"), QStringLiteral("$%gk")};
    return {1, QStringLiteral("$"), QStringLiteral("$%g")};
}

// For example, 1,234,500 cents on the thousands scale is 12,345 dollars, drawn at 12.345.
double chartCoordinate(Money amount, const ChartScale &scale)
{
    // The drawing edge: whole cents become a position on the axis.
    return double(amount.cents()) / 100.0 / scale.divisor;
}

// "Northern Region Sales" (21 characters) with maxChars 14 keeps its first 13 characters,
// "Northern Regi", plus the ellipsis, 14 in all. Below 2 there is no room for text before the
// ellipsis, so the name stays whole.
QString chartCategoryLabel(const QString &category, int maxChars)
{
    if (category.size() <= maxChars || maxChars < 2)
        return category;
    return category.left(maxChars - 1).trimmed() + QChar(0x2026);
}

QChart *createChart(const ReportChart &value)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTheme(QChart::ChartThemeLight);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    // The note is added as markup on a smaller second line, so both texts are escaped and a "&" or
    // "<" in a name is not read as markup.
    QString title = value.title.toHtmlEscaped();
    if (!value.note.isEmpty())
        title += QStringLiteral("<br><small>%1</small>").arg(value.note.toHtmlEscaped());
    chart->setTitle(title);
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // An empty chart still shows its title, but has no axes or series and no legend.
    if (value.isEmpty()) {
        chart->legend()->hide();
        return chart;
    }

    // One scale, taken from the largest amount, serves every series, so bars and lines share axis
    // units.
    const ChartScale scale = chartScaleFor(largestAmount(value));
    const int categories = int(value.categories.size());

    auto *axisX = new QBarCategoryAxis;
    for (const QString &category : value.categories)
        axisX->append(chartCategoryLabel(category));
    // From 9 categories on, the labels are turned a quarter turn.
    if (categories >= kUprightLabelsFrom)
        axisX->setLabelsAngle(-90);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(scale.labelFormat);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);

    // All bar series go into one bar series object, made at the first bar; each ReportChart bar
    // series becomes one QBarSet in it. Lines are skipped here and added after, so they draw over
    // the bars.
    QAbstractBarSeries *bars = nullptr;
    // The range starts at 0 at both ends, so the axis always includes zero.
    double low = 0;
    double high = 0;
    QList<double> stackUp(categories, 0.0);
    QList<double> stackDown(categories, 0.0);
    for (const ReportChart::Series &series : value.series) {
        if (series.kind == ReportChart::Kind::Line)
            continue;
        if (!bars) {
            if (value.bars == ReportChart::Bars::Stacked)
                bars = new QStackedBarSeries;
            else
                bars = new QBarSeries;
        }
        auto *set = new QBarSet(series.name);
        if (series.rgb) {
            set->setColor(QColor::fromRgb(QRgb(*series.rgb)));
            set->setBorderColor(QColor::fromRgb(QRgb(*series.rgb)).darker(130));
        }
        for (int c = 0; c < categories; ++c) {
            const double y = chartCoordinate(valueAt(series, c), scale);
            set->append(y);
            // Stacked bars widen the range by the running stack totals, so after the last set the
            // range spans the tallest and deepest stack of each category.
            if (value.bars == ReportChart::Bars::Stacked) {
                (y < 0 ? stackDown[c] : stackUp[c]) += y;
                low = std::min(low, stackDown.at(c));
                high = std::max(high, stackUp.at(c));
            } else {
                low = std::min(low, y);
                high = std::max(high, y);
            }
        }
        bars->append(set);
    }
    // bars stays null when the chart has only line series.
    if (bars) {
        chart->addSeries(bars);
        bars->attachAxis(axisX);
        bars->attachAxis(axisY);
    }
    for (const ReportChart::Series &series : value.series) {
        if (series.kind != ReportChart::Kind::Line)
            continue;
        auto *line = new QLineSeries;
        line->setName(series.name);
        for (int c = 0; c < categories; ++c) {
            const double y = chartCoordinate(valueAt(series, c), scale);
            // A line point sits at its category's index, the position of that category on the bar
            // axis.
            line->append(c, y);
            low = std::min(low, y);
            high = std::max(high, y);
        }
        QPen pen = line->pen();
        pen.setWidthF(2.5);
        if (series.rgb)
            pen.setColor(QColor::fromRgb(QRgb(*series.rgb)));
        line->setPen(pen);
        // Point markers show only up to 40 categories.
        line->setPointsVisible(categories <= 40);
        chart->addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    }
    // When every value is zero, low and high are both 0; the range is widened to 0..1 so the axis
    // has a span before applyNiceNumbers rounds its ends.
    if (high <= low)
        high = low + 1;
    axisY->setRange(low, high);
    axisY->applyNiceNumbers();
    return chart;
}

void paintReportChart(QPainter &painter, const QRectF &target, const ReportChart &value)
{
    // An empty target draws nothing.
    if (target.isEmpty())
        return;
    // Laid out at a screen's 96 dots per inch, then drawn sharp at the
    // device's own resolution (up to three times as fine).
    const QPaintDevice *device = painter.device();
    // A device reporting under 1 dpi counts as 1, and a painter without a device as 96. On a 300
    // dpi printer a 2250-pixel-wide target gives scale 3.125, a layout 720 pixels wide, and an
    // image at ratio 3 that is 2160 pixels wide, stretched to 2250.
    const double dpi = device ? std::max(1, device->logicalDpiX()) : 96.0;
    const double scale = dpi / 96.0;
    const QSizeF logical = target.size() / scale;
    const double ratio = std::clamp(scale, 1.0, 3.0);

    QGraphicsScene scene;
    QChart *chart = createChart(value); // the scene owns it from here
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), logical));
    // The layout is settled now, so the chart has its final geometry before the scene renders it.
    chart->layout()->activate();
    scene.setSceneRect(QRectF(QPointF(0, 0), logical));

    // The white fill gives any see-through part of the chart a white ground.
    QImage image((logical * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        // The image's painter ends with this block, before the image is drawn into the target.
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        imagePainter.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&imagePainter, QRectF(QPointF(0, 0), logical), scene.sceneRect());
    }
    // save and restore keep the caller's render hints unchanged by the smooth scaling used here.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

ReportChartView::ReportChartView(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(180);
    // The view starts with the chart of an empty ReportChart, so it always has a chart.
    setReportChart(ReportChart());
}

ReportChartView::~ReportChartView() = default;

void ReportChartView::setReportChart(const ReportChart &value)
{
    // The copy kept here is what reportChart() returns.
    m_value = value;
    QChart *old = chart();
    // The view takes the new chart and lets go of the old one, which goes here.
    setChart(createChart(value));
    delete old;
}

} // namespace torvale
