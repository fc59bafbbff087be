/*
 * Provides the shared body of a report window whose figures are computed on a connection of its
 * own in the background. A subclass builds it through the create functions, then labelFields and
 * layOut; layOut wires the buttons and leaves the window idle. compute() hands the work to
 * BackgroundQuery and switches the window to its busy state. The completion callback switches it
 * back, writes the outcome on the status line and emits computed(). Show calls the subclass's
 * refresh(), Cancel asks the query to stop, and Print previews the subclass's report().
 * m_background exists only after createStatusLine, so compute, cancel and isComputing depend on
 * that call.
 */
#include "ui/ComputedReportWindow.h"

#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "ui/ReportChart.h"
#include "ui/ReportTableSort.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace torvale {

ComputedReportWindow::ComputedReportWindow(AppContext &context, const QString &connectionString,
                                           QWidget *parent)
    : QDialog(parent), m_context(context), m_connectionString(connectionString)
{
    setSizeGripEnabled(true);
}

// The explicit delete runs in this destructor's body, before QObject tears down the children, so
// the query ends while the status line and buttons its callback touches still exist. A null
// m_background (createStatusLine never called) makes the delete a no-op.
ComputedReportWindow::~ComputedReportWindow()
{
    // Waits for the computation going on, whose answer then goes unheard.
    delete m_background;
}

void ComputedReportWindow::createButtons()
{
    m_show = new QPushButton(tr("&Show"), this);
    m_show->setObjectName(QStringLiteral("cmdShow"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgComputing"));
    // A 0..0 range turns the bar into a moving busy indicator instead of a percentage, since the
    // work reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_print = new QPushButton(tr("&Print..."), this);
    m_print->setObjectName(QStringLiteral("cmdPrint"));
    m_close = new QPushButton(tr("&Close"), this);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    // With auto-default off, a button that has had the focus does not become the dialog's default,
    // so Enter in a field of the top row presses none of them.
    for (QPushButton *button : {m_show, m_cancel, m_print, m_close})
        button->setAutoDefault(false);
}

void ComputedReportWindow::createTable(QAbstractItemModel *model, const QString &objectName,
                                       const QString &accessibleName)
{
    m_sort = new ReportTableSort(this);
    m_sort->setSourceModel(model);
    m_table = new QTableView(this);
    m_table->setObjectName(objectName);
    m_table->setAccessibleName(accessibleName);
    m_table->setModel(m_sort);
    m_table->setSortingEnabled(true);
    // Column -1 keeps the rows in the model's own order until a header is clicked, while leaving
    // sorting enabled.
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(false);
}

void ComputedReportWindow::createChart(const QString &objectName, const QString &accessibleName)
{
    m_chart = new ReportChartView(this);
    m_chart->setObjectName(objectName);
    m_chart->setAccessibleName(accessibleName);
}

void ComputedReportWindow::createStatusLine()
{
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_background = new BackgroundQuery(m_connectionString, this);
}

// Needs createChart and createTable first; adding the chart then the table makes them sections 0
// and 1. For example, 1 and 2 give the table about twice the chart's share of extra height.
void ComputedReportWindow::createSplitter(int chartStretch, int tableStretch)
{
    m_splitter = new QSplitter(Qt::Vertical, this);
    // Neither pane can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_chart);
    m_splitter->addWidget(m_table);
    m_splitter->setStretchFactor(0, chartStretch);
    m_splitter->setStretchFactor(1, tableStretch);
}

// Each label is made the buddy of its field, so the label's shortcut moves the focus to that
// field. For example, two fields return [label1, field1, label2, field2].
QList<QWidget *> ComputedReportWindow::labelFields(const QList<Field> &fields)
{
    QList<QWidget *> row;
    for (const Field &field : fields) {
        auto *label = new QLabel(field.label, this);
        label->setBuddy(field.widget);
        field.widget->setAccessibleName(field.accessibleName);
        row << label << field.widget;
    }
    return row;
}

// Needs createButtons, createSplitter and createStatusLine to have run, because it places all of
// those widgets.
void ComputedReportWindow::layOut(const QList<QWidget *> &fields, const QSize &size)
{
    auto *top = new QHBoxLayout;
    for (QWidget *field : fields)
        top->addWidget(field);
    top->addWidget(m_show);
    top->addWidget(m_progress);
    top->addWidget(m_cancel);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_print);
    bottom->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(bottom);
    resize(size);

    connect(m_show, &QPushButton::clicked, this, &ComputedReportWindow::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &ComputedReportWindow::cancel);
    connect(m_print, &QPushButton::clicked, this, &ComputedReportWindow::print);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Starts idle: the busy bar and Cancel are hidden and Show is enabled.
    setComputing(false);
}

bool ComputedReportWindow::isComputing() const
{
    return m_background->isRunning();
}

QString ComputedReportWindow::statusText() const
{
    return m_status->text();
}

void ComputedReportWindow::setStatusText(const QString &text)
{
    m_status->setText(text);
}

// Disabling Show while busy keeps the button from starting a second computation on the same query.
void ComputedReportWindow::setComputing(bool computing)
{
    m_progress->setVisible(computing);
    m_cancel->setVisible(computing);
    m_show->setEnabled(!computing);
}

// The callback copies `texts` and captures `this`. The table and chart are left alone on a cancel
// or failure, so the rows shown before stay.
void ComputedReportWindow::compute(BackgroundQuery::Work work, std::function<void()> shown,
                                   const QString &busy, const OutcomeTexts &texts)
{
    m_background->start(std::move(work),
                        [this, shown = std::move(shown), texts](const BackgroundQuery::Outcome &outcome) {
                            setComputing(false);
                            if (outcome.cancelled) {
                                m_status->setText(texts.cancelled);
                            } else if (!outcome.error.isEmpty()) {
                                m_status->setText(texts.failed);
                                // The status line is set first, so it already reads the failure
                                // text while the message is up.
                                m_context.services().message(outcome.error);
                            } else {
                                shown();
                            }
                            // Emitted after every one of the three outcomes, so a listener learns
                            // that the window is idle again.
                            emit computed();
                        });
    setComputing(true);
    m_status->setText(busy);
}

void ComputedReportWindow::cancel()
{
    // The outcome still arrives through compute's callback, marked cancelled, and that callback
    // restores the buttons.
    m_background->cancel();
}

void ComputedReportWindow::print()
{
    // A non-empty return is taken as the description of a failure and shown to the user.
    const QString failure = m_context.services().previewReport(report());
    if (!failure.isEmpty())
        m_context.services().message(failure);
}

} // namespace torvale
