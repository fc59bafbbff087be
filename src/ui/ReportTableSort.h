#pragma once

#include <QSortFilterProxyModel>

namespace torvale {

// The sort of a report window's table by a click on a column title: by the
// source model's sortRole, in the order of a grid's click (gridValueLess:
// amounts in cents as numbers, texts without regard to case), and a row
// whose totalRole is true (the total row) stays last in either direction.
class ReportTableSort : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    static constexpr int sortRole = Qt::UserRole;
    static constexpr int totalRole = Qt::UserRole + 1;

    explicit ReportTableSort(QObject *parent = nullptr);

    // The source rows in the order shown, the total row left out.
    QVector<int> sourceRowsShown() const;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

} // namespace torvale
