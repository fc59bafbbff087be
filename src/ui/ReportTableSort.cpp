#include "ui/ReportTableSort.h"

#include "ui/GridSort.h"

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
    return gridValueLess(left.data(sortRole), right.data(sortRole));
}

} // namespace torvale
