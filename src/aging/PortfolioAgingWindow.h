#pragma once

#include "aging/PortfolioAging.h"
#include "ui/ComputedReportWindow.h"
#include "ui/ReportTableSort.h"

#include <QAbstractTableModel>

#include <functional>

class QComboBox;
class QDateEdit;

namespace torvale {

// The rows of a portfolio aging and their total row, which is always last.
// Column 0 the group, 1 the open lines, 2 to 6 the buckets, 7 the total,
// 8 the share over 90 days. The sort role (ReportTableSort::sortRole) gives
// numbers for the figures (amounts in cents) and for account numbers; the
// total role marks the total row, which the sort keeps last.
class PortfolioAgingModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int columns = 9;
    static constexpr int sortRole = ReportTableSort::sortRole;

    explicit PortfolioAgingModel(QObject *parent = nullptr);

    void setRows(PortfolioAging::Grouping by, const QVector<PortfolioAging::Row> &rows);
    const QVector<PortfolioAging::Row> &rows() const { return m_rows; }
    PortfolioAging::Grouping grouping() const { return m_by; }
    // The model row of the total (the last), -1 when there are no rows.
    bool isTotalRow(int row) const { return row == m_rows.size(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const PortfolioAging::Row &rowAt(int row) const { return isTotalRow(row) ? m_total : m_rows.at(row); }

    PortfolioAging::Grouping m_by = PortfolioAging::Grouping::Collector;
    QVector<PortfolioAging::Row> m_rows;
    PortfolioAging::Row m_total;
};

// The portfolio aging window (frmPortfolioAging): the whole portfolio (or
// one collector's or portfolio's accounts) aged as of a day, grouped by
// collector, account or portfolio. The figures are worked out on a
// connection of its own in the background; meanwhile a busy bar and Cancel
// show, and the rows shown before stay usable (sorting, drill-down, print).
// Above the table a chart stacks the buckets of each group (the largest
// groups where there are many, see PortfolioAging::chartFor), in the
// table's order; it is printed with the table.
// A double click (or Enter) on a collector or portfolio row opens a window
// of its accounts; on an account row it hands the account to `openAccount`.
class PortfolioAgingWindow : public ComputedReportWindow
{
    Q_OBJECT

public:
    using AccountOpener = std::function<void(qlonglong account)>;

    // `connectionString` is the database the window opens its own
    // connection to; the figures of `query` are computed at once.
    PortfolioAgingWindow(AppContext &context, const QString &connectionString,
                         const PortfolioAging::Query &query, QWidget *parent = nullptr);

    void setAccountOpener(AccountOpener opener) { m_openAccount = std::move(opener); }

    // Computes the figures for the day and grouping chosen.
    void refresh() override;

    // The query of the rows shown.
    const PortfolioAging::Query &shownQuery() const { return m_shown; }
    PortfolioAgingModel *model() const { return m_model; }

    // The drill-down of a row of the table as shown (sorted) .
    void openRow(int viewRow);
    // The report of the rows shown: title, chart, columns, total row.
    ReportDocument report() const override;

private:
    // The rows shown, in the table's order, the total row left out.
    QVector<PortfolioAging::Row> rowsInViewOrder() const;
    void updateChart();

    PortfolioAging::Query m_query; // the last one asked for
    PortfolioAging::Query m_shown; // the one the rows shown answer
    AccountOpener m_openAccount;
    QDateEdit *m_asOf = nullptr;
    QComboBox *m_by = nullptr;
    PortfolioAgingModel *m_model = nullptr;
};

} // namespace torvale
