/*
 * Holds the windows of the account reports and browsers, plus the picture report of the account
 * window. ReportListWindow adds a P&rint item and a total line to a RecordBrowser grid. Each
 * subclass's load() opens its statement with openRecords() and then calls showTotal(). showTotal()
 * fills the label and keeps the total that reportDocument() adds as a last row.
 * PlacedAccountsWindow and AdjustmentsWindow open their configured DataSource through the context.
 * The adjustments browser keeps a second record set for the current row's account, and reopens it
 * on every move of the parent rows.
 */
#include "reports/ReportWindows.h"

#include "accounts/AddAccountDialog.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSetModel.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "ui/GridSort.h"
#include "ui/ReportSource.h"
#include "ui/Twips.h"
#include "ui/ValueLabel.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QBuffer>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace torvale {

namespace {

// The width is given in twips and turned into pixels for the parent's screen. The accessible name
// follows the label's text through nameFollowsText().
QLabel *borderedLabel(QWidget *parent, const char *name, const QString &accessibleName, int widthTwips)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    nameFollowsText(label, accessibleName);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(twipsToPixels(widthTwips, parent));
    return label;
}

// A sortable grid with no navigation bar, whose only button is Close, captioned &Back. The
// collector reports pass keys false, while Last Worked and Paid pass true.
RecordBrowserOptions listOptions(bool keys)
{
    RecordBrowserOptions o;
    o.layout = RecordBrowserOptions::Layout::Grid;
    o.buttons = RecordBrowserOptions::Close;
    o.closeCaption = QStringLiteral("&Back");
    o.closeName = QStringLiteral("cmdBack");
    o.navigationBar = false;
    o.keys = keys;
    // A click on a column title sorts the list; the report prints it so.
    o.sortable = true;
    return o;
}

RecordBrowserOptions collectorReportOptions()
{
    return listOptions(false);
}

} // namespace

// ------------------------------------------------------------ ReportListWindow

ReportListWindow::ReportListWindow(AppContext &context, const RecordBrowserOptions &options,
                                   const QString &totalCaption, const QString &totalColumn, QWidget *parent)
    : RecordBrowser(context, options, parent), m_totalColumn(totalColumn)
{
    // A non-native menu bar keeps P&rint inside the window instead of handing it to the platform's
    // menu bar.
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    m_print = m_menuBar->addAction(tr("P&rint"));
    m_print->setObjectName(QStringLiteral("mnuPrint"));
    connect(m_print, &QAction::triggered, this, &ReportListWindow::print);
    layout()->setMenuBar(m_menuBar);

    // The total line sits below the grid, above the button bar.
    m_footer = new QHBoxLayout;
    // The stretch pushes the caption and the total to the right edge.
    m_footer->addStretch(1);
    auto *caption = new QLabel(totalCaption, this);
    caption->setObjectName(QStringLiteral("lblTotalCaption"));
    m_footer->addWidget(caption);
    // The trimmed caption is the accessible name, so the trailing spaces of "Total Balance:  " are
    // not read out.
    m_totals = borderedLabel(this, "lblTotals", totalCaption.trimmed(), 1600);
    m_totals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_totals->setText(ReportStore::totalText(std::nullopt));
    m_footer->addWidget(m_totals);
    // The footer is inserted at index 2 of the browser's vertical layout. With any other layout
    // type it is not inserted.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout()))
        outer->insertLayout(2, m_footer);
}

void ReportListWindow::setReport(const QString &title, const QMap<QString, QString> &labels)
{
    // Kept for reportDocument(). Each label maps a label name to its text, for example lblColID to
    // the collector.
    m_reportTitle = title;
    m_labels = labels;
}

void ReportListWindow::showTotal()
{
    try {
        // A sum that fails is logged and the total cleared. The label then reads "Total:" and the
        // printed report gets no total row.
        m_total = ReportStore::columnTotal(recordSet(), m_totalColumn);
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Adding up %1").arg(m_totalColumn), e);
        m_total.reset();
    }
    m_totals->setText(ReportStore::totalText(m_total));
    // Every value readable in full.
    grid()->resizeColumnsToContents();
}

