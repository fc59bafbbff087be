/*
 * Shows the money collected per collector and month as a table and a chart. CollectionsModel holds
 * a Collections::Table and one series: its rows are the table's collectors plus a total row, and
 * its columns are the collector, each month and a total. refresh reads the cells in the background
 * through compute, then rebuilds the table, the model, the chart and the status line. Changing the
 * series only redraws from the table already held. m_shown keeps the range and series on screen,
 * which the chart and report() use.
 */
#include "reports/CollectionsWindow.h"

#include "core/db/Connection.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "ui/ReportChart.h"
#include "ui/ReportTableSort.h"

#include <QComboBox>
#include <QDateEdit>

#include <memory>

namespace torvale {

using Collections::Series;

// --- the model --------------------------------------------------------------

CollectionsModel::CollectionsModel(QObject *parent) : QAbstractTableModel(parent) {}

void CollectionsModel::setTable(const Collections::Table &table, Series series)
{
    // A reset rather than dataChanged, because a new table can change the number of rows and
    // columns.
    beginResetModel();
    m_table = table;
    m_series = series;
    endResetModel();
}

void CollectionsModel::setSeries(Series series)
{
    // The table holds both series, so only the amount cells change: the shape stays, and column 0
    // (the collector) is left out of dataChanged.
    m_series = series;
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

int CollectionsModel::rowCount(const QModelIndex &parent) const
{
    // With no collectors there are no rows at all, not even the total row; otherwise there is one
    // row per collector plus the total, e.g. 3 collectors give 4 rows.
    return parent.isValid() || m_table.collectors().isEmpty() ? 0 : int(m_table.collectors().size()) + 1;
}

int CollectionsModel::columnCount(const QModelIndex &parent) const
{
    // The collector column, one column per month and the total column: 12 months give 14 columns.
    return parent.isValid() ? 0 : int(m_table.months().size()) + 2;
}

Money CollectionsModel::amountAt(int row, int column) const
{
    // Model column c holds table month c - 1, because column 0 is the collector; with 12 months,
    // (total row, column 13) gives total(series) and (total row, column 3) gives
    // monthTotal(series, 2).
    const int months = int(m_table.months().size());
    const bool total = isTotalRow(row);
    const bool totalColumn = column == months + 1;
    if (total && totalColumn)
        return m_table.total(m_series);
    if (total)
        return m_table.monthTotal(m_series, column - 1);
    if (totalColumn)
        return m_table.collectorTotal(m_series, row);
    return m_table.amount(m_series, row, column - 1);
}

QVariant CollectionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const bool total = isTotalRow(index.row());
    const int c = index.column();
    switch (role) {
    // Marks the total row for ReportTableSort.
    case ReportTableSort::totalRole:
        return total;
    case Qt::TextAlignmentRole:
        return c == 0 ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                      : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::FontRole:
        // Bold for the total row and for the last column, which holds the collector totals.
        if (total || c == columnCount() - 1) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    case Qt::DisplayRole:
    case ReportTableSort::sortRole:
        break;
    default:
        return QVariant();
    }
    // Sort values are raw, the collector's own text (empty for none) and the amount in cents, so
    // amounts sort by value rather than as grouped text.
    const bool forSort = role == ReportTableSort::sortRole;
    if (c == 0) {
        if (total)
            return tr("Total");
        const QString &collector = m_table.collectors().at(index.row());
        return forSort ? collector : Collections::collectorText(collector);
    }
    const Money amount = amountAt(index.row(), c);
    return forSort ? QVariant(amount.cents()) : QVariant(amount.toGroupedString());
}

QVariant CollectionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are answered here; everything else goes to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int months = int(m_table.months().size());
    if (section == 0)
        return tr("Collector");
    if (section <= months)
        return Collections::monthText(m_table.months().at(section - 1));
    if (section == months + 1)
        return tr("Total");
    return QVariant();
}

// --- the window -------------------------------------------------------------

