#include "reports/CollectionsWindow.h"

#include "core/db/Connection.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "ui/BackgroundQuery.h"
#include "ui/ReportChart.h"
#include "ui/ReportTableSort.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace torvale {

using Collections::Series;

// --- the model --------------------------------------------------------------

CollectionsModel::CollectionsModel(QObject *parent) : QAbstractTableModel(parent) {}

void CollectionsModel::setTable(const Collections::Table &table, Series series)
{
    beginResetModel();
    m_table = table;
    m_series = series;
    endResetModel();
}

void CollectionsModel::setSeries(Series series)
{
    m_series = series;
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

int CollectionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_table.collectors().isEmpty() ? 0 : int(m_table.collectors().size()) + 1;
}

int CollectionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.months().size()) + 2;
}

Money CollectionsModel::amountAt(int row, int column) const
{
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
    case ReportTableSort::totalRole:
        return total;
    case Qt::TextAlignmentRole:
        return c == 0 ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                      : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::FontRole:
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

QDateEdit *monthEdit(const QDate &month, const char *name, QWidget *parent)
{
    auto *edit = new QDateEdit(month, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM"));
    edit->setCalendarPopup(true);
    return edit;
}

const Series kSeries[] = {Series::Both, Series::Checks, Series::Payments};

} // namespace

CollectionsWindow::CollectionsWindow(AppContext &context, const QString &connectionString,
                                     const Collections::Query &query, QWidget *parent)
    : QDialog(parent), m_context(context), m_shown(query)
{
    setObjectName(QStringLiteral("frmCollections"));
    setWindowTitle(tr("Collections"));
    setSizeGripEnabled(true);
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
    for (QPushButton *button : {m_show, m_cancel, m_print, close})
        button->setAutoDefault(false);

    m_chart = new ReportChartView(this);
    m_chart->setObjectName(QStringLiteral("chtCollections"));
    m_chart->setMinimumHeight(220);
    m_model = new CollectionsModel(this);
    m_sort = new ReportTableSort(this);
    m_sort->setSourceModel(m_model);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("grdCollections"));
    m_table->setModel(m_sort);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_background = new BackgroundQuery(connectionString, this);

    auto *fromLabel = new QLabel(tr("&From:"), this);
    fromLabel->setBuddy(m_from);
    m_from->setAccessibleName(tr("First month"));
    auto *toLabel = new QLabel(tr("&To:"), this);
    toLabel->setBuddy(m_to);
    m_to->setAccessibleName(tr("Last month"));
    auto *seriesLabel = new QLabel(tr("S&eries:"), this);
    seriesLabel->setBuddy(m_series);
    m_series->setAccessibleName(tr("Series"));
    m_table->setAccessibleName(tr("Money collected per collector and month"));
    m_chart->setAccessibleName(tr("Money collected per month"));
    auto *top = new QHBoxLayout;
    top->addWidget(fromLabel);
    top->addWidget(m_from);
    top->addWidget(toLabel);
    top->addWidget(m_to);
    top->addWidget(seriesLabel);
    top->addWidget(m_series);
    top->addWidget(m_show);
    top->addWidget(m_progress);
    top->addWidget(m_cancel);
    top->addStretch();
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_chart);
    split->addWidget(m_table);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_print);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(1400, 720);

    connect(m_show, &QPushButton::clicked, this, &CollectionsWindow::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &CollectionsWindow::cancel);
    connect(m_print, &QPushButton::clicked, this, &CollectionsWindow::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_series, &QComboBox::currentIndexChanged, this, &CollectionsWindow::showSeries);

    setComputing(false);
    refresh();
}

CollectionsWindow::~CollectionsWindow()
{
    // Waits for the computation going on, whose answer then goes unheard.
    delete m_background;
}

bool CollectionsWindow::isComputing() const
{
    return m_background->isRunning();
}

QString CollectionsWindow::statusText() const
{
    return m_status->text();
}

void CollectionsWindow::setComputing(bool computing)
{
    m_progress->setVisible(computing);
    m_cancel->setVisible(computing);
    m_show->setEnabled(!computing);
}

void CollectionsWindow::refresh()
{
    if (m_background->isRunning())
        return;
    Collections::Query query;
    query.from = Collections::monthOf(m_from->date());
    query.to = Collections::monthOf(m_to->date());
    query.series = Series(m_series->currentData().toInt());
    if (!query.isValid()) {
        m_context.services().message(
            tr("The first month (%1) comes after the last (%2).")
                .arg(Collections::monthText(query.from), Collections::monthText(query.to)));
        return;
    }
    auto cells = std::make_shared<QVector<Collections::Cell>>();
    m_background->start(
        [query, cells](Connection &connection) { *cells = Collections::read(connection, query); },
        [this, query, cells](const BackgroundQuery::Outcome &outcome) {
            finished(query, *cells, outcome.cancelled, outcome.error);
        });
    setComputing(true);
    m_status->setText(tr("Adding up the collections from %1 to %2...")
                          .arg(Collections::monthText(query.from), Collections::monthText(query.to)));
}

void CollectionsWindow::cancel()
{
    m_background->cancel();
}

void CollectionsWindow::finished(const Collections::Query &query, const QVector<Collections::Cell> &cells,
                                 bool cancelled, const QString &error)
{
    setComputing(false);
    if (cancelled) {
        m_status->setText(tr("Cancelled; the figures shown are those of before."));
    } else if (!error.isEmpty()) {
        m_status->setText(tr("The collections could not be added up."));
        m_context.services().message(error);
    } else {
        m_shown = query;
        m_shown.series = Series(m_series->currentData().toInt());
        const Collections::Table table(query, cells);
        m_model->setTable(table, m_shown.series);
        m_chart->setReportChart(Collections::chartOf(m_shown, table));
        const int collectors = int(table.collectors().size());
        const QString range =
            tr("%1 to %2").arg(Collections::monthText(query.from), Collections::monthText(query.to));
        m_status->setText(collectors == 1
                              ? tr("1 collector with money from %1.").arg(range)
                              : tr("%1 collectors with money from %2.").arg(collectors).arg(range));
    }
    emit computed();
}

void CollectionsWindow::showSeries()
{
    m_shown.series = Series(m_series->currentData().toInt());
    m_model->setSeries(m_shown.series);
    m_chart->setReportChart(Collections::chartOf(m_shown, m_model->table()));
    // Keep the order the user asked for under the new figures.
    m_sort->invalidate();
}

ReportDocument CollectionsWindow::report() const
{
    ReportDocument doc = Collections::reportFor(m_shown, m_model->table(), m_sort->sourceRowsShown());
    doc.landscape = true;
    doc.printedAt = m_context.clock().now();
    return doc;
}

void CollectionsWindow::print()
{
    const QString failure = m_context.services().previewReport(report());
    if (!failure.isEmpty())
        m_context.services().message(failure);
}

} // namespace torvale