ReportDocument ReportListWindow::reportDocument() const
{
    ReportDocument report =
        reportFromRecordSet(recordSet(), m_reportTitle, context().clock().now(), m_labels);
    report.landscape = true;
    // In the grid's order, as sorted by a click on a title.
    const QList<int> order = rowsInGridOrder();
    // Rows are reordered only when the grid order covers every row. Otherwise the record set's
    // order stays.
    if (order.size() == report.rows.size()) {
        QList<QVariantList> rows;
        rows.reserve(order.size());
        for (int r : order)
            rows << report.rows.at(r);
        report.rows = rows;
    }
    const int column = report.columnTitles.indexOf(m_totalColumn);
    if (m_total && column >= 0) {
        QVariantList total;
        for (int c = 0; c < report.columnTitles.size(); ++c)
            total << QVariant();
        // With titles [Start, CustName, ..., Balance] and a total of 1234.50, the row is ["Total",
        // empty, ..., 1234.50]. When the total column is column 0, that cell holds the amount
        // instead of the word.
        total[0] = column == 0 ? QVariant(m_total->toVariant()) : QVariant(tr("Total"));
        total[column] = m_total->toVariant();
        report.totalRow = total;
    }
    return report;
}

void ReportListWindow::print()
{
    // The report's failures are not the user's business here: a log line.
    try {
        // previewReport() returns failure text, and an empty string means the preview went
        // through.
        const QString failure = services().previewReport(reportDocument());
        if (!failure.isEmpty())
            logIgnoredFailure(QStringLiteral("Printing %1: %2").arg(m_reportTitle, failure));
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Printing ") + m_reportTitle, e);
    } catch (const std::exception &e) {
        logIgnoredFailure(QStringLiteral("Printing ") + m_reportTitle, e);
    }
}

// ------------------------------------------------------- CollectorReportWindow

CollectorReportWindow::CollectorReportWindow(AppContext &context, ReportStore::CollectorReport kind,
                                             const QString &collector, QWidget *parent)
    : ReportListWindow(context, collectorReportOptions(), tr("Total Balance:  "), QStringLiteral("Balance"),
                       parent),
      m_kind(kind), m_collector(collector)
{
    const bool balance = kind == ReportStore::CollectorReport::Balance;
    setObjectName(balance ? QStringLiteral("frmBalanceReport") : QStringLiteral("frmDebtorReport"));
    // The kind chooses the object name, the window title and the report title together.
    setWindowTitle(balance ? tr("BALANCE REPORT") : tr("HV DEBTOR REPORT"));
    setReport(balance ? tr("Balance Report") : tr("Debtor Report"),
              {{QStringLiteral("lblColID"), collector}});
    resize(twipsToPixels(12600, this), twipsToPixels(6000, this));
}

bool CollectorReportWindow::load()
{
    std::shared_ptr<Connection> connection;
    try {
        connection = context().sharedConnection();
    } catch (const DbError &e) {
        showFailure(e.description());
        return false;
    }
    const bool ok = openRecords(connection, ReportStore::collectorReportSql(connection->dialect(), m_kind),
                                {ReportStore::collectorKey(m_collector)}, QStringLiteral("CONTACT1"));
    // This runs even when the rows did not open. A closed set gives no total, and the label keeps
    // "Total:".
    showTotal();
    return ok;
}

// ------------------------------------------------------------ LastWorkedWindow

LastWorkedWindow::LastWorkedWindow(AppContext &context, const QString &collector, QWidget *parent)
    : ReportListWindow(context, listOptions(true), tr("Total Placed:  "), QStringLiteral("Placed Amnt"),
                       parent),
      m_collector(collector)
{
    setObjectName(QStringLiteral("frmLastWorked"));
    setWindowTitle(tr("Last Worked"));
    setReport(tr("Last Worked"));
    resize(twipsToPixels(10200, this), twipsToPixels(6000, this));
}

