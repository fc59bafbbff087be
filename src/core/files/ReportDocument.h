#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/values/Money.h"

#include <optional>

namespace torvale {

// A chart of a report, as values: the categories along the bottom, and
// named series of exact amounts, one amount per category. Bar series stand
// side by side or stacked; a line series is drawn over the bars against the
// same amount axis. ui/ReportChart.h shows it in a window and paints it on a
// printed page above the rows; the amounts become drawing coordinates only
// there.
struct ReportChart
{
    enum class Kind { Bar, Line };
    enum class Bars { SideBySide, Stacked };

    struct Series
    {
        QString name;
        QList<Money> values; // one per category; missing ones count as 0
        Kind kind = Kind::Bar;
        // The colour as 0xRRGGBB; empty picks the next of the default colours.
        std::optional<quint32> rgb;
    };

    QString title;
    QStringList categories;
    QList<Series> series;
    Bars bars = Bars::SideBySide;
    // A line under the title, e.g. which groups a long list was cut to.
    QString note;

    bool isEmpty() const { return categories.isEmpty() || series.isEmpty(); }
};

// What a window hands to the report facility: the rows to print in their
// order, the named labels of the first section (lblColID, lblAcc) and the
// orientation. The layout is the report facility's business.
struct ReportDocument
{
    QString title;
    QStringList columnTitles;
    QList<QVariantList> rows;
    QMap<QString, QString> labels;
    bool landscape = false;
    // Columns holding amounts are right-aligned; a total row is printed when set.
    QList<int> amountColumns;
    QVariantList totalRow;
    // The date and time printed on the report, read from the caller's clock.
    QDateTime printedAt;
    // A report that is a picture (the image of a window, PNG): printed in
    // place of the rows, scaled to the page.
    QByteArray picture;
    // A chart printed on the first page above the rows; none when empty.
    ReportChart chart;
};

} // namespace torvale
