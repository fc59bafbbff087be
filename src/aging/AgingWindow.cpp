/*
 * Shows one account's aging in a modal dialog of five bands, each with a bold bucket title over
 * its total, a row of column titles and a four-row grid. Every window activation reaches
 * activate(), which sets the column widths, reads the work tables through loadAgingGrids on a
 * freshly opened connection, and then repaints and focuses the grids. Reading pauses before each
 * invoice bucket by pumping the event loop, so m_loading and m_filling keep a nested activation
 * from starting a second read. Every way of closing ends in done(), which drops the connection and
 * clears the busy pointer.
 */
#include "aging/AgingWindow.h"

#include "aging/AgingRules.h"
#include "aging/AgingStore.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/values/Money.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace torvale {

namespace {

// The grid's height is fixed to this many default row heights, so a bucket with more lines
// scrolls.
constexpr int kVisibleRows = 4;
// The grid column of the charge, in invoice and container lines alike.
constexpr int kChargeColumn = 9;

// A grid row with its charge as amounts show on screens: two decimals and
// the locale's separators ("0.1" shows as "0.10", "110" as "110.00").
QString withAmountShown(const QString &row)
{
    // A row with fewer than ten cells, or with a charge that Money::parse cannot read in the
    // current locale, comes back unchanged, because it is split and joined on the same tabs.
    QStringList cells = row.split(QLatin1Char('\t'));
    if (cells.size() > kChargeColumn) {
        if (const auto amount = Money::parse(cells.at(kChargeColumn), QLocale()))
            cells[kChargeColumn] = amount->toGroupedString();
    }
    return cells.join(QLatin1Char('\t'));
}

// A column's width in pixels: its design width, widened where that is too
// narrow for the longest value it shows (eight-digit invoice numbers,
// charges in the millions), so no cell is cut short.
int columnPixels(const QWidget *widget, int column)
{
    const auto &widths = AgingRules::columnWidthsTwips();
    // Columns past the design table, such as the unnamed column after the ten titled ones, get 800
    // twips.
    const int design = twipsToPixels(column < int(widths.size()) ? widths[std::size_t(column)] : 800, widget);
    QString widest;
    // Only column 1 (invoice numbers) and the charge column have a widest sample, so every other
    // column keeps its design width.
    if (column == 1)
        widest = QStringLiteral("00000000");
    else if (column == kChargeColumn)
        widest = QStringLiteral("9,999,999.99");
    if (widest.isEmpty())
        return design;
    // The sample's text width plus twice the style's focus-frame margin plus eight pixels; the
    // design width wins when it is already wider.
    const int padding = 2 * widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 8;
    return std::max(design, widget->fontMetrics().horizontalAdvance(widest) + padding);
}

} // namespace