bool LastWorkedWindow::load()
{
    // A null connection means openOwnConnection() could not open one. load() then returns false
    // without reading.
    const std::shared_ptr<Connection> connection = openOwnConnection();
    if (!connection)
        return false;
    const bool ok = openRecords(connection, ReportStore::lastWorkedSql(connection->dialect()),
                                {ReportStore::collectorKey(m_collector)}, QStringLiteral("CONTACT1"));
    showTotal();
    return ok;
}

// -------------------------------------------------------------- PaymentListWindow

PaymentListWindow::PaymentListWindow(AppContext &context, QWidget *parent)
    : ReportListWindow(
          context, [] { return listOptions(true); }(), tr("Total:"), QStringLiteral("CustomerPaymentAmount"),
          parent)
{
    setObjectName(QStringLiteral("frmShowPaid"));
    setWindowTitle(tr("Paid"));
    // Inserted at positions 0 and 1 of the footer, before its stretch, so the account sits at the
    // left and the total at the right.
    auto *caption = new QLabel(tr("Account:"), this);
    caption->setObjectName(QStringLiteral("lblAccountCaption"));
    m_account = borderedLabel(this, "lblPaidSearch", tr("Account"), 1300);
    QFont bold = m_account->font();
    bold.setBold(true);
    m_account->setFont(bold);
    footerLayout()->insertWidget(0, caption);
    footerLayout()->insertWidget(1, m_account);
    setReport(tr("Payments"));
    resize(twipsToPixels(10600, this), twipsToPixels(5200, this));
}

void PaymentListWindow::setAccount(const QString &account)
{
    // The label text is both the account load() reads and the lblAcc label of the printed report.
    m_account->setText(account);
    setReport(tr("Payments"), {{QStringLiteral("lblAcc"), account}});
}

QString PaymentListWindow::account() const
{
    return m_account->text();
}

bool PaymentListWindow::load()
{
    // m_loading keeps event() from starting a second load during this one. m_failed is reset so
    // the return value reflects only this call.
    m_loading = true;
    m_failed = false;
    ++m_loads;
    std::shared_ptr<Connection> connection;
    try {
        // On failure the messages are shown, the connection stays null, and the call returns
        // false.
        connection = context().openConnection();
    } catch (const DbError &e) {
        showCommandFailure(e);
    }
    bool ok = false;
    if (connection) {
        // A number the account label does not hold matches no payment.
        bool numeric = false;
        // " 1024 " reads as 1024. "10a" is not numeric, so a null parameter goes to "Account = ?"
        // and the list comes back empty.
        const qlonglong number = account().trimmed().toLongLong(&numeric);
        ok = openRecords(connection, ReportStore::paymentsSql(), {numeric ? QVariant(number) : QVariant()},
                         QStringLiteral("Paid"));
        if (ok)
            showTotal();
    }
    m_loading = false;
    return ok && !m_failed;
}

bool PaymentListWindow::event(QEvent *e)
{
    // Read again each time the window becomes active; not while a load (or
    // its failure message) is under way, and not straight after a failure,
    // whose message box handing the activation back would read again.
    if (e->type() == QEvent::WindowActivate && !m_loading) {
        // After a failure the first activation only clears the flag, and the activation after that
        // reads again.
        if (m_failed)
            m_failed = false;
        else
            load();
    }
    return ReportListWindow::event(e);
}

void PaymentListWindow::showCommandFailure(const DbError &error)
{
    // The flag is set before the two message boxes, so the activation they hand back on closing
    // does not start another load.
    m_failed = true;
    services().message(QString::number(error.number()));
    services().message(error.description());
}

void PaymentListWindow::done(int result)
{
    ReportListWindow::done(result);
    // The rows are closed after the base class has finished the dialog, so the next load() opens
    // them fresh.
    closeRecords();
}

// --------------------------------------------------------- PlacedAccountsWindow

