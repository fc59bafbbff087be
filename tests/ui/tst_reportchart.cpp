// The chart of a report: the amount axis's scale, the Qt Charts chart made
// from the value, the chart painted into a rectangle of any resolution, and
// the chart on the first page of a printed report above its rows.
#include "core/values/Money.h"
#include "ui/ReportChart.h"
#include "ui/ReportRenderer.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QStackedBarSeries>
#include <QTest>
#include <QValueAxis>

#include <memory>

using namespace torvale;

// Lets ReportChart values be stored in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(torvale::ReportChart)

namespace {

Money cents(qint64 c)
{
    return Money::fromCents(c);
}

// Builds one series. The defaults give a bar with no fixed colour, so callers pass only what a row
// varies.
ReportChart::Series series(const QString &name, const QList<Money> &values,
                           ReportChart::Kind kind = ReportChart::Kind::Bar,
                           std::optional<quint32> rgb = std::nullopt)
{
    ReportChart::Series s;
    s.name = name;
    s.values = values;
    s.kind = kind;
    s.rgb = rgb;
    return s;
}

// Three collectors, two stacked buckets: ABC 100.00 + 50.00, DEF 0.10 + 0.20,
// GHI 12,000.00 + 0.
ReportChart stackedChart()
{
    ReportChart chart;
    chart.title = QStringLiteral("Open amounts by collector");
    chart.categories = {QStringLiteral("ABC"), QStringLiteral("DEF"), QStringLiteral("GHI")};
    chart.bars = ReportChart::Bars::Stacked;
    // The second bucket has two values for three categories. The tests read its missing GHI value
    // as zero.
    chart.series = {
        series(QStringLiteral("0-30"), {cents(10000), cents(10), cents(1200000)}, ReportChart::Kind::Bar,
               0xCC0000),
        series(QStringLiteral("31-60"), {cents(5000), cents(20)}, ReportChart::Kind::Bar, 0x0000CC)};
    return chart;
}

// Counts the pixels of `image` within `area` that are (nearly) `colour`.
int pixelsOf(const QImage &image, QRgb colour, const QRect &area)
{
    int n = 0;
    // Clipping to the image lets callers pass areas that run past its edges, such as the rest of a
    // page below a heading, and keeps pixel() within the image.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Each channel may differ by up to 23, so antialiased edges of bars still count while
            // clearly different colours do not.
            if (qAbs(qRed(p) - qRed(colour)) < 24 && qAbs(qGreen(p) - qGreen(colour)) < 24 &&
                qAbs(qBlue(p) - qBlue(colour)) < 24)
                ++n;
        }
    }
    return n;
}

// Counts pixels outside `inside` that are not exactly white. Unlike pixelsOf there is no
// tolerance, so even a faint antialiased pixel spilling out counts.
int nonWhiteOutside(const QImage &image, const QRect &inside)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!inside.contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255))
                ++n;
        }
    }
    return n;
}

// A landscape two-column table whose amount column (index 1) holds i × 10.00 for row i; row 3, for
// example, holds 30.00.
ReportDocument tableOf(int rows)
{
    ReportDocument report;
    report.title = QStringLiteral("Portfolio");
    report.columnTitles = {QStringLiteral("Group"), QStringLiteral("Total")};
    report.amountColumns = {1};
    for (int i = 0; i < rows; ++i)
        report.rows << QVariantList{QStringLiteral("Group %1").arg(i), cents(1000 * i).toVariant()};
    report.landscape = true;
    return report;
}

} // namespace

class TestReportChart : public QObject
{
    Q_OBJECT

private slots:
    void largestAndScale_data();
    void largestAndScale();
    void coordinatesComeFromExactAmounts();
    void categoryLabels_data();
    void categoryLabels();
    void chartHasTheSeriesOfTheValue_data();
    void chartHasTheSeriesOfTheValue();
    void paintsInsideItsRectangleAtAnyResolution();
    void reportPrintsTheChartAboveTheRowsOfPageOne();
    void viewShowsTheChartItIsGiven();
};