AgingWindow::AgingWindow(AppContext &context, qlonglong account, ConnectionOpener openConnection,
                         QWidget *parent)
    : QDialog(parent), m_context(context), m_account(account), m_open(std::move(openConnection))
{
    setObjectName(QStringLiteral("frmShowAging"));
    setWindowTitle(tr("Invoice Aging"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    QAction *mnuBack = menu->addAction(tr("&Back"));
    mnuBack->setObjectName(QStringLiteral("mnuBack"));
    connect(mnuBack, &QAction::triggered, this, &QDialog::reject);
    layout->setMenuBar(menu);

    const auto &buckets = AgingRules::buckets();
    const QStringList titles = AgingRules::columnTitles();
    const auto &widths = AgingRules::columnWidthsTwips();
    for (int k = 0; k < AgingRules::bucketCount; ++k) {
        auto *band = new QGridLayout;
        band->setHorizontalSpacing(6);
        band->setVerticalSpacing(0);
        auto *title = new QLabel(buckets[std::size_t(k)].title, this);
        title->setObjectName(QStringLiteral("lblBucket%1").arg(k));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setMinimumWidth(twipsToPixels(700, this));
        // The band's total stands under its title.
        auto *side = new QVBoxLayout;
        side->setSpacing(0);
        side->addWidget(title);
        auto *total = new QLabel(this);
        total->setObjectName(QStringLiteral("lblBucketTotal%1").arg(k));
        total->setAccessibleName(tr("Total of invoices %1 days old").arg(buckets[std::size_t(k)].title));
        side->addWidget(total);
        side->addStretch();
        // m_totals, m_grids and the header labels all use the bucket number k as their index, and
        // LoadAgingTables relies on this when it fills band k from bucket k of the results.
        m_totals[std::size_t(k)] = total;
        // The column titles go in row 0 over the grid in row 1, column 1; the title and total
        // stack in row 1, column 0, beside the grid.
        band->addLayout(side, 1, 0);

        auto *grid = new FlexGrid(this);
        grid->setObjectName(QStringLiteral("msfDataGrid%1").arg(k));
        grid->setAccessibleName(tr("Invoices %1 days old").arg(buckets[std::size_t(k)].title));
        // Column kChargeColumn holds amounts: right-aligned.
        QStringList formats(11);
        // There are eleven entries, one per grid column, and all are empty except the charge
        // column's. They are joined with '|' to make the grid's format string.
        formats[kChargeColumn] = QStringLiteral(">");
        grid->setFormatString(formats.join(QLatin1Char('|')));
        grid->horizontalHeader()->setVisible(false);
        // The height is exactly kVisibleRows default-height rows plus the top and bottom frame, so
        // every band has the same height whatever it lists.
        grid->setFixedHeight(grid->verticalHeader()->defaultSectionSize() * kVisibleRows +
                             2 * grid->frameWidth());
        m_grids[std::size_t(k)] = grid;

        // The column titles stand over the grid's columns 1 to 10.
        auto *heads = new QWidget(this);
        auto *headRow = new QHBoxLayout(heads);
        headRow->setContentsMargins(grid->frameWidth(), 0, 0, 0);
        headRow->setSpacing(0);
        auto *spacer = new QLabel(heads);
        // The spacer stands over grid column 0, which has no title, so title c lands over grid
        // column c + 1; the heads row is indented by the frame width for the same reason.
        spacer->setFixedWidth(columnPixels(this, 0));
        headRow->addWidget(spacer);
        for (int c = 0; c < titles.size(); ++c) {
            auto *head = new QLabel(titles.at(c), heads);
            head->setObjectName(QStringLiteral("lblTitle%1_%2").arg(k).arg(c + 1));
            // A title beyond the design table keeps its natural width.
            if (c + 1 < int(widths.size()))
                head->setFixedWidth(columnPixels(this, c + 1));
            headRow->addWidget(head);
        }
        headRow->addStretch();
        band->addWidget(heads, 0, 1);
        band->addWidget(grid, 1, 1);
        layout->addLayout(band);
    }

    // Under the bands: the lines in none, and why.
    m_unaged = new QLabel(this);
    m_unaged->setObjectName(QStringLiteral("lblNotAged"));
    m_unaged->setAccessibleName(tr("Lines not aged"));
    layout->addWidget(m_unaged);

    m_replaced = new QLabel(this);
    m_replaced->setObjectName(QStringLiteral("lblReplaced"));
    m_replaced->setWordWrap(true);
    m_replaced->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    m_replaced->hide();
    layout->addWidget(m_replaced);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    m_back = new QPushButton(tr("&Back"), this);
    m_back->setObjectName(QStringLiteral("cmdBack"));
    m_back->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(m_back);
    layout->addLayout(bottom);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int p = 0; p < 3; ++p) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(p + 1));
        // The third panel, for the company, is wider and takes the bar's stretch.
        panel->setMinimumWidth(twipsToPixels(p == 2 ? 4000 : 1200, this));
        bar->addWidget(panel, p == 2 ? 1 : 0);
        m_panels[std::size_t(p)] = panel;
    }
    m_panels[0]->setText(tr("Account:"));
    layout->addWidget(bar);

    // Wide enough for the ten titled columns and the unnamed last one.
    int gridWidth = 0;
    // The loop runs to widths.size() inclusive, which is one column more than the design table:
    // the unnamed last one. Then 24 pixels are added beside both frames.
    for (int c = 0; c <= int(widths.size()); ++c)
        gridWidth += columnPixels(this, c);
    gridWidth += 2 * m_grids[0]->frameWidth() + 24;
    for (FlexGrid *grid : m_grids)
        grid->setMinimumWidth(gridWidth);
    // SetFixedSize makes the dialog take its layout's size hint and keeps the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

AgingWindow::~AgingWindow() = default;

QString AgingWindow::replacedMessage()
{
    return tr("Another aging has replaced these tables since this account was aged. Close this window "
              "and age the account again to see its invoices.");
}

QString AgingWindow::panelText(int panel) const
{
    // Panels are numbered 1 to 3; any other number reads as empty here and is ignored by
    // setPanelText.
    return panel >= 1 && panel <= 3 ? m_panels[std::size_t(panel - 1)]->text() : QString();
}

