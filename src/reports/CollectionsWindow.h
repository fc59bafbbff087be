#pragma once

#include "reports/Collections.h"

#include <QAbstractTableModel>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace torvale {

class AppContext;
class BackgroundQuery;
class ReportChartView;
class ReportTableSort;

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
class CollectionsWindow : public QDialog
{
    Q_OBJECT

public:
    CollectionsWindow(AppContext &context, const QString &connectionString, const Collections::Query &query,
                      QWidget *parent = nullptr);
    ~CollectionsWindow() override;

    // Computes the figures of the months chosen.
    void refresh();
    // Stops the computation going on; the figures shown before stay.
    void cancel();
    bool isComputing() const;

    // The range and series of the figures shown.
    const Collections::Query &shownQuery() const { return m_shown; }
    CollectionsModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    ReportChartView *chart() const { return m_chart; }
    QString statusText() const;
    // The report of the figures shown, rows in the order shown, with the chart.
    ReportDocument report() const;

signals:
    // The figures arrived (or the computation failed or was cancelled).
    void computed();

private:
    void finished(const Collections::Query &query, const QVector<Collections::Cell> &cells, bool cancelled,
                  const QString &error);
    void setComputing(bool computing);
    void showSeries();
    void print();

    AppContext &m_context;
    Collections::Query m_shown;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_series = nullptr;
    QPushButton *m_show = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_print = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    ReportChartView *m_chart = nullptr;
    QTableView *m_table = nullptr;
    CollectionsModel *m_model = nullptr;
    ReportTableSort *m_sort = nullptr;
    BackgroundQuery *m_background = nullptr;
};

} // namespace torvale
