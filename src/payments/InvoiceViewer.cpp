/*
 * Builds the invoice viewer dialog and runs its search. load opens the dialog's own connection and
 * sets the grid titles; each activation then focuses the account box and calls search, which reads
 * the account's lines through PaymentStore::viewerLines and writes them into the grid cell by
 * cell. m_closing stops further searches once the dialog has decided to close, and search does
 * nothing until load has opened a connection. A database error ends the program through the
 * callback from setProgramEnd when one is set.
 */
#include "payments/InvoiceViewer.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "payments/PaymentRules.h"
#include "payments/PaymentStore.h"
#include "payments/PaymentWidgets.h"
#include "ui/ButtonPictures.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

namespace {

const char *const kTitles =
    "<Invoice |<Name |<Address 1 |<Address 2 |<City |<St |<Zip |<Ctry |<Phone1 |<Phone2 "
    "|<Fax |<Ref";
// One value per title in kTitles, in the same order, so a new column needs an entry in both.
const QVector<int> kWidths = {800, 1156, 1276, 656, 1100, 536, 723, 460, 1260, 1273, 1311, -1};

} // namespace

InvoiceViewer::InvoiceViewer(AppContext &context, const QString &account, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("FrmShowViewer"));
    setWindowTitle(tr("Invoice Viewer"));
    setModal(false);

    auto *outer = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    // The menu's Back and the Back button both call unload, which only closes the dialog.
    QAction *back = bar->addAction(tr("&Back"), this, &InvoiceViewer::unload);
    back->setObjectName(QStringLiteral("Backx"));
    outer->setMenuBar(bar);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    m_grid->setAccessibleName(tr("Invoice lines"));
    outer->addWidget(m_grid, 1);

    auto *row = new QHBoxLayout;
    outer->addLayout(row);
    row->addStretch(1);
    auto *label = new QLabel(tr("Account Number"), this);
    label->setObjectName(QStringLiteral("Label2"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    row->addWidget(label);
    m_txtAccount = new QLineEdit(account, this);
    m_txtAccount->setObjectName(QStringLiteral("txtAccount"));
    m_txtAccount->setAccessibleName(tr("Account Number"));
    QFont big = bold;
    big.setPointSize(12);
    m_txtAccount->setFont(big);
    // The width is given in twips and converted for this widget's screen.
    m_txtAccount->setMaximumWidth(twipsToPixels(1800, this));
    row->addWidget(m_txtAccount);
    m_find = new QPushButton(buttonPicture(Picture::Search), QString(), this);
    m_find->setObjectName(QStringLiteral("CmdFindAccount"));
    m_find->setAccessibleName(tr("Find Account"));
    m_find->setToolTip(tr("List the account's invoice lines"));
    // With autoDefault off, focusing a button does not make it the default that takes Enter;
    // keyPressEvent decides what Enter does.
    m_find->setAutoDefault(false);
    row->addWidget(m_find);
    auto *cmdBack = new QPushButton(buttonPicture(Picture::Quit), tr("&Back"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setAutoDefault(false);
    row->addWidget(cmdBack);

    m_status = new PanelBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    outer->addWidget(m_status);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("StatusBar2"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    connect(m_find, &QPushButton::clicked, this, &InvoiceViewer::search);
    connect(cmdBack, &QPushButton::clicked, this, &InvoiceViewer::unload);
    resize(twipsToPixels(13500, this), twipsToPixels(5200, this));
}

InvoiceViewer::~InvoiceViewer() = default;

bool InvoiceViewer::load()
{
    try {
        m_connection = m_context.openConnection();
    } catch (const DbError &e) {
        // The message is shown before returning false, and m_connection stays empty; the caller is
        // left to discard the dialog.
        m_context.services().message(e.description());
        return false;
    }
    // Panel 2 carries the search state: "Ready.", then "Searching...", then "Item".
    m_status->setPanelText(2, tr("Ready."));
    setGridTitles();
    return true;
}

QString InvoiceViewer::panelText(int panel) const
{
    return m_status->panelText(panel);
}

QString InvoiceViewer::account() const
{
    return m_txtAccount->text();
}

void InvoiceViewer::setGridTitles()
{
    m_grid->setFormatString(QString::fromLatin1(kTitles));
    fitColumns(m_grid, kWidths);
}

void InvoiceViewer::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Only gaining activation searches, and not while closing, so coming back from the message box
    // shown before a close starts no new search.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closing)
        activated();
}

void InvoiceViewer::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter in the account box or on the search button runs the search.
        if (focusWidget() == m_find || focusWidget() == m_txtAccount)
            search();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InvoiceViewer::activated()
{
    m_txtAccount->setFocus();
    // Pending events are processed so the focus change shows before the search runs.
    m_context.services().processEvents();
    search();
}

void InvoiceViewer::search()
{
    if (m_closing || !m_connection)
        return;
    DesktopServices &services = m_context.services();
    m_status->setPanelText(2, tr("Searching..."));
    // Processing events lets "Searching..." paint before the query runs.
    services.processEvents();
    m_grid->clearRows();
    setGridTitles();
    QVector<QStringList> lines;
    try {
        lines = PaymentStore::viewerLines(*m_connection, m_txtAccount->text());
    } catch (const DbError &e) {
        // m_closing is set before the message so activations while it shows start no search.
        m_closing = true;
        services.message(e.description());
        // The program-end callback, when set, closes this dialog along with the rest; otherwise
        // only the viewer closes.
        if (m_programEnd)
            m_programEnd();
        else
            close();
        return;
    }
    // Panel 2 reads "Searching... Item" while the rows are filled.
    m_status->setPanelText(2, m_status->panelText(2) + QStringLiteral(" Item"));
    if (lines.isEmpty()) {
        // An account with no lines closes only the viewer, after "Not Found".
        m_closing = true;
        services.message(tr("Not Found"));
        close();
        return;
    }
    for (const QStringList &cells : lines) {
        // Cell by cell: a text may hold a tab.
        m_grid->addItem(QString());
        // addItem appends the row, so its index is rows() - 1.
        const int r = m_grid->rows() - 1;
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setTextMatrix(r, c, cells.at(c));
    }
    fitColumns(m_grid, kWidths);
    // Panel 1 shows the count, e.g. "1 record " or " 3 records ".
    m_status->setPanelText(1, PaymentRules::recordCountText(int(lines.size())));
    m_status->setPanelText(2, QStringLiteral("Item"));
}

} // namespace torvale