void TestReportChart::largestAndScale_data()
{
    QTest::addColumn<ReportChart>("chart");
    QTest::addColumn<qint64>("largestCents");
    QTest::addColumn<QString>("axisTitle");

    // Stacked sums are ABC 100.00 + 50.00 = 150.00, DEF 0.30 and GHI 12,000.00 + nothing =
    // 12,000.00. So 1,200,000 cents is the largest, and it falls in thousands.
    QTest::newRow("stacked bars are summed per category")
        << stackedChart() << qint64(1200000) << QStringLiteral("$ thousands");
    ReportChart side = stackedChart();
    side.bars = ReportChart::Bars::SideBySide;
    side.series[0].values[2] = cents(999999); // 9,999.99: the largest single bar
    // At 999,999 cents, under ten thousand dollars, the axis keeps the plain dollar title.
    QTest::newRow("side by side bars are taken one by one") << side << qint64(999999) << QStringLiteral("$");
    ReportChart withLine = side;
    // The line's 10,000,000.00 outweighs every bar, so lines enter the largest amount too. The
    // line has two values for three categories.
    withLine.series << series(QStringLiteral("Total"), {cents(0), cents(1000000000)},
                              ReportChart::Kind::Line);
    QTest::newRow("a line counts too, and ten million is millions")
        << withLine << qint64(1000000000) << QStringLiteral("$ millions");
    ReportChart negative = stackedChart();
    // ABC stacks -20,000.00 and -50.00 to -20,050.00. Its size, 2,005,000 cents, beats DEF's
    // -9,999.99, so the sign is dropped only after summing.
    negative.series[0].values = {cents(-2000000), cents(-999999)};
    negative.series[1].values = {cents(-5000), cents(0)};
    QTest::newRow("negative stacks count by their size")
        << negative << qint64(2005000) << QStringLiteral("$ thousands");
    ReportChart justUnder = stackedChart();
    // Only ABC has a value: 9,999,999.99, one cent short of the millions step that the line row
    // reaches.
    justUnder.series[0].values = {cents(999999999)};
    justUnder.series[1].values = {};
    QTest::newRow("just under ten million stays thousands")
        << justUnder << qint64(999999999) << QStringLiteral("$ thousands");
    // An empty chart has a largest amount of zero and the plain dollar title.
    QTest::newRow("no categories") << ReportChart() << qint64(0) << QStringLiteral("$");
}

void TestReportChart::largestAndScale()
{
    QFETCH(ReportChart, chart);
    QFETCH(qint64, largestCents);
    QFETCH(QString, axisTitle);
    const Money largest = largestAmount(chart);
    QCOMPARE(largest.cents(), largestCents);
    QCOMPARE(chartScaleFor(largest).axisTitle, axisTitle);
}

void TestReportChart::coordinatesComeFromExactAmounts()
{
    // Ten dimes summed as amounts are exactly one dollar on the axis, where
    // ten 0.1 doubles would not be.
    Money sum;
    // Money adds whole cents, so the sum is exactly 100 cents. That lands on the plain dollar
    // scale, as 999,999 cents did above.
    for (int i = 0; i < 10; ++i)
        sum += cents(10);
    const ChartScale dollars = chartScaleFor(sum);
    QCOMPARE(chartCoordinate(sum, dollars), 1.0);
    QCOMPARE(chartCoordinate(cents(7010), dollars), 70.1);
    QCOMPARE(chartCoordinate(cents(-250), dollars), -2.5);
    // 5,000,000 cents is 50,000.00, which gives a thousands scale. Then 1,234,500 cents, or
    // 12,345.00, becomes 12.345 thousands.
    const ChartScale thousands = chartScaleFor(cents(5000000));
    QCOMPARE(chartCoordinate(cents(1234500), thousands), 12.345);
}

void TestReportChart::categoryLabels_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("label");
    QTest::newRow("short") << QStringLiteral("ABC") << QStringLiteral("ABC");
    QTest::newRow("exactly fourteen") << QStringLiteral("ABCDEFGHIJKLMN") << QStringLiteral("ABCDEFGHIJKLMN");
    // Thirteen characters plus the ellipsis make fourteen: "Northern Frei" followed by the
    // ellipsis.
    QTest::newRow("long is cut to fourteen with the ellipsis")
        << QStringLiteral("Northern Freight Forwarders") << QStringLiteral("Northern Frei") + QChar(0x2026);
    // The first thirteen characters end in a space. The expected label drops it, so this label is
    // only thirteen long, ellipsis included.
    QTest::newRow("no space before the ellipsis")
        << QStringLiteral("Acme Air Co. Lines") << QStringLiteral("Acme Air Co.") + QChar(0x2026);
}

void TestReportChart::categoryLabels()
{
    QFETCH(QString, category);
    QFETCH(QString, label);
    QCOMPARE(chartCategoryLabel(category), label);
}

