#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace torvale {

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
};

} // namespace torvale
