#pragma once

#include "core/files/ReportDocument.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

class QPagedPaintDevice;
class QPainter;

namespace torvale {

// Lays a report out on pages and paints it: the title and the date printed,
// the named label values, the column headings (repeated on every page), the
// rows in their order with amounts right-aligned, the total row when there is
// one, and "Page n of N" at the foot of every page.
class ReportRenderer
{
public:
    ReportRenderer(const ReportDocument &report, const QDateTime &printedAt);

    // Letter paper with half-inch margins, in the report's orientation.
    // Call before painting starts.
    static void preparePage(QPagedPaintDevice *device, bool landscape);

    // Paints every page on a printer or PDF writer whose page is set up.
    // Returns the number of pages, 0 when painting could not start.
    int render(QPagedPaintDevice *device) const;
    // One page (from 1) as a picture of a whole Letter sheet at `dpi`, for a
    // look at the layout without a printer; a null image when there is no such page.
    QImage pageImage(int page, bool landscape, int dpi = 96) const;

    // How the table is set on a Letter sheet in the report's orientation at
    // `dpi`: the type size of its rows in points (smaller than the report's
    // for a table wider than the page) and whether every heading and cell
    // then fits its column on one line.
    struct TableFit
    {
        double bodyPoints = 0;
        bool oneLine = false;
    };
    TableFit tableFit(int dpi = 96) const;

    // The text a cell is printed with.
    QString cellText(int column, const QVariant &value) const;
    // "Collector ID" for lblColID, "Account" for lblAcc.
    static QString labelCaption(const QString &labelName);
    QString printedText() const;

private:
    struct Layout;
    struct Page
    {
        int firstRow = 0;
        int endRow = 0;
        bool total = false;
    };

    Layout measure(QPaintDevice *device, double width, double height) const;
    QList<Page> paginate(const Layout &layout) const;
    void paintPage(QPainter &painter, const Layout &layout, const Page &page, int number, int count) const;
    bool isAmount(int column) const { return m_report.amountColumns.contains(column); }
    int columnCount() const;

    ReportDocument m_report;
    QDateTime m_printedAt;
    QFont m_titleFont;
    QFont m_labelFont;
    QFont m_headingFont;
    QFont m_bodyFont;
    QFont m_footFont;
};

} // namespace torvale