void TestReportChart::chartHasTheSeriesOfTheValue_data()
{
    QTest::addColumn<ReportChart>("value");
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<int>("barSets");
    QTest::addColumn<int>("lines");

    // Each row gives the expected bar-set and line counts. Bar sets are matched to the value's
    // series by position, so every row lists its bar series before any line.
    QTest::newRow("stacked") << stackedChart() << true << 2 << 0;
    ReportChart monthly;
    monthly.categories = {QStringLiteral("2026-11"), QStringLiteral("2026-12"), QStringLiteral("2027-01")};
    monthly.series = {series(QStringLiteral("Checks"), {cents(100), cents(200), cents(300)}),
                      series(QStringLiteral("Payments"), {cents(50), cents(0), cents(25)}),
                      series(QStringLiteral("Agency total"), {cents(150), cents(200), cents(325)},
                             ReportChart::Kind::Line)};
    QTest::newRow("side by side with a line") << monthly << false << 2 << 1;
    ReportChart lineOnly = monthly;
    lineOnly.series = {monthly.series.at(2)};
    QTest::newRow("a line alone") << lineOnly << false << 0 << 1;
    ReportChart empty;
    empty.title = QStringLiteral("Nothing open");
    // An empty value yields no series, and its vertical axes go unchecked below.
    QTest::newRow("empty") << empty << false << 0 << 0;
}

void TestReportChart::chartHasTheSeriesOfTheValue()
{
    QFETCH(ReportChart, value);
    QFETCH(bool, stacked);
    QFETCH(int, barSets);
    QFETCH(int, lines);

    const std::unique_ptr<QChart> chart(createChart(value));
    // Matched by prefix against the HTML-escaped title, so the chart may add text after it.
    QVERIFY(chart->title().startsWith(value.title.toHtmlEscaped()));
    const ChartScale scale = chartScaleFor(largestAmount(value));
    int sets = 0;
    int lineCount = 0;
    for (QAbstractSeries *s : chart->series()) {
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(s)) {
            // The value's Bars setting decides the bar series class: QStackedBarSeries for
            // Stacked, a different bar series otherwise.
            QCOMPARE(qobject_cast<QStackedBarSeries *>(bars) != nullptr, stacked);
            for (QBarSet *set : bars->barSets()) {
                // The bar sets follow the bar series of the value in order,
                // each value the amount on the axis's scale.
                const ReportChart::Series &source = value.series.at(sets++);
                QCOMPARE(set->label(), source.name);
                QCOMPARE(set->count(), value.categories.size());
                for (int c = 0; c < value.categories.size(); ++c) {
                    // A series shorter than the categories is padded with zero, as stackedChart's
                    // second bucket is for GHI.
                    const Money amount = c < source.values.size() ? source.values.at(c) : Money();
                    QCOMPARE(set->at(c), chartCoordinate(amount, scale));
                }
                // The top byte of a QRgb is alpha, so it is masked off before comparing with the
                // series' 0xRRGGBB colour.
                if (source.rgb)
                    QCOMPARE(set->color().rgb() & 0xFFFFFF, *source.rgb);
            }
        } else if (auto *line = qobject_cast<QLineSeries *>(s)) {
            ++lineCount;
            QCOMPARE(line->count(), value.categories.size());
            // A line shares the bars' axes: its points sit on the categories.
            QCOMPARE(line->attachedAxes().size(), 2);
        }
        // Every series is drawn against one amount axis and the categories.
        const auto axes = s->attachedAxes();
        QVERIFY(std::any_of(axes.cbegin(), axes.cend(),
                            [](QAbstractAxis *a) { return qobject_cast<QBarCategoryAxis *>(a) != nullptr; }));
    }
    QCOMPARE(sets, barSets);
    QCOMPARE(lineCount, lines);
    const auto valueAxes = chart->axes(Qt::Vertical);
    // An empty value is skipped here, so it need not have a value axis at all.
    if (!value.isEmpty()) {
        QCOMPARE(valueAxes.size(), 1);
        auto *axis = qobject_cast<QValueAxis *>(valueAxes.first());
        QVERIFY(axis);
        QCOMPARE(axis->labelFormat(), scale.labelFormat);
        QVERIFY(axis->titleText().isEmpty());
        // The tallest stack fits under the top of the axis.
        QVERIFY(axis->max() >= chartCoordinate(largestAmount(value), scale));
    }
}

