// Over 800 lines: it is one window, whose rules and statements are already in PaymentRules and PaymentStore.

#include "payments/PaymentScreen.h"

#include "ui/CommandRights.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/db/RecordSetModel.h"
#include "core/db/Schema.h"
#include "core/files/TextFile.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "core/values/DateEntry.h"
#include "payments/PaymentRules.h"
#include "payments/PaymentWidgets.h"
#include "ui/ButtonPictures.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace torvale {

using namespace PaymentRules;
using PaymentStore::SearchBy;

namespace {

// Ten titles split at '|', one per GridColumn in enum order, so ColPay is the ninth title;
// kGridWidths below gives one width per title in the same order.
const char *const kGridFormat =
    "<Customer Name |<Invoice |<Account |<A/N |<Org |<Dst |<Air Way |<Charge |<Pay |<Paid";
const QVector<int> kGridWidths = {2200, 960, 880, 400, 440, 540, 960, 980, 408, 940};
// Twelve widths for the paid-items grid; setPaidGridWidths uses only as many as the work model has
// columns.
const QVector<int> kPaidGridWidths = {1100, 1100, 650, 500, 500, 900, 1200, 300, 300, 400, 1400, 800};

// A copy of the base font, bold at 12 points, shared by the three total boxes and the account box.
QFont totalFont(const QFont &base)
{
    QFont f = base;
    f.setBold(true);
    f.setPointSize(12);
    return f;
}

// A read-only box in bold blue for a total; the parent widget owns it.
QLineEdit *totalBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setFont(totalFont(box->font()));
    QPalette p = box->palette();
    p.setColor(QPalette::Text, Qt::blue);
    box->setPalette(p);
    return box;
}

// autoDefault is off so that focusing a button never makes it the dialog's Enter target;
// keyPressEvent alone decides what Enter does.
QPushButton *pictureButton(QWidget *parent, const char *name, const QString &caption, Picture picture)
{
    auto *b = new QPushButton(buttonPicture(picture), caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// A non-modal dialog: buildForm creates every widget before the focus tracking is connected and
// before CommandRights::guard is applied.
PaymentScreen::PaymentScreen(AppContext &context, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("FrmMakePayment"));
    setWindowTitle(tr("Halvard Airlines Payment Screen"));
    setModal(false);
    buildForm();
    // Returning from a message or input box is no switch between windows,
    // nor is returning from another program (while it had the focus, no
    // window of this one had it): the activation sequence runs only when
    // the screen is entered from another window of the program.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *w) {
        // focusWindowChanged gives the window that now has the focus, or null when no window of
        // the program has it. The value is kept for changeEvent, which reads and resets it when
        // this screen is activated again. When the focus comes back to this window the stored
        // value is left as it is, so it still says where the focus last was. Example: a message
        // box takes the focus, giving ModalBox; when the screen gets the focus back, changeEvent
        // sees ModalBox and skips the activation sequence.
        if (!w)
            m_cameFrom = CameFrom::OtherProgram;
        else if (w != windowHandle())
            m_cameFrom = w->modality() != Qt::NonModal ? CameFrom::ModalBox : CameFrom::OtherWindow;
    });
    CommandRights::guard(this, context.jobs());
}

// The work record set is closed here; its object, parented to the dialog, is destroyed later
// together with the dialog.
PaymentScreen::~PaymentScreen()
{
    if (m_work)
        m_work->close();
}

