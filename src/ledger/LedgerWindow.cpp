/*
 * Runs the modal check-ledger book: load opens a windowed record set on the shared connection and
 * binds the controls to its fields through a FieldBinder, and the navigation slots move that
 * record set. Adding is a mode held in m_adding. addNew saves the current row's values in
 * m_remembered and starts a pending row. updateDb validates it, asks about duplicates, and writes
 * it with updateBatch. cancelAdd and reject drop the pending row with cancelBatch. Both update and
 * cancel end in returnToRemembered, which finds the saved row again after a requery. The menus
 * open the search, update and cash-receipt dialogs through the injected dialog runner.
 */
#include "ledger/LedgerWindow.h"

#include "ui/CommandRights.h"

#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "ledger/DatesWindow.h"
#include "ledger/LedgerRules.h"
#include "ledger/LedgerStore.h"
#include "ledger/SearchCheckWindow.h"
#include "ledger/UpdateCheckWindow.h"
#include "ui/FieldBinder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

namespace {

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    // Auto-default is off, so pressing Enter in an entry field does not press whichever button
    // last had focus.
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QAction *makeAction(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    // Object names are what button() and menuAction() look up with findChild, so setAdding depends
    // on these exact strings.
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

LedgerWindow::LedgerWindow(AppContext &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmLedger"));
    setWindowTitle(tr("Check Ledger"));
    // The fixed-size hint goes with SetFixedSize on the layout below, so the window cannot be
    // resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    QMenu *update = bar->addMenu(tr("&Update"));
    update->menuAction()->setObjectName(QStringLiteral("mnuUpdate"));
    QAction *processDate = makeAction(update, "mniProcessDate", tr("Update &Process Date"));
    QAction *batchNumber = makeAction(update, "mniBatchNumber", tr("Update &Batch Number"));
    QAction *updateRecord = makeAction(update, "mniUpdateRecord", tr("Update &Record"));
    // Only the record update has an action; the other two stay hidden.
    for (QAction *a : {processDate, batchNumber}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    connect(updateRecord, &QAction::triggered, this, &LedgerWindow::openUpdate);
    QAction *search = bar->addAction(tr("&Search"));
    search->setObjectName(QStringLiteral("mnuSearch"));
    connect(search, &QAction::triggered, this, &LedgerWindow::openSearch);
    QMenu *reports = bar->addMenu(tr("&Reports"));
    reports->menuAction()->setObjectName(QStringLiteral("mnuReport"));
    QAction *byReceived = makeAction(reports, "mniRPDReceived", tr("Report by Date &Received"));
    connect(byReceived, &QAction::triggered, this, &LedgerWindow::openCashReceipts);
    QAction *byProcess = makeAction(reports, "mniRpProcessDt", tr("Report by &Process Date"));
    // Like the two hidden update actions, the process-date report is kept in the menu but can
    // never be chosen.
    byProcess->setVisible(false);
    byProcess->setEnabled(false);

    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    // Each caption/field pair takes two grid columns, so logical column 0 uses grid columns 0–1
    // and column 1 uses 2–3. The label is returned so the processing fields can hide it along with
    // its field.
    auto addRow = [&](int row, int column, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(field, row, column * 2 + 1);
        return label;
    };
    m_dtReceived = new QDateEdit(this);
    m_dtReceived->setObjectName(QStringLiteral("dtReceived"));
    m_dtReceived->setCalendarPopup(true);
    m_dtReceived->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    addRow(0, 0, tr("Date Received"), m_dtReceived);
    // The order fixes the indices of m_txtReceived: 0 account name, 1 account number, 2 check
    // number, 3 amount. load, updateDb and the EntryField-to-index cast in updateDb all rely on
    // it.
    const char *captions[] = {"Account Name", "Account Number", "Check No", "Check Amount"};
    for (int i = 0; i < 4; ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txtReceived_%1").arg(i));
        edit->setMinimumWidth(i == 0 ? 260 : 140);
        m_txtReceived << edit;
        addRow(i + 1, 0, tr(captions[i]), edit);
    }
    m_cmbInitial = new QComboBox(this);
    m_cmbInitial->setObjectName(QStringLiteral("cmbInitial"));
    m_cmbInitial->setEditable(true);
    m_cmbInitial->setInsertPolicy(QComboBox::NoInsert);
    addRow(5, 0, tr("Ledger Initial"), m_cmbInitial);

    auto processingField = [&](int row, const char *name, const QString &caption) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        // Both the label and the edit go into m_processing, so setAdding hides a processing field
        // together with its caption.
        m_processing << addRow(row, 1, caption, edit) << edit;
        return edit;
    };
    m_txtProcessDt = processingField(0, "txtProcessDt", tr("Process Date"));
    m_txtPInitial = processingField(1, "txtPInitial", tr("Initials (Process Date)"));
    m_txtBatch = processingField(2, "txtBatch_5", tr("Batch Number"));
    m_txtSplit = processingField(3, "txtSplit", tr("Split Check"));
    // The split flag is a single character.
    m_txtSplit->setMaxLength(1);

    auto *moves = new QHBoxLayout;
    layout->addLayout(moves);
    // Each navigation button is connected straight to a member-function pointer from this table,
    // so adding a button means adding one row here.
    const struct
    {
        const char *name;
        const char *caption;
        void (LedgerWindow::*act)();
    } navigation[] = {{"cmdFirst", "<<", &LedgerWindow::moveFirst},
                      {"cmdPrevious", "<", &LedgerWindow::movePrevious},
                      {"cmdNext", ">", &LedgerWindow::moveNext},
                      {"cmdLast", ">>", &LedgerWindow::moveLast}};
    for (const auto &n : navigation) {
        QPushButton *b = makeButton(this, n.name, QString::fromLatin1(n.caption));
        connect(b, &QPushButton::clicked, this, n.act);
        moves->addWidget(b);
    }
    auto *actions = new QHBoxLayout;
    layout->addLayout(actions);
    QPushButton *addNewButton = makeButton(this, "cmdAddNew", tr("&ADD NEW"));
    QPushButton *cancel = makeButton(this, "cmdCancel", tr("&Cancel"));
    QPushButton *updDb = makeButton(this, "cmdUpdDB", tr("Update DB"));
    QPushButton *back = makeButton(this, "cmdGoBack", tr("&Back"));
    connect(addNewButton, &QPushButton::clicked, this, &LedgerWindow::addNew);
    connect(cancel, &QPushButton::clicked, this, &LedgerWindow::cancelAdd);
    // The lambda drops updateDb's bool result, which only callers in code use.
    connect(updDb, &QPushButton::clicked, this, [this] { updateDb(); });
    connect(back, &QPushButton::clicked, this, &LedgerWindow::goBack);
    actions->addWidget(addNewButton);
    actions->addWidget(cancel); // in the place of "&ADD NEW" while adding
    actions->addWidget(updDb);
    actions->addStretch();
    actions->addWidget(back);
    // Cancel and Update DB only appear once setAdding(true) swaps them in for "&ADD NEW".
    cancel->hide();
    updDb->hide();
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_binder = new FieldBinder(this);
    CommandRights::guard(this, context.jobs());
}

LedgerWindow::~LedgerWindow() = default;

bool LedgerWindow::load()
{
    // Browsing is read-only; only addNew enables the entry controls, and leaving the adding mode
    // disables them again.
    setEntryControlsEnabled(false);
    try {
        // Every check the agency ever received: the keys in the ledger's
        // order and a page of checks at a time.
        m_records.openWindowed(m_context.sharedConnection(), LedgerStore::ledgerSql(), {},
                               LockType::BatchOptimistic, QStringLiteral("GreenBook"));
    } catch (const DbError &e) {
        // On failure the binder gets no record set and no bindings, and the caller is told not to
        // show the window.
        showFailure(LedgerRules::errorText(e.number(), e.description(), tr("while opening the Ledger")),
                    tr("Check Ledger"));
        return false;
    }
    // An empty ledger is not a failure: the window still binds and opens, positioned nowhere, so
    // the user can add the first entry.
    if (m_records.recordCount() == 0)
        m_context.services().message(
            tr("The Ledger has no Entries! Please use the 'Add New' button to add info "
               "to the Ledger."));
    else
        m_records.moveFirst();
    // Binding happens after positioning, so the controls show the first record as soon as they are
    // bound.
    m_binder->setRecordSet(&m_records);
    m_binder->bind(m_dtReceived, QStringLiteral("DateReceived"));
    m_binder->bind(m_txtReceived[0], QStringLiteral("AccountName"));
    m_binder->bind(m_txtReceived[1], QStringLiteral("AccountNumber"));
    m_binder->bind(m_txtReceived[2], QStringLiteral("CheckNo"));
    m_binder->bind(m_txtReceived[3], QStringLiteral("CheckAmount"));
    // The editable combo is bound through its line edit, so a typed initial not in the list is
    // stored as it is.
    m_binder->bind(m_cmbInitial->lineEdit(), QStringLiteral("LInitial"));
    m_binder->bind(m_txtProcessDt, QStringLiteral("ProcessDate"));
    m_binder->bind(m_txtPInitial, QStringLiteral("PInitial"));
    m_binder->bind(m_txtBatch, QStringLiteral("BatchNumber"));
    m_binder->bind(m_txtSplit, QStringLiteral("SplitCheck"));
    fillInitials();
    return true;
}

void LedgerWindow::fillInitials()
{
    try {
        QStringList initials = LedgerStore::ledgerInitials(*m_context.sharedConnection());
        // The store returns initials in database order, so they are sorted here without regard to
        // case.
        initials.sort(Qt::CaseInsensitive);
        // clear() would empty the edit text, so the bound record's initial is saved and put back
        // after the list is refilled.
        const QString shown = m_cmbInitial->currentText();
        m_cmbInitial->clear();
        m_cmbInitial->addItems(initials);
        m_cmbInitial->setEditText(shown);
    } catch (const DbError &e) {
        // ledgerInitials throws before clear(), so a failed read leaves the old list in place and
        // is only logged.
        logIgnoredFailure(QStringLiteral("Filling the ledger's initials"), e);
    }
}

QLineEdit *LedgerWindow::txtReceived(int index) const
{
    // QList::value returns nullptr for an index outside 0–3 instead of failing.
    return m_txtReceived.value(index);
}

QPushButton *LedgerWindow::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

QAction *LedgerWindow::menuAction(const QString &name) const
{
    return findChild<QAction *>(name);
}

void LedgerWindow::setEntryControlsEnabled(bool enabled)
{
    m_dtReceived->setEnabled(enabled);
    m_cmbInitial->setEnabled(enabled);
    for (QLineEdit *e : m_txtReceived)
        e->setEnabled(enabled);
    for (QLineEdit *e : {m_txtProcessDt, m_txtPInitial, m_txtBatch, m_txtSplit})
        e->setEnabled(enabled);
}

void LedgerWindow::setAdding(bool adding)
{
    m_adding = adding;
    button(QStringLiteral("cmdAddNew"))->setVisible(!adding);
    button(QStringLiteral("cmdUpdDB"))->setVisible(adding);
    button(QStringLiteral("cmdCancel"))->setVisible(adding);
    // While adding, the processing fields and their labels are hidden, so a new entry is typed
    // without processing data.
    for (QWidget *w : m_processing)
        w->setVisible(!adding);
    // The other windows re-read the ledger; not while an entry is pending.
    for (const char *menu : {"mnuUpdate", "mnuSearch", "mnuReport"})
        menuAction(QString::fromLatin1(menu))->setEnabled(!adding);
    for (const char *move : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        button(QString::fromLatin1(move))->setEnabled(!adding);
}

// Every move is a no-op while an entry is pending, because the pending row is the current record,
// and also a no-op when the book is empty.
void LedgerWindow::moveFirst()
{
    if (m_adding || m_records.recordCount() == 0)
        return;
    m_records.moveFirst();
}

void LedgerWindow::moveLast()
{
    if (m_adding || m_records.recordCount() == 0)
        return;
    m_records.moveLast();
}

// Stepping past the last record lands on EOF, which is turned back into the last record. For
// example, on record 5 of 5, Next shows record 5 again.
void LedgerWindow::moveNext()
{
    if (m_adding || m_records.recordCount() == 0)
        return;
    try {
        if (!m_records.eof())
            m_records.moveNext();
        if (m_records.eof())
            m_records.moveLast();
    } catch (const DbError &e) {
        m_context.services().message(e.description());
    }
}

// This mirrors moveNext: stepping before the first record hits BOF and is turned back into the
// first record.
void LedgerWindow::movePrevious()
{
    if (m_adding || m_records.recordCount() == 0)
        return;
    try {
        if (!m_records.bof())
            m_records.movePrevious();
        if (m_records.bof())
            m_records.moveFirst();
    } catch (const DbError &e) {
        m_context.services().message(e.description());
    }
}

void LedgerWindow::addNew()
{
    if (m_adding)
        return;
    try {
        setEntryControlsEnabled(true);
        // The current row's values are copied only when there is a current row, so that
        // returnToRemembered can find it again after the pending row has moved the cursor.
        if (m_records.recordCount() > 0 && m_records.currentIndex() >= 0) {
            QVariantList values;
            for (int f = 0; f < m_records.fieldCount(); ++f)
                values << m_records.value(f);
            m_remembered = values;
        }
        m_records.addNew();
        // A new entry's received date defaults to today by the injected clock.
        m_dtReceived->setDate(m_context.clock().now().date());
        setAdding(true);
        m_txtReceived[0]->setFocus(Qt::OtherFocusReason);
    } catch (const DbError &e) {
        showFailure(LedgerRules::errorText(e.number(), e.description()), tr("Add New Error"));
    }
}

// Validation, then the duplicate question, then the write, in that order. Every early return
// leaves m_adding set, so the pending entry stays open for correction or cancelling.
bool LedgerWindow::updateDb()
{
    if (!m_adding)
        return false;
    const LedgerRules::NewEntryTexts entry{m_txtReceived[0]->text(), m_txtReceived[1]->text(),
                                           m_txtReceived[2]->text(), m_txtReceived[3]->text(),
                                           m_cmbInitial->currentText()};
    if (const auto problem = LedgerRules::checkNewEntry(entry)) {
        m_context.services().message(problem->message);
        // LedgerInitial maps to the combo. Every other EntryField value is used directly as an
        // index into m_txtReceived, so its order must match the captions array.
        QWidget *field = problem->field == LedgerRules::EntryField::LedgerInitial
                             ? static_cast<QWidget *>(m_cmbInitial)
                             : m_txtReceived[int(problem->field)];
        field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Check numbers are stored without surrounding blanks.
    const QString checkNo = m_txtReceived[2]->text().trimmed();
    if (checkNo != m_txtReceived[2]->text())
        m_txtReceived[2]->setText(checkNo);
    try {
        // A check already in the book (same account, number and amount) is
        // added again only when the user says so.
        const Money amount = *LedgerRules::parseAmount(m_txtReceived[3]->text());
        const auto same = LedgerStore::findSameCheck(*m_context.sharedConnection(), m_txtReceived[1]->text(),
                                                     checkNo, amount);
        // The question defaults to No, so any answer but Yes stops before anything is written.
        if (!same.empty() &&
            m_context.services().question(
                LedgerRules::duplicateQuestion(m_txtReceived[1]->text(), checkNo, amount, same),
                tr("Check Ledger"), MessageButtons::YesNo, MessageAnswer::No) != MessageAnswer::Yes) {
            m_txtReceived[2]->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // The binder's pending control values go into the new row first; updateBatch then sends
        // the row to the database.
        m_binder->flush();
        m_records.updateBatch();
    } catch (const DbError &e) {
        showFailure(LedgerRules::errorText(e.number(), e.description(),
                                           tr("while trying to Add the new Record to the Database")),
                    tr("Error : Update - Add New"));
        // After a failed write the window stays in adding mode with the typed values, so the user
        // can retry or cancel.
        return false;
    }
    // Stored: from here on the window is back to browsing whatever happens.
    setEntryControlsEnabled(false);
    setAdding(false);
    try {
        // The requery brings in the stored row, and the cursor then goes back to the entry shown
        // before adding. A failure here only shows a message, since the entry is already stored.
        m_records.requery();
        returnToRemembered();
    } catch (const DbError &e) {
        showFailure(e.description(), QString());
    }
    // The initials are refilled so a new ledger initial typed for this entry appears in the list.
    fillInitials();
    return true;
}

void LedgerWindow::cancelAdd()
{
    if (!m_adding)
        return;
    try {
        // The adding state is only left once cancelBatch succeeds. If it throws, the window stays
        // in adding mode and shows the error.
        m_records.cancelBatch();
        setAdding(false);
        returnToRemembered();
        setEntryControlsEnabled(false);
    } catch (const DbError &e) {
        showFailure(LedgerRules::errorText(e.number(), e.description(),
                                           tr("while trying to Cancel the Add New Operation!")),
                    tr("Error : Cancel - Add New"));
    }
}

// Scans the rows in order and compares every field as cell text against m_remembered, stopping at
// the first row where all fields match. With identical entries, the earliest one is chosen. The
// absolute position counts from 1, so row 0 becomes position 1. With nothing remembered or no
// match, the cursor goes to the first record.
void LedgerWindow::returnToRemembered()
{
    if (m_records.recordCount() == 0)
        return;
    if (m_remembered) {
        for (int row = 0; row < m_records.recordCount(); ++row) {
            bool same = true;
            for (int f = 0; f < m_records.fieldCount() && same; ++f)
                same = LedgerRules::cellText(m_records.valueAt(row, f)) ==
                       LedgerRules::cellText(m_remembered->value(f));
            if (same) {
                m_records.setAbsolutePosition(row + 1);
                return;
            }
        }
    }
    m_records.moveFirst();
}

void LedgerWindow::goBack()
{
    reject();
}

// Back and the dialog's own close and Escape paths all come here. A pending entry is cancelled
// before the window closes, and a failure to cancel is only logged so closing still goes ahead.
void LedgerWindow::reject()
{
    if (m_adding) {
        // The entry that was not written is dropped.
        try {
            m_records.cancelBatch();
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Dropping the unwritten ledger entry"), e);
        }
        // The flag is cleared even if cancelBatch failed, so the window always closes.
        m_adding = false;
    }
    QDialog::reject();
}

void LedgerWindow::openSearch()
{
    SearchCheckWindow search(m_context, this);
    // The search only reads the book, so the ledger is not requeried afterwards.
    m_runDialog(search);
}

void LedgerWindow::openUpdate()
{
    {
        // The inner scope destroys the update window before the requery. If that window cannot
        // load, the ledger is neither requeried nor refilled.
        UpdateCheckWindow update(m_context, this);
        if (!update.load())
            return;
        m_runDialog(update);
    }
    try {
        // After updates the ledger is re-read and shown from its first record, not from the entry
        // shown before.
        m_records.requery();
        if (m_records.recordCount() > 0)
            m_records.moveFirst();
    } catch (const DbError &e) {
        showFailure(e.description(), QString());
    }
    // The initials list offers what the update window wrote.
    fillInitials();
}

void LedgerWindow::openCashReceipts()
{
    DatesWindow dates(m_context, this);
    // The dates window is opened under the cash-receipt caption from DatesWindow.
    dates.setWindowTitle(DatesWindow::cashReceiptCaption());
    m_runDialog(dates);
}

void LedgerWindow::showFailure(const QString &text, const QString &title)
{
    // Some callers pass an empty title, and that text goes to the message service as it is.
    m_context.services().message(text, title);
}

} // namespace torvale