void AgingWindow::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 3)
        m_panels[std::size_t(panel - 1)]->setText(text);
}

QString AgingWindow::replacedText() const
{
    return m_replaced->isHidden() ? QString() : m_replaced->text();
}

bool AgingWindow::event(QEvent *e)
{
    // The base class handles the event first, so the window is already active when activate()
    // reads the tables; the base's result is returned unchanged.
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        activate();
    return handled;
}

// Resetting m_connection does not close a connection that a read in progress still holds through
// its own shared pointer.
void AgingWindow::done(int result)
{
    // "&Back", the menu and the close box all end here.
    m_connection.reset();
    m_context.services().setBusyPointer(false);
    QDialog::done(result);
}

void AgingWindow::activate()
{
    // An activation that arrives while one is going on returns at once (the Delay pauses process
    // events), so the three steps never nest.
    if (m_loading)
        return;
    m_loading = true;
    FormatAgingGrids();
    LoadAgingTables();
    RefreshAgingTables();
    m_loading = false;
}

void AgingWindow::FormatAgingGrids()
{
    const auto &widths = AgingRules::columnWidthsTwips();
    for (FlexGrid *grid : m_grids) {
        for (int c = 0; c <= int(widths.size()); ++c)
            grid->setColumnWidth(c, columnPixels(grid, c));
    }
}

void AgingWindow::LoadAgingTables()
{
    // The pauses let the window system run, which may activate the window
    // again; that activation finds the grids being filled and leaves them.
    if (m_filling)
        return;
    // Set before any pause and cleared on both exits, success and DbError, so a later activation
    // can read again.
    m_filling = true;
    AgingGrids grids;
    try {
        // A fresh connection in place of the previous one; the one in use
        // stays open until this reading is over.
        m_connection.reset();
        // This local shared pointer keeps the connection alive through the read, even if the
        // window closes during a pause and done() resets m_connection.
        const std::shared_ptr<Connection> connection = m_open();
        m_connection = connection;
        // A quarter-second pause is made before each invoice bucket is read.
        grids = loadAgingGrids(*connection, m_account, [this](int) { Delay(0.25); });
    } catch (const DbError &e) {
        m_filling = false;
        // The grids keep what they had.
        m_context.services().message(e.description());
        return;
    }
    m_filling = false;
    // Only a load that ends without DbError is counted; a result whose tables hold another account
    // still counts.
    ++m_loads;
    for (int k = 0; k < AgingRules::bucketCount; ++k) {
        FlexGrid *grid = m_grids[std::size_t(k)];
        // Each grid is emptied and refilled, with a bucket's invoice lines first and then its
        // container lines, each with its charge reformatted.
        grid->clearRows();
        for (const QString &row : grids.invoiceRows[std::size_t(k)])
            grid->addItem(withAmountShown(row));
        for (const QString &row : grids.containerRows[std::size_t(k)])
            grid->addItem(withAmountShown(row));
    }
    // Totals and the unaged summary stay blank when the tables hold another account, so no figure
    // from another aging is shown.
    for (int k = 0; k < AgingRules::bucketCount; ++k)
        m_totals[std::size_t(k)]->setText(
            grids.holdsAccount ? AgingRules::bucketTotalText(grids.bucketTotals[std::size_t(k)]) : QString());
    m_unaged->setText(grids.holdsAccount ? AgingRules::unagedText(grids.unaged) : QString());
    if (grids.holdsAccount) {
        m_replaced->hide();
        m_replaced->clear();
    } else {
        m_replaced->setText(replacedMessage());
        m_replaced->show();
    }
}

void AgingWindow::RefreshAgingTables()
{
    for (FlexGrid *grid : m_grids) {
        grid->viewport()->update();
        // Each setFocus takes focus from the grid before it, so the last band's grid ends up
        // holding it.
        grid->setFocus();
    }
}

void AgingWindow::Delay(double seconds)
{
    const Clock &clock = m_context.clock();
    // The wait is measured on the context's clock: 0.25 seconds sets a deadline 250 ms ahead.
    const QDateTime until = clock.now().addMSecs(qint64(seconds * 1000));
    // Events are processed about every 5 ms until the deadline. A nested activation or a close can
    // happen here.
    while (clock.now() < until) {
        m_context.services().processEvents();
        QThread::msleep(5);
    }
}

} // namespace torvale
