/*
 * Lays out and paints a ReportDocument as Letter pages: title and printed time, a label line,
 * either a chart above the table on the first page or a picture in place of the table, column
 * headings on every page, striped rows, an optional total row and a page foot. Every output runs
 * the same three steps: measure sizes fonts and columns in the target device's pixels, paginate
 * splits the rows into Page ranges, and paintPage draws one page. render does this for printers
 * and PDF writers; pageImage and tableFit do it on an image at a given dpi, with the half-inch
 * margins preparePage sets.
 */
#include "ui/ReportRenderer.h"

#include "core/values/DateEntry.h"
#include "core/values/Money.h"
#include "core/values/ValueText.h"
#include "ui/ReportChart.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace torvale {

namespace {

// The same wrap flag is used to measure and to draw, so measured heights match what is painted.
constexpr int kWrap = Qt::TextWordWrap;
// The smallest type, in points, a table is set in to fit the page.
constexpr double kSmallestTableType = 6.0;

// An empty text still takes one line. The width is at least 1 pixel, because a squeezed column
// minus its padding can reach zero or less, and the height of 1e9 leaves wrapping unbounded.
double textHeight(const QFontMetricsF &fm, double width, const QString &text)
{
    if (text.isEmpty())
        return fm.height();
    return fm.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e9), kWrap, text).height();
}

} // namespace

// Sizes in device pixels, measured once per device.
struct ReportRenderer::Layout
{
    // width and height are the paintable area in device pixels.
    double width = 0;
    double height = 0;
    // pad is the space inside each cell's edges; gap spaces the blocks of the page.
    double pad = 0;
    double gap = 0;
    // One width per column; after measure they add up to width whenever there is a column and any
    // text.
    QList<double> columnWidths;
    // Tall enough for both the title and the printed time, which share its line.
    double titleHeight = 0;
    // Zero when no label has a value; otherwise a line plus half a gap.
    double labelHeight = 0;
    double headingHeight = 0;
    double headerHeight = 0; // everything above the first row
    double chartHeight = 0;  // the chart on the first page, its gap below included
    double footHeight = 0;
    // One height per report row, each capped at what fits a page below the header and above the
    // foot.
    QList<double> rowHeights;
    // Zero without a total row; it includes the half gap above that row.
    double totalHeight = 0;
    QString labelLine;
    // The type of the headings, the rows and the total row: the report's,
    // or smaller for a table that is wider than the page.
    QFont headingFont;
    QFont bodyFont;
};

ReportRenderer::ReportRenderer(const ReportDocument &report, const QDateTime &printedAt)
    : m_report(report), m_printedAt(printedAt)
{
    // Only the sizes are fixed here; each device measures these fonts itself.
    const QString family = QStringLiteral("Helvetica");
    m_titleFont = QFont(family);
    m_titleFont.setPointSizeF(14);
    m_titleFont.setBold(true);
    m_labelFont = QFont(family);
    m_labelFont.setPointSizeF(10);
    m_headingFont = QFont(family);
    m_headingFont.setPointSizeF(9);
    m_headingFont.setBold(true);
    m_bodyFont = QFont(family);
    m_bodyFont.setPointSizeF(9);
    m_footFont = QFont(family);
    m_footFont.setPointSizeF(8);
}

void ReportRenderer::preparePage(QPagedPaintDevice *device, bool landscape)
{
    // pageImage and tableFit assume these same Letter sizes and half-inch margins.
    device->setPageSize(QPageSize(QPageSize::Letter));
    device->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    device->setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
}

QString ReportRenderer::labelCaption(const QString &labelName)
{
    if (labelName == QLatin1String("lblColID"))
        return QStringLiteral("Collector ID");
    if (labelName == QLatin1String("lblAcc"))
        return QStringLiteral("Account");
    // "lblRegion" becomes "Region"; a name without the prefix stays as it is.
    return labelName.startsWith(QLatin1String("lbl")) ? labelName.mid(3) : labelName;
}

QString ReportRenderer::printedText() const
{
    // The program's one way of showing a date (and time), whatever the locale.
    return QStringLiteral("Printed ") + DateEntry::formatDateTime(m_printedAt);
}