PlacedAccountsWindow::PlacedAccountsWindow(AppContext &context, const DataSource &source, QWidget *parent)
    : RecordBrowser(
          context,
          [] {
              RecordBrowserOptions o;
              o.layout = RecordBrowserOptions::Layout::Grid;
              o.addStyle = RecordBrowserOptions::AddStyle::Append;
              return o;
          }(),
          parent),
      m_source(source)
{
    setObjectName(QStringLiteral("AfrmPlacedAccounts"));
    setWindowTitle(tr("PlacedAccounts"));
    // A top-level window with title, system menu, minimise, maximise and close buttons, plus a
    // size grip for resizing.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    m_command1 = addBarButton(QStringLiteral("Command1"), QStringLiteral("Command1"));
    m_command1->setToolTip(tr("Copy the earliest placement into a new account and open it"));
    m_command1->setAccessibleName(tr("Copy the earliest placement into a new account"));
    connect(m_command1, &QPushButton::clicked, this, [this] { copyEarliestPlacement(); });
    resize(twipsToPixels(14400, this), twipsToPixels(7200, this));
}

bool PlacedAccountsWindow::load()
{
    std::shared_ptr<Connection> connection;
    try {
        // Opened through the context, so a register in the program's own database uses the sign-on
        // credentials. The failure text names the register and its location.
        connection = ReportSources::open(context(), m_source, tr("placement register"));
    } catch (const DbError &e) {
        showFailure(e.description());
        return false;
    }
    const bool ok =
        openRecords(connection, ReportStore::placedAccountsSql(), {}, QStringLiteral("PlacedAccounts"));
    grid()->resizeColumnsToContents();
    return ok;
}

AddAccountDialog *PlacedAccountsWindow::copyEarliestPlacement()
{
    ReportStore::Placement placement;
    try {
        // Through the whole list and back to its start: the earliest placement.
        recordSet().moveLast();
        recordSet().moveFirst();
        // Pending events are handled before the current row is read.
        services().processEvents();
        // A missing register column throws here, and no account window is opened.
        placement = ReportStore::placementAt(recordSet(), recordSet().currentIndex());
    } catch (const DbError &e) {
        showFailure(e.description());
        return nullptr;
    }
    // Parented to the browser's parent instead of the browser, and deleted when it closes.
    auto *window = new AddAccountDialog(context(), parentWidget());
    window->setAttribute(Qt::WA_DeleteOnClose);
    const std::pair<int, QString> fields[] = {
        {1, placement.company}, {2, placement.address1}, {3, placement.address2},
        {4, placement.city},    {5, placement.state},    {6, placement.zip},
        {9, placement.contact}, {8, placement.email},    {13, placement.amount}};
    // Each pair gives a field index of the new-account window and its text. Any index with no line
    // edit is skipped.
    for (const auto &[index, text] : fields) {
        if (QLineEdit *field = window->txtFields(index))
            field->setText(text);
    }
    window->show();
    emit addAccountOpened(window);
    return window;
}

// ------------------------------------------------------------ AdjustmentsWindow

