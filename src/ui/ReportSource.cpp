/*
 * Builds a ReportDocument from a record set. The title, labels, print time and landscape are set
 * first; then each field becomes a column title and each record becomes a row of values in field
 * order.
 */
#include "ui/ReportSource.h"

#include "core/db/RecordSet.h"

namespace torvale {

ReportDocument reportFromRecordSet(const RecordSet &recordSet, const QString &title,
                                   const QDateTime &printedAt, const QMap<QString, QString> &labels)
{
    ReportDocument report;
    report.title = title;
    report.labels = labels;
    report.landscape = true;
    report.printedAt = printedAt;
    // A closed set still yields the titled, labelled report, with no columns and no rows.
    if (!recordSet.isOpen())
        return report;
    const int fields = recordSet.fieldCount();
    for (int f = 0; f < fields; ++f) {
        report.columnTitles << recordSet.fieldName(f);
        if (recordSet.fieldType(f) == ColumnType::Amount)
            report.amountColumns << f;
    }
    for (int r = 0; r < recordSet.recordCount(); ++r) {
        QVariantList row;
        row.reserve(fields);
        for (int f = 0; f < fields; ++f)
            row << recordSet.valueAt(r, f);
        report.rows << row;
    }
    return report;
}

} // namespace torvale
