/*
 * Shows the portfolio aging as a sortable table with a total row and a stacked chart, computing
 * the figures in the background. The model keeps the rows given to setRows, derives their total,
 * and serves display text and numeric sort values for each column. The window reads the day and
 * grouping into m_query and computes on its own connection; only on success does it copy that
 * query into m_shown and fill the model and chart. The chart, the printed report and the
 * drill-down all read rows in the sort proxy's order through rowsInViewOrder, and they describe
 * m_shown, not what the controls hold now.
 */
#include "aging/PortfolioAgingWindow.h"

#include "core/db/Connection.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "ui/ReportChart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTableView>

#include <memory>

namespace torvale {

using PortfolioAging::Grouping;
using PortfolioAging::Row;

namespace {

constexpr int kGroupColumn = 0;
constexpr int kLinesColumn = 1;
constexpr int kFirstBucketColumn = 2;
// With five buckets the total lands in column 7 and the share in column 8, matching the model's
// nine columns.
constexpr int kTotalColumn = kFirstBucketColumn + PortfolioAging::bucketCount;
constexpr int kShareColumn = kTotalColumn + 1;

// The order of the group-by combo box's items; each item's data is the enum value as an int.
const Grouping kGroupings[] = {Grouping::Collector, Grouping::Account, Grouping::Portfolio};

} // namespace

// --- the model --------------------------------------------------------------

PortfolioAgingModel::PortfolioAgingModel(QObject *parent) : QAbstractTableModel(parent) {}

void PortfolioAgingModel::setRows(Grouping by, const QVector<Row> &rows)
{
    // The reset makes views drop the old rows, and the total is recomputed inside the same reset
    // so it never lags behind them.
    beginResetModel();
    m_by = by;
    m_rows = rows;
    m_total = PortfolioAging::totalOf(rows);
    endResetModel();
}

int PortfolioAgingModel::rowCount(const QModelIndex &parent) const
{
    // No rows give an empty table with no total row; otherwise one extra row is the total, e.g. 3
    // groups give 4 rows and model row 3 (equal to m_rows.size()) is the total.
    return parent.isValid() || m_rows.isEmpty() ? 0 : int(m_rows.size()) + 1;
}

int PortfolioAgingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant PortfolioAgingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Row &row = rowAt(index.row());
    const bool total = isTotalRow(index.row());
    const int c = index.column();
    // The total role is answered for every column so the sort can keep the total row last
    // whichever column it sorts on.
    if (role == ReportTableSort::totalRole)
        return total;
    if (role == Qt::TextAlignmentRole)
        return c == kGroupColumn ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                 : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    if (role == Qt::FontRole && total) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole && role != sortRole)
        return QVariant();
    const bool forSort = role == sortRole;
    if (c == kGroupColumn) {
        if (total)
            return tr("Total");
        // Account numbers sort as numbers, so "99" comes before "100"; a text that is not a number
        // gives 0.
        if (forSort && m_by == Grouping::Account)
            return row.group.toLongLong();
        // The sort uses the raw group text, while the display turns an empty group into "(none)".
        return forSort ? QVariant(row.group) : QVariant(PortfolioAging::groupText(row.group));
    }
    if (c == kLinesColumn)
        return forSort ? QVariant(row.openLines) : QVariant(QString::number(row.openLines));
    Money amount;
    if (c >= kFirstBucketColumn && c < kTotalColumn)
        amount = row.buckets[std::size_t(c - kFirstBucketColumn)];
    else if (c == kTotalColumn)
        amount = row.total();
    else if (c == kShareColumn)
        return forSort ? QVariant(PortfolioAging::over90Permille(row))
                       : QVariant(PortfolioAging::over90Text(row));
    else
        return QVariant();
    // Sorting on cents compares amounts as whole numbers; the display uses the grouped text.
    return forSort ? QVariant(amount.cents()) : QVariant(amount.toGroupedString());
}

QVariant PortfolioAgingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == kGroupColumn)
        return PortfolioAging::groupingTitle(m_by);
    if (section == kLinesColumn)
        return tr("Open lines");
    if (section >= kFirstBucketColumn && section < kTotalColumn)
        return PortfolioAging::bucketTitles()[std::size_t(section - kFirstBucketColumn)];
    if (section == kTotalColumn)
        return tr("Total");
    if (section == kShareColumn)
        return tr("Over 90");
    return QVariant();
}

// --- the window -------------------------------------------------------------

