#include "ui/ReportTableSort.h"

namespace torvale {

ReportTableSort::ReportTableSort(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(sortRole);
}

QVector<int> ReportTableSort::sourceRowsShown() const
{
    QVector<int> rows;
    for (int r = 0; r < rowCount(); ++r) {
        const QModelIndex shown = index(r, 0);
        if (!shown.data(totalRole).toBool())
            rows << mapToSource(shown).row();
    }
    return rows;
}

bool ReportTableSort::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // In a descending sort the view reverses the answer, so the total row is
    // then the "smaller" one.
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    if (left.data(totalRole).toBool())
        return !ascending;
    if (right.data(totalRole).toBool())
        return ascending;
    const QVariant a = left.data(sortRole);
    const QVariant b = right.data(sortRole);
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    return a.toLongLong() < b.toLongLong();
}

} // namespace torvale