namespace {

// The edits show only year and month; refresh reduces whatever day they hold to the first of its
// month.
QDateEdit *monthEdit(const QDate &month, const char *name, QWidget *parent)
{
    auto *edit = new QDateEdit(month, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM"));
    edit->setCalendarPopup(true);
    return edit;
}

// The combo box's items in this order; each item's data is the enum as an int, read back through
// currentData.
const Series kSeries[] = {Series::Both, Series::Checks, Series::Payments};

} // namespace

CollectionsWindow::CollectionsWindow(AppContext &context, const QString &connectionString,
                                     const Collections::Query &query, QWidget *parent)
    : ComputedReportWindow(context, connectionString, parent), m_shown(query)
{
    setObjectName(QStringLiteral("frmCollections"));
    setWindowTitle(tr("Collections"));
    // An invalid range falls back to the last twelve months but keeps the requested series.
    if (!m_shown.isValid()) {
        const Series series = m_shown.series;
        m_shown = Collections::Query::lastTwelveMonths(context.clock().today());
        m_shown.series = series;
    }

    m_from = monthEdit(m_shown.from, "dtpFrom", this);
    m_to = monthEdit(m_shown.to, "dtpTo", this);
    m_series = new QComboBox(this);
    m_series->setObjectName(QStringLiteral("cboSeries"));
    for (Series series : kSeries)
        m_series->addItem(Collections::seriesTitle(series), int(series));
    m_series->setCurrentIndex(m_series->findData(int(m_shown.series)));
    createButtons();

    createChart(QStringLiteral("chtCollections"), tr("Money collected per month"));
    chartView()->setMinimumHeight(220);
    m_model = new CollectionsModel(this);
    createTable(m_model, QStringLiteral("grdCollections"), tr("Money collected per collector and month"));
    createStatusLine();

    const QList<QWidget *> fields = labelFields({{tr("&From:"), m_from, tr("First month")},
                                                 {tr("&To:"), m_to, tr("Last month")},
                                                 {tr("S&eries:"), m_series, tr("Series")}});
    createSplitter(1, 1);
    layOut(fields, QSize(1400, 720));

    // Connected only after the box is filled and its index set, so neither step calls showSeries
    // while m_model is still null.
    connect(m_series, &QComboBox::currentIndexChanged, this, &CollectionsWindow::showSeries);

    refresh();
}

void CollectionsWindow::refresh()
{
    // While a computation runs, a further refresh does nothing.
    if (isComputing())
        return;
    Collections::Query query;
    query.from = Collections::monthOf(m_from->date());
    query.to = Collections::monthOf(m_to->date());
    query.series = Series(m_series->currentData().toInt());
    // From after To: the user is told, and the figures shown stay as they were.
    if (!query.isValid()) {
        context().services().message(
            tr("The first month (%1) comes after the last (%2).")
                .arg(Collections::monthText(query.from), Collections::monthText(query.to)));
        return;
    }
    // Shared so that the reading step can fill the cells and the finishing step, a separate
    // lambda, can read them.
    auto cells = std::make_shared<QVector<Collections::Cell>>();
    // The first function only reads cells from the connection it is given; the second updates the
    // window from them. The texts that follow are the busy message, then the cancel and failure
    // messages.
    compute([query, cells](Connection &connection) { *cells = Collections::read(connection, query); },
            [this, query, cells] {
                m_shown = query;
                // The series comes from the combo box at completion, not from query, because a
                // series chosen while the reading ran has already gone to the old model through
                // showSeries.
                m_shown.series = Series(m_series->currentData().toInt());
                const Collections::Table table(query, *cells);
                m_model->setTable(table, m_shown.series);
                chartView()->setReportChart(Collections::chartOf(m_shown, table));
                // The status line counts the table's collectors, with a singular wording for
                // exactly one.
                const int collectors = int(table.collectors().size());
                const QString range =
                    tr("%1 to %2").arg(Collections::monthText(query.from), Collections::monthText(query.to));
                setStatusText(collectors == 1
                                  ? tr("1 collector with money from %1.").arg(range)
                                  : tr("%1 collectors with money from %2.").arg(collectors).arg(range));
            },
            tr("Adding up the collections from %1 to %2...")
                .arg(Collections::monthText(query.from), Collections::monthText(query.to)),
            {tr("Cancelled; the figures shown are those of before."),
             tr("The collections could not be added up.")});
}

void CollectionsWindow::showSeries()
{
    m_shown.series = Series(m_series->currentData().toInt());
    m_model->setSeries(m_shown.series);
    // The chart is rebuilt from the table the model already holds; nothing is read from the
    // database.
    chartView()->setReportChart(Collections::chartOf(m_shown, m_model->table()));
    // Keep the order the user asked for under the new figures.
    sort()->invalidate();
}

ReportDocument CollectionsWindow::report() const
{
    // sourceRowsShown passes the rows in the view's order, so the report lists collectors as the
    // table shows them.
    ReportDocument doc = Collections::reportFor(m_shown, m_model->table(), sort()->sourceRowsShown());
    doc.landscape = true;
    doc.printedAt = context().clock().now();
    return doc;
}

} // namespace torvale