PortfolioAgingWindow::PortfolioAgingWindow(AppContext &context, const QString &connectionString,
                                           const PortfolioAging::Query &query, QWidget *parent)
    : ComputedReportWindow(context, connectionString, parent), m_query(query), m_shown(query)
{
    setObjectName(QStringLiteral("frmPortfolioAging"));
    QString title = tr("Portfolio Aging");
    // A drill-down window names its collector or portfolio in the title, with "(none)" for an
    // empty one.
    if (query.collector)
        title += QStringLiteral(" - ") + tr("collector %1").arg(PortfolioAging::groupText(*query.collector));
    if (query.portfolio)
        title += QStringLiteral(" - ") + tr("portfolio %1").arg(PortfolioAging::groupText(*query.portfolio));
    setWindowTitle(title);

    // An invalid as-of day in the query falls back to today from the context's clock.
    m_asOf = new QDateEdit(query.asOf.isValid() ? query.asOf : context.clock().today(), this);
    m_asOf->setObjectName(QStringLiteral("dtpAsOf"));
    m_asOf->setCalendarPopup(true);
    m_asOf->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_by = new QComboBox(this);
    m_by->setObjectName(QStringLiteral("cboGroupBy"));
    for (Grouping by : kGroupings)
        m_by->addItem(PortfolioAging::groupingTitle(by), int(by));
    // Selects the item whose data equals the query's grouping.
    m_by->setCurrentIndex(m_by->findData(int(query.by)));
    // A drill-down window lists accounts only.
    m_by->setEnabled(!query.collector && !query.portfolio);
    createButtons();

    m_model = new PortfolioAgingModel(this);
    createTable(m_model, QStringLiteral("grdPortfolio"), tr("Open amounts by age"));
    createChart(QStringLiteral("chtPortfolio"), tr("Open amounts by age, chart"));
    createSplitter(2, 3);
    createStatusLine();

    layOut(labelFields({{tr("&As of:"), m_asOf, tr("As of")}, {tr("&Group by:"), m_by, tr("Group by")}}),
           QSize(900, 720));

    // The chart follows the table's order.
    connect(sort(), &QSortFilterProxyModel::layoutChanged, this, &PortfolioAgingWindow::updateChart);
    // activated comes with a view row of the sorted table; openRow maps it back to the model.
    connect(table(), &QTableView::activated, this,
            [this](const QModelIndex &index) { openRow(index.row()); });

    // The figures of the query given are computed as soon as the window is built.
    refresh();
}

void PortfolioAgingWindow::refresh()
{
    // A request while a computation runs is ignored; the controls keep what was chosen and the
    // user has to refresh again.
    if (isComputing())
        return;
    m_query.asOf = m_asOf->date();
    m_query.by = Grouping(m_by->currentData().toInt());
    // The query is copied by value into both callables, so changing the controls during the run
    // cannot alter what is computed or what m_shown becomes.
    const PortfolioAging::Query query = m_query;
    // Shared so the callable that reads from the connection and the one that shows the result work
    // on the same vector.
    auto rows = std::make_shared<QVector<Row>>();
    compute([query, rows](Connection &connection) { *rows = PortfolioAging::read(connection, query); },
            [this, query, rows] {
                // m_shown changes only here, so after a cancel or a failure it still describes the
                // rows on screen.
                m_shown = query;
                m_model->setRows(m_shown.by, *rows);
                updateChart();
                const QString day = m_shown.asOf.toString(Qt::ISODate);
                // One group gives the singular text, any other count the plural one, e.g. "0
                // groups with open lines as of ...".
                setStatusText(rows->size() == 1
                                  ? tr("1 group with open lines as of %1.").arg(day)
                                  : tr("%1 groups with open lines as of %2.").arg(rows->size()).arg(day));
            },
            tr("Computing the aging as of %1...").arg(query.asOf.toString(Qt::ISODate)),
            {tr("Cancelled; the rows shown are those of before."), tr("The aging could not be computed.")});
}

void PortfolioAgingWindow::openRow(int viewRow)
{
    // The view row is mapped to the model row, so sorting does not change which figures are
    // opened.
    const QModelIndex index = sort()->index(viewRow, 0);
    if (!index.isValid())
        return;
    const int row = sort()->mapToSource(index).row();
    // The total row has no drill-down.
    if (m_model->isTotalRow(row))
        return;
    const Row &figures = m_model->rows().at(row);
    if (m_model->grouping() == Grouping::Account) {
        // Without an opener an account row does nothing.
        if (m_openAccount)
            m_openAccount(figures.group.toLongLong());
        return;
    }
    // Copying m_shown keeps the day of the rows shown, even if the date field has been changed
    // since, and filters by the clicked group.
    PortfolioAging::Query accounts = m_shown;
    accounts.by = Grouping::Account;
    if (m_model->grouping() == Grouping::Collector)
        accounts.collector = figures.group;
    else
        accounts.portfolio = figures.group;
    // The new window opens its own connection to the same database, is deleted when closed, and
    // passes its account rows to the same opener.
    auto *window = new PortfolioAgingWindow(context(), connectionString(), accounts, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAccountOpener(m_openAccount);
    window->show();
}

QVector<Row> PortfolioAgingWindow::rowsInViewOrder() const
{
    QVector<Row> rows;
    rows.reserve(m_model->rows().size());
    // Walks the proxy's rows and skips the total row wherever the sort has placed it.
    for (int r = 0; r < sort()->rowCount(); ++r) {
        const int source = sort()->mapToSource(sort()->index(r, 0)).row();
        if (!m_model->isTotalRow(source))
            rows << m_model->rows().at(source);
    }
    return rows;
}

void PortfolioAgingWindow::updateChart()
{
    // Called on every layoutChanged of the proxy, so re-sorting the table reorders the chart.
    chartView()->setReportChart(PortfolioAging::chartFor(m_shown, rowsInViewOrder()));
}

ReportDocument PortfolioAgingWindow::report() const
{
    // In the order shown, with the chart the window shows.
    const QVector<Row> rows = rowsInViewOrder();
    // With the share column, as the table has it; csvLines leaves the share out.
    ReportDocument doc = PortfolioAging::reportFor(m_shown, rows, true);
    doc.chart = PortfolioAging::chartFor(m_shown, rows);
    doc.landscape = true;
    // The printed time comes from the context's clock.
    doc.printedAt = context().clock().now();
    return doc;
}

} // namespace torvale
