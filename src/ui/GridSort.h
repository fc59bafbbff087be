#pragma once

#include <QSortFilterProxyModel>
#include <QVariant>

namespace torvale {

// The order of a click on a grid's column title: empty values first, then
// amounts, numbers, dates and times by their value (never by their text, so
// 9.50 comes before 10.00 and 12/31/2025 before 1/5/2026), whatever else by
// its text without regard to case, in the locale's order. Values of
// different kinds (a number beside a text) go numbers first.
bool gridValueLess(const QVariant &left, const QVariant &right);

// Sorts a grid by the values of its source model's edit role (the stored
// values, not the texts shown) with gridValueLess. The source rows stay
// where they are: a window maps between the two with mapToSource and
// mapFromSource.
class GridSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit GridSortProxy(QObject *parent = nullptr);

    // Whether a click has sorted the grid (the source order shows otherwise).
    bool isSorted() const { return sortColumn() >= 0; }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

} // namespace torvale
