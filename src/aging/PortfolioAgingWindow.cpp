#include "aging/PortfolioAgingWindow.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "ui/BackgroundQuery.h"
#include "ui/ReportChart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace torvale {

using PortfolioAging::Grouping;
using PortfolioAging::Row;

namespace {

constexpr int kGroupColumn = 0;
constexpr int kLinesColumn = 1;
constexpr int kFirstBucketColumn = 2;
constexpr int kTotalColumn = kFirstBucketColumn + PortfolioAging::bucketCount;
constexpr int kShareColumn = kTotalColumn + 1;

const Grouping kGroupings[] = {Grouping::Collector, Grouping::Account, Grouping::Portfolio};

} // namespace

// --- the model --------------------------------------------------------------

PortfolioAgingModel::PortfolioAgingModel(QObject *parent) : QAbstractTableModel(parent) {}

void PortfolioAgingModel::setRows(Grouping by, const QVector<Row> &rows)
{
    beginResetModel();
    m_by = by;
    m_rows = rows;
    m_total = PortfolioAging::totalOf(rows);
    endResetModel();
}

int PortfolioAgingModel::rowCount(const QModelIndex &parent) const
{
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
        if (forSort && m_by == Grouping::Account)
            return row.group.toLongLong();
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
    return forSort ? QVariant(amount.cents()) : QVariant(amount.toGroupedString());
}