void TestReportChart::paintsInsideItsRectangleAtAnyResolution()
{
    // A page of 8 by 5 inches; the chart gets 6 by 3 inches of it, on a
    // screen and on a printer.
    QList<double> shares;
    // At 96 dpi the page is 768 × 480, with the target 576 × 288 at (96, 96). At 300 dpi it is
    // 2400 × 1500, with the target 1800 × 900 at (300, 300).
    for (const int dpi : {96, 300}) {
        QImage page(8 * dpi, 5 * dpi, QImage::Format_RGB32);
        // QImage takes its logical DPI from dots per metre (96 / 0.0254 rounds to 3780), so point
        // sizes painted on it follow the chosen resolution.
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        page.fill(Qt::white);
        const QRect target(dpi, dpi, 6 * dpi, 3 * dpi);
        {
            // The painter lives in its own block, so painting has ended before any pixel is read.
            QPainter painter(&page);
            paintReportChart(painter, target, stackedChart());
        }
        QCOMPARE(nonWhiteOutside(page, target), 0);
        // Both buckets' colours show, the first (the tall GHI bar) over more of it.
        const int red = pixelsOf(page, qRgb(0xCC, 0, 0), target);
        const int blue = pixelsOf(page, qRgb(0, 0, 0xCC), target);
        // Red is the first bucket and holds GHI's 12,000.00 bar, far taller than any blue bar (at
        // most 50.00). So red must outnumber blue.
        QVERIFY2(red > blue && blue > 0, qPrintable(QStringLiteral("red %1, blue %2").arg(red).arg(blue)));
        // Red's share of the target area, compared across the two resolutions below.
        shares << double(red) / (target.width() * target.height());
    }
    // The bars fill the same share of the rectangle at either resolution
    // (within a fifth): the layout does not depend on the device.
    QVERIFY2(shares.at(0) > 0.01 && shares.at(0) < 0.5, qPrintable(QString::number(shares.at(0))));
    QVERIFY2(qAbs(shares.at(1) - shares.at(0)) < shares.at(0) * 0.2,
             qPrintable(QStringLiteral("%1 against %2").arg(shares.at(1)).arg(shares.at(0))));
}

void TestReportChart::reportPrintsTheChartAboveTheRowsOfPageOne()
{
    const QDateTime printedAt(QDate(2026, 1, 5), QTime(9, 30));
    // 22 rows: enough that adding the chart to page one moves some of them onto a second page.
    ReportDocument plain = tableOf(22);
    ReportDocument charted = plain;
    charted.chart = stackedChart();

    // Without the chart the rows fit one page; the chart pushes some onto a second.
    QVERIFY(!ReportRenderer(plain, printedAt).pageImage(1, true).isNull());
    // pageImage returns a null image for a page past the last, which is how the page count is
    // checked.
    QVERIFY(ReportRenderer(plain, printedAt).pageImage(2, true).isNull());
    const QImage first = ReportRenderer(charted, printedAt).pageImage(1, true);
    const QImage second = ReportRenderer(charted, printedAt).pageImage(2, true);
    QVERIFY(!first.isNull());
    QVERIFY(!second.isNull());

    // The chart's red stands in the upper part of page one, above the
    // table's grey heading, and nowhere on page two.
    const QRgb heading = qRgb(215, 215, 215);
    int headingTop = -1;
    // Scans down the middle column for the first pixel exactly the heading grey and takes its row
    // as the top of the table. The value stays -1 if none is found, which fails the check below.
    for (int y = 0; y < first.height() && headingTop < 0; ++y) {
        if (first.pixel(first.width() / 2, y) == heading)
            headingTop = y;
    }
    // The heading must sit below the first third of the page, leaving the chart its room above.
    QVERIFY(headingTop > first.height() / 3);
    QVERIFY(pixelsOf(first, qRgb(0xCC, 0, 0), QRect(0, 0, first.width(), headingTop)) > 100);
    // This area runs past the bottom of the page; pixelsOf clips it.
    QCOMPARE(pixelsOf(first, qRgb(0xCC, 0, 0), QRect(0, headingTop, first.width(), first.height())), 0);
    QCOMPARE(pixelsOf(second, qRgb(0xCC, 0, 0), second.rect()), 0);
}

void TestReportChart::viewShowsTheChartItIsGiven()
{
    ReportChartView view;
    QVERIFY(view.chart()->series().isEmpty());
    view.setReportChart(stackedChart());
    QCOMPARE(view.reportChart().categories, stackedChart().categories);
    // The two buckets of stackedChart form one stacked bar series holding two bar sets, hence one
    // series with a count of 2.
    QCOMPARE(view.chart()->series().size(), 1);
    QCOMPARE(qobject_cast<QAbstractBarSeries *>(view.chart()->series().first())->count(), 2);
    // Setting an empty ReportChart removes the series built before.
    view.setReportChart(ReportChart());
    QVERIFY(view.chart()->series().isEmpty());
}

QTEST_MAIN(TestReportChart)
#include "tst_reportchart.moc"
