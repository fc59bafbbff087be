#pragma once

#include "reports/Collections.h"
#include "ui/ComputedReportWindow.h"

#include <QAbstractTableModel>

class QComboBox;
class QDateEdit;

namespace torvale {

// The collections of a range of months in one series: a row per collector
// and the total row last; column 0 the collector, one column per month, the
// last the collector's total. The sort role (ReportTableSort::sortRole)
// gives the amounts in cents.
class CollectionsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CollectionsModel(QObject *parent = nullptr);

    void setTable(const Collections::Table &table, Collections::Series series);
    void setSeries(Collections::Series series);
    const Collections::Table &table() const { return m_table; }
    Collections::Series series() const { return m_series; }
    bool isTotalRow(int row) const { return row == m_table.collectors().size(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Money amountAt(int row, int column) const;

    Collections::Table m_table;
    Collections::Series m_series = Collections::Series::Both;
};

// The collections window (frmCollections): the money collected per
// collector per month over a range of months (the last twelve by default),
// the ledger's checks and the client's payments together or one of them,
// with a chart of the months above the table. The figures are worked out on
// a connection of its own in the background; meanwhile a busy bar and
// Cancel show, and the figures shown before stay usable. Another series
// needs no new computation.
class CollectionsWindow : public ComputedReportWindow
{
    Q_OBJECT

public:
    CollectionsWindow(AppContext &context, const QString &connectionString, const Collections::Query &query,
                      QWidget *parent = nullptr);

    // Computes the figures of the months chosen.
    void refresh() override;

    // The range and series of the figures shown.
    const Collections::Query &shownQuery() const { return m_shown; }
    CollectionsModel *model() const { return m_model; }
    // The report of the figures shown, rows in the order shown, with the chart.
    ReportDocument report() const override;

private:
    void showSeries();

    Collections::Query m_shown;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_series = nullptr;
    CollectionsModel *m_model = nullptr;
};

} // namespace torvale