// The children are created in dependency order: m_grid exists before setGridTitles formats it, and
// m_workModel exists before m_dbGrid is given it. load() binds the model to its data later.
void PaymentScreen::buildForm()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 0, 6, 6);

    m_menuBar = new QMenuBar(this);
    m_tools = m_menuBar->addMenu(tr("&Tools"));
    m_tools->setObjectName(QStringLiteral("tools"));
    // toolsAction indexes m_toolsItems by ToolsItem's integer value, so the order of this table
    // decides which action each ToolsItem names.
    const struct
    {
        const char *name;
        const char *caption;
    } tools[4] = {{"Reportx", "&Print Report"},
                  {"InvoiceReport", "&Audit Invoices"},
                  {"Checkx", "&Check Record"},
                  {"Clearx", "&New Batch"}};
    for (int i = 0; i < 4; ++i) {
        m_toolsItems[i] = m_tools->addAction(tr(tools[i].caption));
        m_toolsItems[i]->setObjectName(QString::fromLatin1(tools[i].name));
        // Each Tools action starts disabled and gets no slot here.
        m_toolsItems[i]->setEnabled(false);
    }
    m_pager = m_menuBar->addMenu(tr("&Page"));
    m_pager->setObjectName(QStringLiteral("Pager"));
    QAction *view = m_pager->addAction(tr("&View"), this, &PaymentScreen::viewPage);
    view->setObjectName(QStringLiteral("ViewPage"));
    QAction *newPage = m_pager->addAction(tr("&New"), this, &PaymentScreen::newPage);
    newPage->setObjectName(QStringLiteral("NewPagex"));
    QAction *del = m_pager->addAction(tr("&Delete"), this, &PaymentScreen::deletePage);
    del->setObjectName(QStringLiteral("DeletePage"));
    // Back sits directly on the menu bar and, like the Back button, closes the screen through
    // unload.
    QAction *back = m_menuBar->addAction(tr("&Back"), this, &PaymentScreen::unload);
    back->setObjectName(QStringLiteral("mnuBack"));
    outer->setMenuBar(m_menuBar);

    // Panel 1 shows the record count of a search; panel 2 shows the state ("Ready.",
    // "Searching...", the search word).
    m_status = new PanelBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setAccessibleName(tr("Status"));
    outer->addWidget(m_status);

    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);

    // Left: the totals, the three searches and the buttons.
    auto *left = new QVBoxLayout;
    body->addLayout(left);
    auto *totals = new QGridLayout;
    left->addLayout(totals);
    auto *label1 = new QLabel(tr("Grand Total:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_txtTotal = totalBox(this, "txtTotal");
    m_txtTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txtTotal->setAccessibleName(tr("Grand Total"));
    auto *label2 = new QLabel(tr("Sub Total:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_txtSubTotal = totalBox(this, "txtSubTotal");
    m_txtSubTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txtSubTotal->setAccessibleName(tr("Sub Total"));
    totals->addWidget(label1, 0, 0);
    totals->addWidget(m_txtTotal, 0, 1);
    totals->addWidget(label2, 1, 0);
    totals->addWidget(m_txtSubTotal, 1, 1);

    auto *frame = new QGroupBox(tr("Pay by..."), this);
    frame->setObjectName(QStringLiteral("Frame2"));
    QFont frameFont = frame->font();
    frameFont.setBold(true);
    frameFont.setItalic(true);
    frameFont.setPointSizeF(9.75);
    frame->setFont(frameFont);
    auto *rows = new QGridLayout(frame);
    QFont plain = font();
    plain.setBold(false);
    plain.setItalic(false);
    // Each search takes two grid rows: its label spans both columns at row*2, and its box and
    // button sit at row*2+1. Example: row 2 puts the label at grid row 4 and the box and button at
    // row 5. Label, box and button are given the plain font so they do not inherit the frame's
    // bold italic.
    auto addRow = [&](int row, const char *labelName, const QString &caption, QLineEdit *box,
                      QPushButton *button) {
        auto *label = new QLabel(caption, frame);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setFont(plain);
        box->setFont(plain);
        button->setFont(plain);
        rows->addWidget(label, row * 2, 0, 1, 2);
        rows->addWidget(box, row * 2 + 1, 0);
        rows->addWidget(button, row * 2 + 1, 1);
    };
    m_txtAccount = new QLineEdit(frame);
    m_txtAccount->setObjectName(QStringLiteral("txtAccount"));
    m_txtAccount->setAccessibleName(tr("Account Number"));
    m_findAccount = pictureButton(frame, "CmdFindAccount", QString(), Picture::Search);
    m_findAccount->setToolTip(tr("Find the account's invoice lines"));
    m_findAccount->setAccessibleName(tr("Find Account"));
    addRow(0, "Label11", tr("Account Number"), m_txtAccount, m_findAccount);
    // This runs after addRow on purpose: addRow has just given the account box the plain font, and
    // this replaces it with the bold 12-point one.
    m_txtAccount->setFont(totalFont(plain));
    m_txtInvoice = new QLineEdit(frame);
    m_txtInvoice->setObjectName(QStringLiteral("txtInvoice"));
    m_txtInvoice->setAccessibleName(tr("Invoice Number"));
    m_findInvoice = pictureButton(frame, "CmdFindInvoice", QString(), Picture::Search);
    m_findInvoice->setToolTip(tr("Find the invoice's lines"));
    m_findInvoice->setAccessibleName(tr("Find Invoice"));
    addRow(1, "Label13", tr("Invoice Number"), m_txtInvoice, m_findInvoice);
    // The item box is an ItemNumberEdit whose onKey and onFocus hooks are set at the end of
    // buildForm.
    m_txtAirBill = new ItemNumberEdit(frame);
    m_txtAirBill->setObjectName(QStringLiteral("txtAirBill"));
    m_txtAirBill->setAccessibleName(tr("Item Number"));
    m_findAirBill = pictureButton(frame, "CmdFindAirBill", QString(), Picture::Search);
    m_findAirBill->setToolTip(tr("Find the air waybill's lines"));
    m_findAirBill->setAccessibleName(tr("Find Item"));
    addRow(2, "Label14", tr("Item Number"), m_txtAirBill, m_findAirBill);
    left->addWidget(frame);

    m_payAll = new QPushButton(tr("&Pay Item"), this);
    m_payAll->setObjectName(QStringLiteral("CmdPayAll"));
    m_payAll->setAutoDefault(false);
    QFont payFont = m_payAll->font();
    payFont.setBold(true);
    payFont.setPointSize(14);
    m_payAll->setFont(payFont);
    m_payAll->setMinimumHeight(48);
    left->addWidget(m_payAll);
    left->addStretch(1);
    m_back = pictureButton(this, "cmdBack", tr("&Back"), Picture::Quit);
    left->addWidget(m_back);

    // Middle: the invoice grid over the paid-items grid.
    auto *middle = new QVBoxLayout;
    body->addLayout(middle, 1);
    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    m_grid->setAccessibleName(tr("Invoice Lines"));
    setGridTitles();
    middle->addWidget(m_grid, 1);
    // The paid-items grid shows the work table through a read-only model; load() attaches the
    // record set to the model.
    m_dbGrid = new QTableView(this);
    m_dbGrid->setObjectName(QStringLiteral("dbGrid1"));
    m_dbGrid->setAccessibleName(tr("Paid Items"));
    m_work = new RecordSet(this);
    m_workModel = new RecordSetModel(this);
    m_workModel->setReadOnly(true);
    m_dbGrid->setModel(m_workModel);
    m_dbGrid->verticalHeader()->setDefaultSectionSize(m_dbGrid->fontMetrics().height() + 4);
    middle->addWidget(m_dbGrid, 1);
    // This grid stays hidden; activated() gives it its titles.
    m_flex2 = new FlexGrid(this);
    m_flex2->setObjectName(QStringLiteral("Flex2"));
    m_flex2->hide();

    // Right: the ticker tape with its marks, its total and the page.
    auto *right = new QGridLayout;
    body->addLayout(right);
    // The ticker tape: one charge per line, right-aligned on white.
    m_lblRecord = new QLabel(this);
    m_lblRecord->setObjectName(QStringLiteral("lblRecord"));
    m_lblRecord->setAutoFillBackground(true);
    QPalette white = m_lblRecord->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_lblRecord->setPalette(white);
    m_lblRecord->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_lblRecord->setFrameShape(QFrame::Box);
    const int line = m_lblRecord->fontMetrics().lineSpacing();
    // The height fits exactly 20 lines plus the frame. Example: a line spacing of 16 and a frame
    // width of 1 give 16*20 + 2 + 2 = 324 pixels.
    m_lblRecord->setFixedHeight(line * 20 + 2 * m_lblRecord->frameWidth() + 2);
    m_lblRecord->setMinimumWidth(twipsToPixels(1200, this));
    m_lblRecord->setContentsMargins(2, 0, 2, 0);
    // A strip beside the tape, with the same height, that carries the line numbers 1, 5, 10, 15
    // and 20.
    auto *marks = new QWidget(this);
    marks->setFixedHeight(m_lblRecord->height());
    marks->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("20")) + 4);
    const struct
    {
        const char *name;
        int line;
    } markAt[5] = {{"Label3", 1}, {"Label5", 5}, {"Label6", 10}, {"Label7", 15}, {"Label8", 20}};
    for (const auto &m : markAt) {
        auto *mark = new QLabel(QString::number(m.line), marks);
        mark->setObjectName(QString::fromLatin1(m.name));
        mark->move(0, m_lblRecord->frameWidth() + (m.line - 1) * line);
    }
    right->addWidget(marks, 0, 0);
    right->addWidget(m_lblRecord, 0, 1);
    auto *label4 = new QLabel(tr("Ticker Total:"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    m_lblTickerTotal = totalBox(this, "lblTickerTotal");
    m_lblTickerTotal->setAccessibleName(tr("Ticker Total"));
    right->addWidget(label4, 1, 0, 1, 2);
    right->addWidget(m_lblTickerTotal, 2, 0, 1, 2);
    auto *label10 = new QLabel(tr("Page:"), this);
    label10->setObjectName(QStringLiteral("Label10"));
    // The page label shows "0" until determinePage sets the real page.
    m_lblPage = new QLabel(QStringLiteral("0"), this);
    m_lblPage->setObjectName(QStringLiteral("lblPage"));
    m_lblPage->setFrameShape(QFrame::Panel);
    m_lblPage->setFrameShadow(QFrame::Sunken);
    right->addWidget(label10, 3, 0);
    right->addWidget(m_lblPage, 3, 1);
    right->setRowStretch(4, 1);

    connect(m_findAccount, &QPushButton::clicked, this, &PaymentScreen::findAccount);
    connect(m_findInvoice, &QPushButton::clicked, this, &PaymentScreen::findInvoice);
    // Enter in the invoice or account box searches through returnPressed; keyPressEvent does not
    // press any button for it.
    connect(m_txtInvoice, &QLineEdit::returnPressed, this, &PaymentScreen::findInvoice);
    connect(m_txtAccount, &QLineEdit::returnPressed, this, &PaymentScreen::findAccount);
    connect(m_findAirBill, &QPushButton::clicked, this, &PaymentScreen::findAirBill);
    connect(m_payAll, &QPushButton::clicked, this, &PaymentScreen::payItems);
    connect(m_back, &QPushButton::clicked, this, &PaymentScreen::unload);
    connect(m_grid, &QTableWidget::cellClicked, this, &PaymentScreen::gridClicked);
    // How long a scan's messages wait for the scanner's Enter: far longer
    // than a scanner takes between keys, too short for a person to notice.
    m_scanPause = new QTimer(this);
    m_scanPause->setSingleShot(true);
    m_scanPause->setInterval(250);
    connect(m_scanPause, &QTimer::timeout, this, &PaymentScreen::showHeldMessages);
    // The hook receives the key, the text it typed (empty for keys such as Shift) and the box's
    // length before the key.
    m_txtAirBill->onKey = [this](int key, const QString &text, int before) { itemKey(key, text, before); };
    // Entering the item box starts a new item: the lines listed are emptied.
    // The focus coming back with the window (from a message box, another
    // window or another program) starts nothing: the lines stay, so the
    // bookkeeper can choose one after "Choose an Airbill".
    m_txtAirBill->onFocus = [this](Qt::FocusReason reason) {
        // Active-window and popup focus reasons mean the window or a popup gave the focus back.
        // Every other reason, such as Tab or a click, empties the grid cells.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            clearGridCells();
    };

    // The starting size is given in twips and converted for this widget's screen.
    resize(twipsToPixels(14200, this), twipsToPixels(8400, this));
}

// Returns false, after showing the error, when the shared connection cannot be replaced or the
// work table cannot be opened. The table is opened before it is bound to the model, and the
// headers are set only after that binding.
bool PaymentScreen::load()
{
    DesktopServices &services = m_context.services();
    try {
        m_connection = m_context.replaceSharedConnection();
    } catch (const DbError &e) {
        services.message(e.description());
        return false;
    }
    // Only the first line of the data-path file is used. A non-empty line becomes the path and
    // part of the title, a Failed read is logged, and any other outcome leaves the title as it is
    // without a message.
    const TextFile::LineResult dataPath =
        TextFile::readFirstLine(QDir(m_context.dataFolder()).filePath(QStringLiteral("HVDATA.INI")));
    if (dataPath.ok() && !dataPath.text.isEmpty()) {
        m_dataPath = dataPath.text;
        setWindowTitle(tr("Payment Screen - ") + m_dataPath);
    } else if (dataPath.status == TextFile::Status::Failed) {
        logIgnoredFailure(QStringLiteral("Reading the data-path line: ") + dataPath.error);
    }
    try {
        m_work->open(m_connection, PaymentStore::workTableSql());
    } catch (const DbError &e) {
        services.message(e.description());
        return false;
    }
    m_workModel->setRecordSet(m_work);
    // Header titles are matched to model columns by position.
    const QStringList titles = PaymentStore::workTableColumns();
    for (int i = 0; i < titles.size(); ++i)
        m_workModel->setHeaderTitle(i, titles.at(i));
    // A successful load resets the state word, the stored item text and the grid titles.
    m_status->setPanelText(2, tr("Ready."));
    m_modeWord.clear();
    m_storedItem.clear();
    setGridTitles();
    return true;
}

QAction *PaymentScreen::toolsAction(ToolsItem item) const
{
    // item is assumed to be one of the four entries built in buildForm.
    return m_toolsItems[int(item)];
}

void PaymentScreen::showToolsStatus(const QString &panel1, const QString &panel2)
{
    m_status->setPanelText(1, panel1);
    m_status->setPanelText(2, panel2);
}

QString PaymentScreen::panelText(int panel) const
{
    return m_status->panelText(panel);
}

void PaymentScreen::unload()
{
    // Closing goes through closeEvent.
    close();
}

void PaymentScreen::closeEvent(QCloseEvent *event)
{
    // The busy pointer is turned off on every close, whether it comes from Back, the title bar or
    // endProgram.
    m_context.services().setBusyPointer(false);
    QDialog::closeEvent(event);
}

void PaymentScreen::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Accepting Enter keeps QDialog from handling it. Enter from the account box, whose
    // returnPressed has already searched, does not search a second time, because then the focus is
    // on the box and not on the button.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter presses the account search's button when it has the focus;
        // elsewhere it presses no button of the window.
        if (focusWidget() == m_findAccount && m_findAccount->isEnabled())
            findAccount();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PaymentScreen::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Only gaining activation counts, and nothing runs while endProgram is ending the screen.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_ending)
        return;
    // The stored origin is read and reset in one step. The next activation therefore counts as
    // coming from another window unless focusWindowChanged records something else in between.
    const CameFrom from = std::exchange(m_cameFrom, CameFrom::OtherWindow);
    if (from != CameFrom::OtherWindow)
        return;
    activated();
}

// ---------------------------------------------------------------------------
// Load and activation

void PaymentScreen::setGridTitles()
{
    // The title row and widths are restored after clearRows and on load, so an empty grid still
    // shows its ten columns.
    m_grid->setFormatString(QString::fromLatin1(kGridFormat));
    fitColumns(m_grid, kGridWidths);
}

void PaymentScreen::setPaidGridWidths()
{
    // mid takes the first columnCount widths. Example: a model of nine columns uses the first nine
    // of the twelve widths.
    fitColumns(m_dbGrid, kPaidGridWidths.mid(0, m_workModel->columnCount()));
}

// The activation sequence: the next page number, the widths of the paid-items grid, the hidden
// grid's titles, the focus on the account box, then the grand total.
void PaymentScreen::activated()
{
    determinePage();
    setPaidGridWidths();
    m_flex2->setFormatString(QStringLiteral("<Account |<Total |<Count"));
    m_txtAccount->setFocus();
    grandTotal();
}

// Without a connection (load failed) nothing happens. When no page exists yet, m_page keeps its
// value and the label is still updated. Example: a highest page of 4 makes the current page 5. On
// a database error the label is left unchanged.
void PaymentScreen::determinePage()
{
    if (!m_connection)
        return;
    try {
        if (const std::optional<int> max = PaymentStore::maxPage(*m_connection))
            m_page = *max + 1;
    } catch (const DbError &e) {
        m_context.services().message(e.description());
        return;
    }
    m_lblPage->setText(QString::number(m_page));
}

void PaymentScreen::grandTotal()
{
    // With the table closed or empty the box is not touched.
    if (!m_work->isOpen() || m_work->recordCount() == 0)
        return;
    const int field = m_work->fieldIndex(QStringLiteral("Payment"));
    Money sum;
    for (int row = 0; row < m_work->recordCount(); ++row)
        sum += Money::fromValue(m_work->valueAt(row, field)).value_or(Money());
    m_txtTotal->setText(sum.toGroupedString(QLocale()));
}

void PaymentScreen::showWorkTable()
{
    try {
        // refreshWorkTable can throw DbError; here the error is shown and the total is left as it
        // was.
        refreshWorkTable();
    } catch (const DbError &e) {
        m_context.services().message(e.description());
        return;
    }
    grandTotal();
}

void PaymentScreen::refreshWorkTable()
{
    // The grid widths are set again after each requery. Callers catch the DbError a requery can
    // throw.
    m_work->requery();
    setPaidGridWidths();
}

// ---------------------------------------------------------------------------
// Searches

void PaymentScreen::setFindEnabled(bool on)
{
    // Only the three search buttons; the Pay button is handled separately.
    for (QPushButton *b : {m_findAccount, m_findInvoice, m_findAirBill})
        b->setEnabled(on);
}

void PaymentScreen::enableButtons()
{
    setFindEnabled(true);
    m_payAll->setEnabled(true);
}

// Empty input is refused before any search. paidCheck runs only when search returns a positive
// count: it returns 0 when no line matches and -1 for bad input or a database error.
void PaymentScreen::findAccount()
{
    m_txtSubTotal->clear();
    if (m_txtAccount->text().isEmpty()) {
        m_context.services().message(tr("Enter Account Number for search!"), tr("Search Account"),
                                     MessageIcon::Information);
        m_txtAccount->setFocus();
        return;
    }
    if (search(SearchBy::Account) > 0)
        paidCheck();
}

void PaymentScreen::findInvoice()
{
    // No empty check is needed here: search's leadingNumber gives 0 for an empty box and refuses
    // it.
    m_txtSubTotal->clear();
    if (search(SearchBy::Invoice) > 0)
        paidCheck();
}

void PaymentScreen::findAirBill()
{
    m_txtSubTotal->clear();
    if (m_txtAirBill->text().isEmpty()) {
        m_context.services().message(tr("Enter Item Number!"), tr("Search Item"), MessageIcon::Information);
        m_txtAirBill->setFocus();
        return;
    }
    if (search(SearchBy::Item) > 0)
        paidCheck();
}

// Panel 2 shows "Searching..." and the search buttons are disabled, and processEvents lets that
// appear before the query runs. The item box text is kept in m_storedItem, and the grid is emptied
// down to its titles.
int PaymentScreen::search(SearchBy by)
{
    DesktopServices &services = m_context.services();
    m_status->setPanelText(2, tr("Searching..."));
    setFindEnabled(false);
    services.processEvents();
    m_storedItem = m_txtAirBill->text();
    m_grid->clearRows();
    setGridTitles();

    qint64 number = 0;
    QString suffix;
    QString word;
    switch (by) {
    case SearchBy::Invoice:
        // Only the leading digits count. Example: "00123x" searches invoice 123, while "x12" gives
        // 0 and is refused.
        number = leadingNumber(m_txtInvoice->text());
        if (number == 0) {
            services.message(tr("Choose an Invoice Number"));
            enableButtons();
            return -1;
        }
        word = QStringLiteral("INVOICE");
        break;
    case SearchBy::Account:
    case SearchBy::Item: {
        const bool byAccount = by == SearchBy::Account;
        // Account and item numbers must be whole numbers apart from blanks around them. Example: "
        // 42 " searches 42, while "42a" is refused with the focus back in its box.
        const std::optional<qint64> typed =
            typedWholeNumber(byAccount ? m_txtAccount->text() : m_txtAirBill->text());
        if (!typed) {
            tell(byAccount ? tr("The account number must be a whole number.")
                           : tr("The item number must be a whole number."));
            m_status->setPanelText(2, tr("Ready."));
            enableButtons();
            (byAccount ? static_cast<QLineEdit *>(m_txtAccount) : m_txtAirBill)->setFocus();
            return -1;
        }
        number = *typed;
        word = byAccount ? QStringLiteral("ACCOUNT") : QStringLiteral("Item");
        break;
    }
    }

    QVector<QStringList> lines;
    try {
        // A refused query has already told the user and returns -1. Any other database error ends
        // the program.
        lines = PaymentStore::findInvoiceLines(*m_connection, by, number);
    } catch (const DbError &e) {
        if (!refused(e))
            endProgram(e.description());
        return -1;
    }
    // Panel 2 briefly reads "Searching... ACCOUNT", then only the word once lines are shown.
    m_status->setPanelText(2, m_status->panelText(2) + QLatin1Char(' ') + word);
    m_modeWord = word;
    if (lines.isEmpty()) {
        m_linesFound = 0;
        // tell may hold this message until a scanner's Enter arrives.
        tell(tr("Not Found"));
        enableButtons();
        return 0;
    }
    // Each found line is a list of cells in grid-column order. Grid row 0 is the title row, so the
    // new line is row rows() - 1.
    for (const QStringList &cells : lines) {
        // Cell by cell: a text may hold a tab.
        m_grid->addItem(QString());
        const int r = m_grid->rows() - 1;
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setTextMatrix(r, c, cells.at(c));
    }
    fitColumns(m_grid, kGridWidths);
    // setCurrentCell counts only the data rows: row 0 here is the first found line.
    m_grid->setCurrentCell(0, 0);
    m_linesFound = int(lines.size());
    // Example: one line shows "1 record ", three lines show " 3 records ".
    m_status->setPanelText(1, recordCountText(m_linesFound));
    m_status->setPanelText(2, m_modeWord);
    enableButtons();
    return m_linesFound;
}

// Each data row (textMatrix rows from 1) gets its Paid cell set from the date the store gives for
// its air waybill and account, or emptied when there is none. Example: account cell " 00123 " is
// looked up as 123.
void PaymentScreen::paidCheck()
{
    for (int r = 1; r < m_grid->rows(); ++r) {
        const QString airWay = m_grid->textMatrix(r, ColAirWay).trimmed();
        const qint64 account = leadingNumber(m_grid->textMatrix(r, ColAccount).trimmed());
        try {
            const std::optional<QDate> processed =
                PaymentStore::paidProcessDate(*m_connection, airWay, account);
            m_grid->setTextMatrix(r, ColPaid, processed ? DateEntry::formatDate(*processed) : QString());
        } catch (const DbError &e) {
            // A failure is logged and the loop goes on with the next line.
            logIgnoredFailure(QStringLiteral("The paid check of a line"), e);
            // the line's Paid cell stays as it was
        }
    }
}

// ---------------------------------------------------------------------------
// Tagging, the sub total and the item-number fast path

void PaymentScreen::gridClicked(int row, int column)
{
    // The clicked row counts only data rows, while textMatrix row 0 is the title row, hence the
    // +1.
    const int r = row + 1;
    QString joined;
    for (int c = ColInvoice; c <= ColDestination; ++c)
        joined += m_grid->textMatrix(r, c).trimmed();
    // A line whose invoice through destination cells are all blank, such as one emptied by
    // clearGridCells, ignores the click.
    if (joined.isEmpty())
        return;
    if (column == ColPay) {
        // A click in Pay toggles the tag. Tagging also empties Paid, so payItems treats the line
        // as not yet paid; untagging writes a single blank.
        if (!isTagged(m_grid->textMatrix(r, ColPay))) {
            m_grid->setTextMatrix(r, ColPay, tag());
            m_grid->setTextMatrix(r, ColPaid, QString());
        } else {
            m_grid->setTextMatrix(r, ColPay, QStringLiteral(" "));
        }
    }
    // Any click on a line copies its air waybill, invoice and account into the three boxes and
    // recomputes the sub total.
    m_txtAirBill->setText(m_grid->textMatrix(r, ColAirWay));
    m_txtInvoice->setText(m_grid->textMatrix(r, ColInvoice));
    m_txtAccount->setText(m_grid->textMatrix(r, ColAccount));
    m_grid->setFocus();
    subTotal();
}

void PaymentScreen::subTotal()
{
    // The box shows zero first, and the result then replaces it.
    m_txtSubTotal->setText(Money().toGroupedString(QLocale()));
    QVector<ChargeCells> cells;
    for (int r = 1; r < m_grid->rows(); ++r)
        cells.append({m_grid->textMatrix(r, ColPay), m_grid->textMatrix(r, ColCharge)});
    int bad = -1;
    const std::optional<Money> sum = taggedTotal(cells, &bad);
    if (!sum) {
        // The running sum up to the line that is not an amount, then the message.
        m_txtSubTotal->setText(taggedTotal(cells.mid(0, bad)).value_or(Money()).toGroupedString(QLocale()));
        m_context.services().message(tr("Choose an airbill"));
        return;
    }
    m_txtSubTotal->setText(sum->toGroupedString(QLocale()));
}

void PaymentScreen::clearGridCells()
{
    // Only the text is cleared; the rows stay, and gridClicked and payItems treat such rows as
    // empty.
    for (int r = 1; r < m_grid->rows(); ++r)
        for (int c = 0; c < GridColumns; ++c)
            m_grid->setTextMatrix(r, c, QString());
}

void PaymentScreen::itemKey(int key, const QString &keyText, int lengthBefore)
{
    // Recorded so that payItems returns the focus to the item box.
    m_byItemNumber = true;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // The flag is read and reset at once, so only the key right after the searching character can
    // be swallowed.
    const bool swallow = m_swallowEnter;
    m_swallowEnter = false;
    // Whatever key comes next, the messages the last scan held are shown now.
    showHeldMessages();
    if (key == Qt::Key_Backspace)
        return;
    // A scanner ends the eight digits it typed with Enter: the eighth digit
    // has searched (and posted) already, so that Enter does nothing.
    if (enter && swallow)
        return;
    // Only a key that types a character (or Enter) counts: Shift or an arrow
    // in a box of seven characters does not search.
    if (!enter && keyText.isEmpty())
        return;
    // itemKeySearches: Enter always searches, and any other key only when the box held seven
    // characters before it. Example: a scanner types "1234567", then "8" with lengthBefore 7
    // searches, and its Enter is swallowed.
    if (!itemKeySearches(key, lengthBefore))
        return;
    // The flag is set only when a character searched; a search started by Enter has no trailing
    // Enter to swallow.
    m_swallowEnter = !enter;
    m_context.services().processEvents();
    m_txtSubTotal->clear();
    // Reached by Enter in an empty box.
    if (m_txtAirBill->text().isEmpty()) {
        m_context.services().message(tr("Enter Item Number!"), tr("Search Item"), MessageIcon::Information);
        m_txtAirBill->setFocus();
        return;
    }
    // The eighth digit searches at once, but a scanner's Enter is still on
    // its way: a message this search raises waits for it (or for a pause in
    // the typing), so that the Enter never answers a message nobody has read.
    m_holdMessages = !enter;
    const int found = search(SearchBy::Item);
    if (found > 0)
        paidCheck();
    // Two or more lines ask the bookkeeper to choose; the grid keeps them because a focus return
    // does not clear it. Exactly one line is tagged (textMatrix row 1 is table row 0) and posted
    // at once.
    if (found >= 2) {
        tell(tr("Choose an Airbill"));
    } else if (found > 0 && m_grid->rowCount() > 0) {
        m_grid->setTextMatrix(1, ColPay, tag());
        m_grid->setCurrentCell(0, ColPay);
        payItems();
    }
    m_holdMessages = false;
    // Held messages wait for the timer, or for the next key, which shows them before being
    // swallowed.
    if (!m_heldMessages.isEmpty())
        m_scanPause->start();
}

void PaymentScreen::tell(const QString &text)
{
    // While a scan holds messages, each text is queued in order instead of being shown.
    if (m_holdMessages)
        m_heldMessages.append(text);
    else
        m_context.services().message(text);
}

void PaymentScreen::showHeldMessages()
{
    // The list is emptied before any message is shown, so each held message is shown once.
    m_scanPause->stop();
    const QStringList held = std::exchange(m_heldMessages, QStringList());
    for (const QString &text : held)
        m_context.services().message(text);
}

// ---------------------------------------------------------------------------
// Posting

void PaymentScreen::payItems()
{
    // Posting disables Pay, the searches and the paid grid. finish turns them back on and, after a
    // successful post, puts the focus on the item box after a scan and on the invoice box
    // otherwise.
    m_payAll->setEnabled(false);
    setFindEnabled(false);
    m_dbGrid->setEnabled(false);
    auto finish = [this](bool posted) {
        m_payAll->setEnabled(true);
        setFindEnabled(true);
        m_dbGrid->setEnabled(true);
        if (posted) {
            if (m_byItemNumber)
                m_txtAirBill->setFocus();
            else
                m_txtInvoice->setFocus();
        }
    };

    // With no current row, currentRow() gives -1, which becomes the first data row. The current
    // line must have an invoice or nothing is posted.
    const int current = std::max(0, m_grid->currentRow()) + 1;
    if (current >= m_grid->rows() || m_grid->textMatrix(current, ColInvoice).trimmed().isEmpty()) {
        tell(tr("Choose an AirBill"));
        finish(false);
        return;
    }
    // A line the batch's transmission file cannot hold is refused before
    // any row is written.
    for (int r = 1; r < m_grid->rows(); ++r) {
        if (!isTagged(m_grid->textMatrix(r, ColPay)) || !m_grid->textMatrix(r, ColPaid).isEmpty())
            continue;
        const QString problem = postingProblem(
            m_grid->textMatrix(r, ColInvoice).trimmed(), m_grid->textMatrix(r, ColAccount).trimmed(),
            m_grid->textMatrix(r, ColAirline).trimmed(), m_grid->textMatrix(r, ColOrigin).trimmed(),
            m_grid->textMatrix(r, ColAirWay).trimmed());
        if (!problem.isEmpty()) {
            tell(problem);
            finish(false);
            return;
        }
    }
    bool tagged = false;
    bool anyPosted = false;
    // Tagged lines are posted in grid order. A tagged line that is already paid loses its tag and
    // stops the pass: lines posted before it stay written, the lines after it are not posted, and
    // the table is refreshed only if something was posted.
    for (int r = 1; r < m_grid->rows(); ++r) {
        if (!isTagged(m_grid->textMatrix(r, ColPay)))
            continue;
        if (!m_grid->textMatrix(r, ColPaid).isEmpty()) {
            m_grid->setTextMatrix(r, ColPay, QString());
            tell(tr("Was paid before!"));
            if (anyPosted) {
                refreshWorkTable();
                grandTotal();
            }
            finish(false);
            return;
        }
        tagged = true;
        try {
            // postRow returns false after telling the user why (bad charge or duplicate), and the
            // pass goes on. A refused write stops the pass with the screen usable; any other error
            // ends the program.
            anyPosted = postRow(r) || anyPosted;
        } catch (const DbError &e) {
            if (refused(e))
                finish(false);
            else
                endProgram(e.description());
            return;
        }
    }
    if (!tagged) {
        tell(tr("Choose an AirBill"));
        finish(false);
        return;
    }
    // Reached whenever some line was tagged, even if every post was refused as a duplicate: the
    // grid and the boxes are cleared and the table refreshed.
    clearGridCells();
    m_txtAirBill->clear();
    m_txtInvoice->clear();
    m_txtAccount->clear();
    try {
        refreshWorkTable();
    } catch (const DbError &e) {
        if (!refused(e))
            endProgram(e.description());
        return;
    }
    grandTotal();
    finish(true);
}

bool PaymentScreen::postRow(int r)
{
    const QString chargeText = m_grid->textMatrix(r, ColCharge);
    // The charge is parsed exactly from the cell's text; text that is not an amount skips the
    // line.
    const std::optional<Money> charge = Money::parse(chargeText);
    if (!charge) {
        tell(tr("Choose an airbill"));
        return false;
    }
    PaymentStore::WorkRow row;
    row.account = m_grid->textMatrix(r, ColAccount).trimmed();
    row.invoice = m_grid->textMatrix(r, ColInvoice).trimmed();
    row.airline = m_grid->textMatrix(r, ColAirline).trimmed();
    row.origin = m_grid->textMatrix(r, ColOrigin).trimmed();
    row.destination = m_grid->textMatrix(r, ColDestination).trimmed();
    // The serial is written as eight digits. Example: "1234567" is stored as "01234567". The first
    // pass in payItems has already refused serials that cannot be converted.
    row.airBill = transmissionSerial(m_grid->textMatrix(r, ColAirWay).trimmed()).value_or(QString());
    row.payment = *charge;
    // The customer cell is the only one written untrimmed.
    row.company = m_grid->textMatrix(r, ColCustomer);
    // Every line posted now goes on the current page.
    row.page = m_page;
    if (PaymentStore::postPayment(*m_connection, row) == PaymentStore::PostOutcome::Duplicate) {
        tell(tr("Duplicate Entry"));
        return false;
    }
    // The ticker lists the charge text exactly as the cell held it, one per line, while its total
    // adds the parsed amount.
    m_ticker << chargeText;
    m_lblRecord->setText(m_ticker.join(QLatin1Char('\n')));
    m_tickerTotal += *charge;
    m_lblTickerTotal->setText(m_tickerTotal.toCurrencyString(QLocale()));
    m_txtAirBill->clear();
    return true;
}

bool PaymentScreen::refused(const DbError &error)
{
    // The server refused the work to the signed-on user: nothing was
    // written, the user is told once, and the screen goes on.
    if (error.number() != DbError::PermissionDenied)
        return false;
    m_context.services().message(error.description());
    return true;
}

void PaymentScreen::endProgram(const QString &text)
{
    // The flag is set before the message so that changeEvent runs no activation sequence while the
    // screen ends. The callback, when set, replaces close().
    m_ending = true;
    m_context.services().message(text);
    if (m_programEnd)
        m_programEnd();
    else
        close();
}

// ---------------------------------------------------------------------------
// Pages

void PaymentScreen::newPage()
{
    DesktopServices &services = m_context.services();
    // The page advances whether or not the ticker is cleared; answering No keeps the ticker and
    // only says "Canceled".
    ++m_page;
    m_lblPage->setText(QString::number(m_page));
    if (services.message(tr("Clear the Ticker?"), QString(), MessageIcon::Question, MessageButtons::YesNo) ==
        MessageAnswer::Yes) {
        m_ticker.clear();
        m_lblRecord->clear();
        m_tickerTotal = Money();
        // The reset total shows a plain "0" rather than the currency format.
        m_lblTickerTotal->setText(QStringLiteral("0"));
    } else {
        services.message(tr("Canceled"));
    }
}

void PaymentScreen::viewPage()
{
    DesktopServices &services = m_context.services();
    const std::optional<QString> answer = services.input(tr("Enter page to view?"));
    // A cancelled or blank answer does nothing.
    if (!answer || answer->trimmed().isEmpty())
        return;
    const std::optional<int> page = PaymentRules::pageNumber(*answer);
    if (!page) {
        services.message(tr("The page must be a whole number."));
        return;
    }
    QVector<PageRow> rows;
    try {
        // The table is requeried first so the listing holds the latest rows. All rows are read,
        // and pageListing keeps those of the requested page and adds their total.
        refreshWorkTable();
        const int pageField = m_work->fieldIndex(QStringLiteral("Page"));
        const int airBillField = m_work->fieldIndex(QStringLiteral("AirBill"));
        const int paymentField = m_work->fieldIndex(QStringLiteral("Payment"));
        const int adjustmentField = m_work->fieldIndex(QStringLiteral("Adjustment"));
        for (int r = 0; r < m_work->recordCount(); ++r)
            rows.append({m_work->valueAt(r, pageField), m_work->valueAt(r, airBillField).toString(),
                         m_work->valueAt(r, paymentField), m_work->valueAt(r, adjustmentField)});
    } catch (const DbError &e) {
        if (!refused(e))
            endProgram(e.description());
        return;
    }
    // The listing file in the data folder is overwritten on each view and then opened in the text
    // editor.
    const QString path = QDir(m_context.dataFolder()).absoluteFilePath(QStringLiteral("page.txt"));
    QString error;
    if (!TextFile::writeText(path, pageListing(rows, *page), &error)) {
        services.message(tr("The page listing could not be written: %1").arg(error));
        return;
    }
    if (!services.openInEditor(path))
        services.message(tr("The page listing %1 could not be opened in the text editor.")
                             .arg(QDir::toNativeSeparators(path)));
}

void PaymentScreen::deletePage()
{
    DesktopServices &services = m_context.services();
    // As in viewPage, a cancelled or blank answer does nothing, and a non-number deletes nothing.
    const std::optional<QString> answer = services.input(tr("Please enter an PAGE to DELETE"));
    if (!answer || answer->trimmed().isEmpty())
        return;
    const std::optional<int> page = PaymentRules::pageNumber(*answer);
    if (!page) {
        services.message(tr("The page must be a whole number; nothing was deleted."));
        return;
    }
    // The question quotes the answer as typed, blanks included; anything but Yes cancels.
    if (services.message(tr("Are you sure you want to DELETE PAGE ") + *answer + QStringLiteral("?"),
                         QString(), MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        services.message(tr("Canceled"));
        return;
    }
    try {
        // The delete and the requery share one try, so a failure in either one skips the new total
        // and the confirmation.
        PaymentStore::deletePage(*m_connection, *page);
        refreshWorkTable();
    } catch (const DbError &e) {
        if (!refused(e))
            endProgram(e.description());
        return;
    }
    grandTotal();
    services.message(tr("Page ") + *answer + tr(" deleted."));
}

} // namespace torvale