QString ReportRenderer::cellText(int column, const QVariant &value) const
{
    // Null or invalid values print as nothing.
    if (value.isNull() || !value.isValid())
        return QString();
    if (isAmount(column)) {
        if (const auto amount = Money::fromValue(value))
            return amount->toGroupedString(QLocale());
        // An amount column value that Money cannot read prints as its plain text.
        return value.toString();
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    return fieldText(value);
}

int ReportRenderer::columnCount() const
{
    // The widest of the titles and the rows sets the count; the total row does not add columns.
    qsizetype n = m_report.columnTitles.size();
    for (const QVariantList &row : m_report.rows)
        n = std::max(n, row.size());
    return int(n);
}

ReportRenderer::Layout ReportRenderer::measure(QPaintDevice *device, double width, double height) const
{
    Layout l;
    l.width = width;
    l.height = height;
    const double dpi = device->logicalDpiY();
    // Padding is 0.04 inch and the gap 0.08 inch; at 300 dpi that is 12 and 24 pixels.
    l.pad = dpi * 0.04;
    l.gap = dpi * 0.08;

    const QFontMetricsF title(m_titleFont, device);
    const QFontMetricsF label(m_labelFont, device);
    const QFontMetricsF foot(m_footFont, device);
    // Column widths: what the heading and the cells need on one line. A
    // table wider than the page is set in smaller type first (down to
    // kSmallestTableType), so its cells keep to one line where they can;
    // what is still too wide is shrunk to the page (narrow columns keep
    // their width, the wide ones share the rest), then spread over the whole
    // width.
    const int columns = columnCount();
    // Only the first 1000 rows set natural widths; longer text in later rows wraps.
    const int sampled = int(std::min<qsizetype>(m_report.rows.size(), 1000));
    auto naturalWidths = [&](const QFontMetricsF &heading, const QFontMetricsF &body) {
        QList<double> natural(columns, 0.0);
        for (int c = 0; c < columns; ++c) {
            double w = c < m_report.columnTitles.size()
                           ? heading.horizontalAdvance(m_report.columnTitles.at(c))
                           : 0.0;
            for (int r = 0; r < sampled; ++r) {
                const QVariantList &row = m_report.rows.at(r);
                if (c < row.size()) {
                    const QString text = cellText(c, row.at(c));
                    for (const QString &line : text.split(QLatin1Char('\n')))
                        w = std::max(w, body.horizontalAdvance(line));
                }
            }
            if (c < m_report.totalRow.size())
                w = std::max(w, heading.horizontalAdvance(cellText(c, m_report.totalRow.at(c))));
            // Natural width is the widest text plus padding on both sides and one pixel.
            natural[c] = w + 2 * l.pad + 1;
        }
        return natural;
    };
    l.headingFont = m_headingFont;
    l.bodyFont = m_bodyFont;
    QList<double> natural =
        naturalWidths(QFontMetricsF(l.headingFont, device), QFontMetricsF(l.bodyFont, device));
    const double wanted = std::accumulate(natural.cbegin(), natural.cend(), 0.0);
    if (columns > 0 && wanted > l.width) {
        // Text widths shrink about as the type does; the smaller type is
        // then made smaller still, a quarter point at a time, until it fits.
        const double pads = columns * (2 * l.pad + 1);
        // The first guess scales the body type by the text room over the text wanted: 9 points,
        // 1200 pixels of room and 1500 wanted give 7.2 points. The loop then re-measures and steps
        // down a quarter point until the table fits or 6 points is reached.
        double points = std::max(kSmallestTableType,
                                 m_bodyFont.pointSizeF() * (l.width - pads) / std::max(wanted - pads, 1.0));
        for (;;) {
            // Headings shrink by the same factor as the body.
            const double scale = points / m_bodyFont.pointSizeF();
            l.headingFont.setPointSizeF(m_headingFont.pointSizeF() * scale);
            l.bodyFont.setPointSizeF(points);
            natural = naturalWidths(QFontMetricsF(l.headingFont, device), QFontMetricsF(l.bodyFont, device));
            if (std::accumulate(natural.cbegin(), natural.cend(), 0.0) <= l.width ||
                points <= kSmallestTableType)
                break;
            points = std::max(kSmallestTableType, points - 0.25);
        }
    }
    const QFontMetricsF heading(l.headingFont, device);
    const QFontMetricsF body(l.bodyFont, device);
    l.columnWidths = natural;
    const double sum = std::accumulate(natural.cbegin(), natural.cend(), 0.0);
    // Columns no wider than an equal share of the remaining width keep their width and leave the
    // share; this repeats until none drop out, and the rest split what is left by natural width.
    // With 1000 pixels and naturals 100, 300 and 900, the first two keep theirs and the third gets
    // 600.
    if (columns > 0 && sum > l.width) {
        QList<int> flexible(columns);
        std::iota(flexible.begin(), flexible.end(), 0);
        double remaining = l.width;
        for (;;) {
            const double share = remaining / double(flexible.size());
            QList<int> keep;
            for (int c : std::as_const(flexible)) {
                if (natural.at(c) <= share)
                    remaining -= natural.at(c);
                else
                    keep.append(c);
            }
            if (keep.size() == flexible.size() || keep.isEmpty()) {
                flexible = keep;
                break;
            }
            flexible = keep;
        }
        double flexibleSum = 0;
        for (int c : std::as_const(flexible))
            flexibleSum += natural.at(c);
        for (int c : std::as_const(flexible))
            l.columnWidths[c] = remaining * natural.at(c) / flexibleSum;
    } else if (columns > 0 && sum > 0) {
        // A narrower table is stretched: naturals 200 and 300 on a 1000-pixel page become 400 and
        // 600.
        for (int c = 0; c < columns; ++c)
            l.columnWidths[c] = natural.at(c) * l.width / sum;
    }

    l.titleHeight = std::max(title.height(), label.height());
    QStringList labels;
    for (auto it = m_report.labels.cbegin(); it != m_report.labels.cend(); ++it) {
        // Labels with empty values are left out; the rest follow the labels container's own order.
        if (!it.value().isEmpty())
            labels << QStringLiteral("%1: %2").arg(labelCaption(it.key()), it.value());
    }
    l.labelLine = labels.join(QStringLiteral("      "));
    l.labelHeight = l.labelLine.isEmpty() ? 0 : label.height() + l.gap / 2;

    // The heading row is as tall as its most wrapped title at the final widths.
    for (int c = 0; c < columns; ++c) {
        const QString text = c < m_report.columnTitles.size() ? m_report.columnTitles.at(c) : QString();
        l.headingHeight =
            std::max(l.headingHeight, textHeight(heading, l.columnWidths.at(c) - 2 * l.pad, text));
    }
    l.headingHeight += 2 * l.pad;
    l.headerHeight = l.titleHeight + l.labelHeight + l.gap + l.headingHeight;
    l.footHeight = foot.height() + l.gap;
    // A picture report paints its picture instead of the table, so it gets no chart.
    if (!m_report.chart.isEmpty() && m_report.picture.isEmpty()) {
        // The chart takes two fifths of the first page (at least two and a
        // half inches where the page allows), and leaves the rest to the rows.
        const double room = l.height - l.headerHeight - l.footHeight;
        // With 2400 pixels of room at 300 dpi, 40% is 960, above the 750 of two and a half inches
        // and below the 60% cap of 1440, so the chart takes 960 plus a gap; with 1000 pixels, 750
        // is capped at 600.
        l.chartHeight = std::min(std::max(room * 0.4, dpi * 2.5), room * 0.6) + l.gap;
    }

    // The chart's height is not subtracted, so this cap is a later page's room.
    const double maxRow = l.height - l.headerHeight - l.footHeight;
    for (const QVariantList &row : m_report.rows) {
        double h = body.height();
        for (int c = 0; c < row.size() && c < columns; ++c)
            h = std::max(h, textHeight(body, l.columnWidths.at(c) - 2 * l.pad, cellText(c, row.at(c))));
        // A row taller than a page is cut at the page's foot.
        l.rowHeights.append(std::min(h + 2 * l.pad, maxRow));
    }
    if (!m_report.totalRow.isEmpty())
        l.totalHeight = heading.height() + 2 * l.pad + l.gap / 2;
    return l;
}

QList<ReportRenderer::Page> ReportRenderer::paginate(const Layout &l) const
{
    QList<Page> pages;
    const double bottom = l.height - l.footHeight;
    Page page;
    // The first page starts below the header and the chart, later pages below the header alone.
    double y = l.headerHeight + l.chartHeight;
    for (int r = 0; r < l.rowHeights.size(); ++r) {
        // A page breaks only once it holds a row, so each page gets at least one row, even one
        // taller than the room left.
        if (y + l.rowHeights.at(r) > bottom && page.endRow > page.firstRow) {
            pages.append(page);
            page = Page{r, r, false};
            y = l.headerHeight;
        }
        y += l.rowHeights.at(r);
        page.endRow = r + 1;
    }
    if (!m_report.totalRow.isEmpty()) {
        // A total row that does not fit moves to a page of its own, with an empty row range.
        if (y + l.totalHeight > bottom && page.endRow > page.firstRow) {
            pages.append(page);
            page = Page{page.endRow, page.endRow, false};
        }
        page.total = true;
    }
    // The last page is always added, so even a report without rows has one page.
    pages.append(page);
    return pages;
}

int ReportRenderer::render(QPagedPaintDevice *device) const
{
    QPainter painter;
    // 0 pages means the painter could not begin on the device.
    if (!painter.begin(device))
        return 0;
    // The layout is measured in the device's own pixels and size.
    const Layout layout = measure(device, device->width(), device->height());
    const QList<Page> pages = paginate(layout);
    for (int i = 0; i < pages.size(); ++i) {
        // A new page is started between pages, never before the first.
        if (i > 0)
            device->newPage();
        paintPage(painter, layout, pages.at(i), i + 1, int(pages.size()));
    }
    painter.end();
    return int(pages.size());
}

QImage ReportRenderer::pageImage(int page, bool landscape, int dpi) const
{
    const QSizeF inches = landscape ? QSizeF(11, 8.5) : QSizeF(8.5, 11);
    // At 100 dpi a portrait page is 850 by 1100 pixels with 50-pixel margins, leaving a 750 by
    // 1000 layout. The dots per meter make the image's font metrics follow dpi.
    QImage image(qRound(inches.width() * dpi), qRound(inches.height() * dpi), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    const double margin = 0.5 * dpi;
    const Layout layout = measure(&image, image.width() - 2 * margin, image.height() - 2 * margin);
    const QList<Page> pages = paginate(layout);
    // A page number outside 1 to the page count gives a null image.
    if (page < 1 || page > pages.size())
        return QImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(margin, margin);
    paintPage(painter, layout, pages.at(page - 1), page, int(pages.size()));
    return image;
}

ReportRenderer::TableFit ReportRenderer::tableFit(int dpi) const
{
    const QSizeF inches = m_report.landscape ? QSizeF(11, 8.5) : QSizeF(8.5, 11);
    QImage image(qRound(inches.width() * dpi), qRound(inches.height() * dpi), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    const double margin = 0.5 * dpi;
    const Layout l = measure(&image, image.width() - 2 * margin, image.height() - 2 * margin);
    TableFit fit;
    // bodyPoints is the type after any shrinking in measure.
    fit.bodyPoints = l.bodyFont.pointSizeF();
    fit.oneLine = true;
    const QFontMetricsF heading(l.headingFont, &image);
    const QFontMetricsF body(l.bodyFont, &image);
    auto fits = [&](const QFontMetricsF &fm, int column, const QString &text) {
        // Half a pixel of tolerance keeps rounding from failing a text that just fits.
        return fm.horizontalAdvance(text) <= l.columnWidths.at(column) - 2 * l.pad + 0.5;
    };
    // Unlike measure, this checks every row, not just the first 1000, plus the headings and the
    // total row.
    for (int c = 0; c < l.columnWidths.size(); ++c) {
        if (c < m_report.columnTitles.size() && !fits(heading, c, m_report.columnTitles.at(c)))
            fit.oneLine = false;
        for (const QVariantList &row : m_report.rows) {
            if (c < row.size() && !fits(body, c, cellText(c, row.at(c))))
                fit.oneLine = false;
        }
        if (c < m_report.totalRow.size() && !fits(heading, c, cellText(c, m_report.totalRow.at(c))))
            fit.oneLine = false;
    }
    return fit;
}

void ReportRenderer::paintPage(QPainter &painter, const Layout &l, const Page &page, int number,
                               int count) const
{
    const int columns = columnCount();
    const QColor rule(90, 90, 90);
    const QColor shade(238, 238, 238);
    // The rule line is at least one pixel thick.
    const double thin = std::max(1.0, l.pad / 4);

    auto alignment = [this](int column) {
        // Amount columns align right, all others left; every cell aligns to its top and wraps.
        return int((isAmount(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop) | kWrap;
    };
    // Each cell is clipped to its box, so overflowing text is cut at the column edge; with titles
    // set, the column titles are drawn and values ignored.
    auto paintCells = [&](double top, double height, const QVariantList &values, bool titles) {
        double x = 0;
        for (int c = 0; c < columns; ++c) {
            const double w = l.columnWidths.at(c);
            QString text;
            if (titles)
                text = c < m_report.columnTitles.size() ? m_report.columnTitles.at(c) : QString();
            else if (c < values.size())
                text = cellText(c, values.at(c));
            const QRectF cell(x + l.pad, top + l.pad, w - 2 * l.pad, height - 2 * l.pad);
            painter.save();
            painter.setClipRect(QRectF(x, top, w, height));
            painter.drawText(cell, alignment(c), text);
            painter.restore();
            x += w;
        }
    };

    // Title and date printed.
    double y = 0;
    painter.setPen(Qt::black);
    painter.setFont(m_titleFont);
    // The title takes the left 70% of the line and the printed time the right half, aligned to the
    // right.
    painter.drawText(QRectF(0, y, l.width * 0.7, l.titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     m_report.title);
    painter.setFont(m_labelFont);
    painter.drawText(QRectF(l.width * 0.5, y, l.width * 0.5, l.titleHeight),
                     Qt::AlignRight | Qt::AlignVCenter, printedText());
    y += l.titleHeight;
    if (!l.labelLine.isEmpty()) {
        painter.drawText(QRectF(0, y, l.width, l.labelHeight), Qt::AlignLeft | Qt::AlignVCenter, l.labelLine);
        y += l.labelHeight;
    }
    y += l.gap;

    // A picture report draws only its picture and the foot, then returns, skipping chart, headings
    // and rows.
    if (!m_report.picture.isEmpty()) {
        // A picture report: the image, as large as the page allows, its proportions kept.
        QImage picture;
        if (picture.loadFromData(m_report.picture)) {
            const QRectF room(0, y, l.width, l.height - l.footHeight - y);
            // The picture is scaled into the room with its proportions kept, centred across the
            // page and aligned to the top.
            QSizeF size = QSizeF(picture.size()).scaled(room.size(), Qt::KeepAspectRatio);
            const QRectF target(room.left() + (room.width() - size.width()) / 2, room.top(), size.width(),
                                size.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, picture);
            painter.setPen(rule);
            painter.drawRect(target);
        } else {
            painter.setFont(m_bodyFont);
            painter.drawText(QRectF(l.pad, y + l.pad, l.width, l.height), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("The picture could not be read."));
        }
        painter.setFont(m_footFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, l.height - l.footHeight + l.gap, l.width, l.footHeight - l.gap),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(number).arg(count));
        return;
    }

    // The chart, above the rows of the first page.
    if (number == 1 && l.chartHeight > 0) {
        // The chart's rectangle leaves out the gap counted in chartHeight.
        paintReportChart(painter, QRectF(0, y, l.width, l.chartHeight - l.gap), m_report.chart);
        painter.setPen(Qt::black);
        y += l.chartHeight;
    }

    // Column headings, on every page.
    painter.fillRect(QRectF(0, y, l.width, l.headingHeight), QColor(215, 215, 215));
    painter.setFont(l.headingFont);
    paintCells(y, l.headingHeight, {}, true);
    y += l.headingHeight;
    painter.fillRect(QRectF(0, y - thin, l.width, thin), rule);

    // Rows.
    painter.setFont(l.bodyFont);
    // The notice appears only on page 1 of a report without rows.
    if (m_report.rows.isEmpty() && number == 1) {
        painter.drawText(QRectF(l.pad, y + l.pad, l.width, l.height), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("There are no rows to print."));
    }
    for (int r = page.firstRow; r < page.endRow; ++r) {
        const double h = l.rowHeights.at(r);
        // Shading follows the row's index in the whole report, so the stripes keep alternating
        // across page breaks.
        if (r % 2 == 1)
            painter.fillRect(QRectF(0, y, l.width, h), shade);
        paintCells(y, h, m_report.rows.at(r), false);
        y += h;
    }

    // The total row.
    if (page.total) {
        // The total row sits half a gap below the rows with a rule above it, and is painted in the
        // heading type.
        y += l.gap / 2;
        painter.fillRect(QRectF(0, y - thin, l.width, thin), rule);
        painter.setFont(l.headingFont);
        paintCells(y, l.totalHeight - l.gap / 2, m_report.totalRow, false);
    }

    // Foot.
    painter.setFont(m_footFont);
    // The page number is centred at the bottom of the foot.
    painter.drawText(QRectF(0, l.height - l.footHeight + l.gap, l.width, l.footHeight - l.gap),
                     Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("Page %1 of %2").arg(number).arg(count));
}

} // namespace torvale