AdjustmentsWindow::AdjustmentsWindow(AppContext &context, const DataSource &source, QWidget *parent)
    : RecordBrowser(
          context,
          [] {
              RecordBrowserOptions o;
              o.layout = RecordBrowserOptions::Layout::Fields;
              o.addStyle = RecordBrowserOptions::AddStyle::Mode;
              return o;
          }(),
          parent),
      m_source(source)
{
    setObjectName(QStringLiteral("frmShowAdjustments"));
    setWindowTitle(tr("AdjustmentTable"));
    // Each pair is a field caption and its AdjustmentTable column. The loop below reads exactly
    // these 12 pairs.
    static const char *const fields[][2] = {{"AirWaybillSerialNumber:", "ItemSerialNumber"},
                                            {"TotalCharge:", "TotalCharge"},
                                            {"AccountNumber:", "AccountNumber"},
                                            {"AirWaybillReferenceNumber:", "AirWaybillReferenceNumber"},
                                            {"AirbillDate:", "AirbillDate"},
                                            {"InvoiceNumber:", "InvoiceNumber"},
                                            {"InvoiceDate:", "InvoiceDate"},
                                            {"CustomerName:", "CustomerName"},
                                            {"InitiatedBy:", "InitiatedBy"},
                                            {"DtInitiated:", "DtInitiated"},
                                            {"AdjustmentCode:", "AdjustmentCode"},
                                            {"Remarks:", "Remarks"}};
    for (int i = 0; i < 12; ++i)
        addTextField(i, QString::fromLatin1(fields[i][0]), QString::fromLatin1(fields[i][1]));

    m_childGrid = new QTableView(this);
    m_childGrid->setObjectName(QStringLiteral("grdDataGrid"));
    m_childGrid->setAccessibleName(tr("Adjustments of the account"));
    m_childGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_childGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row height is the font height plus 6 pixels. The grid is at least 2000 twips tall.
    m_childGrid->verticalHeader()->setDefaultSectionSize(m_childGrid->fontMetrics().height() + 6);
    m_childGrid->setMinimumHeight(twipsToPixels(2000, this));
    m_childModel = new RecordSetModel(this);
    m_childModel->setReadOnly(true);
    // A click on a column title sorts the account's adjustments.
    auto *childSort = new GridSortProxy(this);
    childSort->setSourceModel(m_childModel);
    m_childGrid->setModel(childSort);
    m_childGrid->setSortingEnabled(true);
    // The child grid starts unsorted. A clearable indicator lets the user return to the
    // statement's invoice-number order.
    m_childGrid->sortByColumn(-1, Qt::AscendingOrder);
    m_childGrid->horizontalHeader()->setSortIndicatorClearable(true);
    // The grid is added as a full-width row of the field form, only when that area uses a
    // QFormLayout.
    if (auto *form = qobject_cast<QFormLayout *>(fieldArea()->layout()))
        form->addRow(m_childGrid);

    // Every move to another adjustment reloads the grid of that account's adjustments.
    connect(&recordSet(), &RecordSet::currentChanged, this, [this] { loadAccountAdjustments(); });
    resize(twipsToPixels(11000, this), twipsToPixels(8400, this));
}

bool AdjustmentsWindow::load()
{
    std::shared_ptr<Connection> connection;
    try {
        connection = ReportSources::open(context(), m_source, tr("adjustments source"));
    } catch (const DbError &e) {
        showFailure(e.description());
        return false;
    }
    // Every adjustment of every account: read a page at a time.
    setReadInPages(true);
    const bool ok =
        openRecords(connection, ReportStore::adjustmentsSql(), {}, QStringLiteral("AdjustmentTable"));
    // Fills the child grid for the row that is current once the rows are open.
    loadAccountAdjustments();
    return ok;
}

void AdjustmentsWindow::refresh()
{
    // The model lets go of the child rows before the browser reads its rows again. The grid is
    // then refilled for the row current after the refresh.
    m_childModel->setRecordSet(nullptr);
    RecordBrowser::refresh();
    loadAccountAdjustments();
}

void AdjustmentsWindow::loadAccountAdjustments()
{
    // The model is detached first, so it never shows m_children while that set is being closed or
    // reopened.
    m_childModel->setRecordSet(nullptr);
    const RecordSet &parent = recordSet();
    // With no current row (closed, before the first, or after the last) the child set is closed
    // and the grid stays empty.
    if (!parent.isOpen() || parent.bof() || parent.eof()) {
        m_children.close();
        return;
    }
    try {
        const QVariant account = parent.value(QStringLiteral("AccountNumber"));
        if (account.isNull())
            m_children.open(parent.connection(), ReportStore::adjustmentsOfAccountSql(true));
        else
            m_children.open(parent.connection(), ReportStore::adjustmentsOfAccountSql(false), {account});
    } catch (const DbError &e) {
        // The grid below the fields is a view of the current row: it stays empty.
        logIgnoredFailure(QStringLiteral("Reading the adjustments of the account"), e);
        m_children.close();
        return;
    }
    m_childModel->setRecordSet(&m_children);
    m_childGrid->resizeColumnsToContents();
}

// ----------------------------------------------------------------- account print

ReportDocument windowPictureReport(QWidget *window, const QString &account, const QDateTime &printedAt)
{
    ReportDocument report;
    report.title = QStringLiteral("Account Screen");
    report.labels.insert(QStringLiteral("lblAcc"), account);
    report.landscape = true;
    report.printedAt = printedAt;
    QBuffer png(&report.picture);
    png.open(QIODevice::WriteOnly);
    window->grab().toImage().save(&png, "PNG");
    return report;
}

} // namespace torvale