QVariant PortfolioAgingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    : QDialog(parent), m_context(context), m_connectionString(connectionString), m_query(query),
      m_shown(query)
{
    setObjectName(QStringLiteral("frmPortfolioAging"));
    QString title = tr("Portfolio Aging");
    if (query.collector)
        title += QStringLiteral(" - ") + tr("collector %1").arg(PortfolioAging::groupText(*query.collector));
    if (query.portfolio)
        title += QStringLiteral(" - ") + tr("portfolio %1").arg(PortfolioAging::groupText(*query.portfolio));
    setWindowTitle(title);
    setSizeGripEnabled(true);

    m_asOf = new QDateEdit(query.asOf.isValid() ? query.asOf : context.clock().today(), this);
    m_asOf->setObjectName(QStringLiteral("dtpAsOf"));
    m_asOf->setCalendarPopup(true);
    m_asOf->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_by = new QComboBox(this);
    m_by->setObjectName(QStringLiteral("cboGroupBy"));
    for (Grouping by : kGroupings)
        m_by->addItem(PortfolioAging::groupingTitle(by), int(by));
    m_by->setCurrentIndex(m_by->findData(int(query.by)));
    // A drill-down window lists accounts only.
    m_by->setEnabled(!query.collector && !query.portfolio);
    m_show = new QPushButton(tr("&Show"), this);
    m_show->setObjectName(QStringLiteral("cmdShow"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgComputing"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_print = new QPushButton(tr("&Print..."), this);
    m_print->setObjectName(QStringLiteral("cmdPrint"));
    auto *close = new QPushButton(tr("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setAutoDefault(false);
    m_show->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_print->setAutoDefault(false);

    m_model = new PortfolioAgingModel(this);
    m_sort = new ReportTableSort(this);
    m_sort->setSourceModel(m_model);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("grdPortfolio"));
    m_table->setModel(m_sort);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_chart = new ReportChartView(this);
    m_chart->setObjectName(QStringLiteral("chtPortfolio"));
    m_chart->setAccessibleName(tr("Open amounts by age, chart"));
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_chart);
    m_splitter->addWidget(m_table);
    m_splitter->setStretchFactor(0, 2);
    m_splitter->setStretchFactor(1, 3);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_background = new BackgroundQuery(connectionString, this);

    auto *asOfLabel = new QLabel(tr("&As of:"), this);
    asOfLabel->setBuddy(m_asOf);
    m_asOf->setAccessibleName(tr("As of"));
    auto *byLabel = new QLabel(tr("&Group by:"), this);
    byLabel->setBuddy(m_by);
    m_by->setAccessibleName(tr("Group by"));
    m_table->setAccessibleName(tr("Open amounts by age"));
    auto *top = new QHBoxLayout;
    top->addWidget(asOfLabel);
    top->addWidget(m_asOf);
    top->addWidget(byLabel);
    top->addWidget(m_by);
    top->addWidget(m_show);
    top->addWidget(m_progress);
    top->addWidget(m_cancel);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_print);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(bottom);
    resize(900, 720);

    connect(m_show, &QPushButton::clicked, this, &PortfolioAgingWindow::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &PortfolioAgingWindow::cancel);
    connect(m_print, &QPushButton::clicked, this, &PortfolioAgingWindow::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The chart follows the table's order.
    connect(m_sort, &QSortFilterProxyModel::layoutChanged, this, &PortfolioAgingWindow::updateChart);
    connect(m_table, &QTableView::activated, this,
            [this](const QModelIndex &index) { openRow(index.row()); });

    setComputing(false);
    refresh();
}

PortfolioAgingWindow::~PortfolioAgingWindow()
{
    // Waits for the computation going on, whose answer then goes unheard.
    delete m_background;
}

bool PortfolioAgingWindow::isComputing() const
{
    return m_background->isRunning();
}

QString PortfolioAgingWindow::statusText() const
{
    return m_status->text();
}

void PortfolioAgingWindow::setComputing(bool computing)
{
    m_progress->setVisible(computing);
    m_cancel->setVisible(computing);
    m_show->setEnabled(!computing);
    if (computing)
        m_status->setText(tr("Computing the aging as of %1...").arg(m_query.asOf.toString(Qt::ISODate)));
}

void PortfolioAgingWindow::refresh()
{
    if (m_background->isRunning())
        return;
    m_query.asOf = m_asOf->date();
    m_query.by = Grouping(m_by->currentData().toInt());
    const PortfolioAging::Query query = m_query;
    auto rows = std::make_shared<QVector<Row>>();
    m_background->start(
        [query, rows](Connection &connection) { *rows = PortfolioAging::read(connection, query); },
        [this, query, rows](const BackgroundQuery::Outcome &outcome) {
            finished(query, *rows, outcome.cancelled, outcome.error);
        });
    setComputing(true);
}

void PortfolioAgingWindow::cancel()
{
    m_background->cancel();
}

void PortfolioAgingWindow::finished(const PortfolioAging::Query &query, const QVector<Row> &rows,
                                    bool cancelled, const QString &error)
{
    setComputing(false);
    if (cancelled) {
        m_status->setText(tr("Cancelled; the rows shown are those of before."));
    } else if (!error.isEmpty()) {
        m_status->setText(tr("The aging could not be computed."));
        m_context.services().message(error);
    } else {
        m_shown = query;
        m_model->setRows(m_shown.by, rows);
        updateChart();
        const QString day = m_shown.asOf.toString(Qt::ISODate);
        m_status->setText(rows.size() == 1
                              ? tr("1 group with open lines as of %1.").arg(day)
                              : tr("%1 groups with open lines as of %2.").arg(rows.size()).arg(day));
    }
    emit computed();
}

void PortfolioAgingWindow::openRow(int viewRow)
{
    const QModelIndex index = m_sort->index(viewRow, 0);
    if (!index.isValid())
        return;
    const int row = m_sort->mapToSource(index).row();
    if (m_model->isTotalRow(row))
        return;
    const Row &figures = m_model->rows().at(row);
    if (m_model->grouping() == Grouping::Account) {
        if (m_openAccount)
            m_openAccount(figures.group.toLongLong());
        return;
    }
    PortfolioAging::Query accounts = m_shown;
    accounts.by = Grouping::Account;
    if (m_model->grouping() == Grouping::Collector)
        accounts.collector = figures.group;
    else
        accounts.portfolio = figures.group;
    auto *window = new PortfolioAgingWindow(m_context, m_connectionString, accounts, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAccountOpener(m_openAccount);
    window->show();
}

QVector<Row> PortfolioAgingWindow::rowsInViewOrder() const
{
    QVector<Row> rows;
    rows.reserve(m_model->rows().size());
    for (int r = 0; r < m_sort->rowCount(); ++r) {
        const int source = m_sort->mapToSource(m_sort->index(r, 0)).row();
        if (!m_model->isTotalRow(source))
            rows << m_model->rows().at(source);
    }
    return rows;
}

void PortfolioAgingWindow::updateChart()
{
    m_chart->setReportChart(PortfolioAging::chartFor(m_shown, rowsInViewOrder()));
}

ReportDocument PortfolioAgingWindow::report() const
{
    // In the order shown, with the chart the window shows.
    const QVector<Row> rows = rowsInViewOrder();
    ReportDocument doc = PortfolioAging::reportFor(m_shown, rows, true);
    doc.chart = PortfolioAging::chartFor(m_shown, rows);
    doc.landscape = true;
    doc.printedAt = m_context.clock().now();
    return doc;
}

void PortfolioAgingWindow::print()
{
    const QString failure = m_context.services().previewReport(report());
    if (!failure.isEmpty())
        m_context.services().message(failure);
}

} // namespace torvale
