/*
 * Builds the modal Update Ledger dialog and runs its search, pick, edit and write cycle over a
 * connection that load() opens. find() validates the check-number and date boxes, fills m_found
 * from LedgerStore and lists it in the grid. A grid click passes a 1-based row to chooseRow, which
 * sets m_chosen and copies that row into the edit boxes. updateEntry and deleteEntry take their
 * key from m_found[m_chosen], and they report when the store changed no row. clearControls empties
 * the boxes, the grid, m_found and m_chosen, so each later write needs a new search and pick.
 * load() must succeed before find(), an update or a delete, because they dereference m_connection.
 */
#include "ledger/UpdateCheckWindow.h"

#include "ui/CommandRights.h"

#include "accounts/ProgramSettings.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "ledger/LedgerRules.h"
#include "ledger/LedgerWidgets.h"
#include "ui/FlexGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

namespace {

using namespace LedgerStore::EntryColumn;

// autoDefault is off so that no button of the dialog becomes the default when it gets focus, and
// Enter in a box does not press one.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Editable, so initials not in the list can be typed. NoInsert keeps typed text out of the list,
// so the list holds only what fillInitials adds.
QComboBox *makeCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

UpdateCheckWindow::UpdateCheckWindow(AppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmUpdateCheck"));
    setWindowTitle(tr("Update Ledger"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *searchRow = new QHBoxLayout;
    layout->addLayout(searchRow);
    m_checkNo = new QLineEdit(this);
    m_checkNo->setObjectName(QStringLiteral("txtCheckNo"));
    m_received = new MaskedDateBox(this);
    m_received->setObjectName(QStringLiteral("mskRDate"));
    auto *checkLabel = new QLabel(tr("Enter Check No:"), this);
    checkLabel->setBuddy(m_checkNo);
    auto *dateLabel = new QLabel(tr("Enter Date Received :"), this);
    dateLabel->setBuddy(m_received);
    QPushButton *findButton = makeButton(this, "cmdFind", tr("Click for &Search"));
    QPushButton *exitButton = makeButton(this, "cmdExit", tr("E&xit"));
    searchRow->addWidget(checkLabel);
    searchRow->addWidget(m_checkNo);
    searchRow->addWidget(dateLabel);
    searchRow->addWidget(m_received);
    searchRow->addWidget(findButton);
    searchRow->addStretch();
    searchRow->addWidget(exitButton);
    connect(findButton, &QPushButton::clicked, this, &UpdateCheckWindow::find);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("grdUpdate"));
    m_grid->setAccessibleName(tr("Ledger entries"));
    // The blank first title is a selector column, so store column c appears at grid column c + 1.
    // chooseRow's textMatrix indices and find()'s leading empty cell rely on this offset.
    QStringList titles{QStringLiteral(" ")};
    for (const QString &name : LedgerStore::columns())
        titles << name;
    // Amounts to the right, the rest to the left.
    QString format;
    // Builds one entry per title, joined by "|", each prefixed by "<" or ">"; only grid column 5
    // gets ">". For example, the titles " ", "A" and "B" would give "< |<A|<B".
    for (int c = 0; c < titles.size(); ++c)
        format += (c ? QStringLiteral("|") : QString()) +
                  (c == 5 ? QStringLiteral(">") : QStringLiteral("<")) + titles.at(c);
    m_grid->setFormatString(format);
    // The widths are in twips, one per grid column. The loop below indexes this array by title, so
    // it needs an entry for every title.
    const double widths[] = {250, 1200, 1300, 1900, 1000, 1150, 800, 1150, 800, 1300, 1000};
    for (int c = 0; c < titles.size(); ++c)
        m_grid->setColumnWidthTwips(c, widths[c]);
    m_grid->setMinimumHeight(150);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_grid, 1);
    // cellClicked reports rows from 0, and chooseRow counts data rows from 1, hence the + 1.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { chooseRow(row + 1); });

    auto *edits = new QGridLayout;
    layout->addLayout(edits);
    // Puts a label and its field side by side. Logical column n uses layout columns 2n and 2n + 1;
    // for example, place(3, 1, ...) puts the label at (3, 2) and the field at (3, 3).
    auto place = [&](int row, int column, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        edits->addWidget(label, row, column * 2);
        edits->addWidget(field, row, column * 2 + 1);
    };
    m_dtReceived = new QDateEdit(this);
    m_dtReceived->setObjectName(QStringLiteral("dtReceived"));
    m_dtReceived->setCalendarPopup(true);
    m_dtReceived->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    place(0, 0, tr("Date Received :"), m_dtReceived);
    // index is the number used by txtReceived(); 4 is skipped. Object names carry that number, so
    // the batch box is named txtReceived_5 although it is stored in m_fields at position 4.
    const struct
    {
        int index;
        const char *caption;
    } fields[] = {{0, "Account Name :"},
                  {1, "Account Number :"},
                  {2, "Check No."},
                  {3, "Check Amount"},
                  {5, "Batch Number"}};
    for (const auto &f : fields) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txtReceived_%1").arg(f.index));
        m_fields << edit;
    }
    m_fields[0]->setMinimumWidth(240);
    place(1, 0, tr(fields[0].caption), m_fields[0]);
    place(2, 0, tr(fields[1].caption), m_fields[1]);
    place(3, 0, tr(fields[2].caption), m_fields[2]);
    place(4, 0, tr(fields[3].caption), m_fields[3]);
    m_cmbLinitial = makeCombo(this, "cmbLinitial");
    place(0, 1, tr("Initial"), m_cmbLinitial);
    m_processDate = new MaskedDateBox(this);
    m_processDate->setObjectName(QStringLiteral("mskPDate"));
    place(1, 1, tr("Process Date"), m_processDate);
    m_cmbPInitial = makeCombo(this, "cmbPInitial");
    place(2, 1, tr("Initials (Process Date)"), m_cmbPInitial);
    // The batch box is created in the loop above but placed here, in the second column, after the
    // process-date controls.
    place(3, 1, tr("Batch Number"), m_fields[4]);
    m_split = new QLineEdit(this);
    m_split->setObjectName(QStringLiteral("txtSplit"));
    // Holds at most one character; nothing else checks what is typed.
    m_split->setMaxLength(1);
    place(4, 1, tr("Split Check (Y/N)"), m_split);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    QPushButton *del = makeButton(this, "cmdDelete", tr("&Delete"));
    QPushButton *upd = makeButton(this, "cmdUpdate", tr("&Update"));
    QPushButton *cancel = makeButton(this, "cmdCancelUp", tr("&Cancel Update"));
    buttons->addStretch();
    buttons->addWidget(del);
    buttons->addWidget(upd);
    buttons->addWidget(cancel);
    connect(del, &QPushButton::clicked, this, [this] { deleteEntry(); });
    connect(upd, &QPushButton::clicked, this, [this] { updateEntry(); });
    connect(cancel, &QPushButton::clicked, this, &UpdateCheckWindow::cancelUpdate);

    // The same default that clearControls restores: today's date from the context clock, not from
    // the system clock.
    m_dtReceived->setDate(m_context.clock().now().date());
    resize(1020, 460);
    CommandRights::guard(this, context.jobs());
}

UpdateCheckWindow::~UpdateCheckWindow() = default;

// Maps the public numbers to m_fields positions: 0 to 3 map directly, 5 maps to position 4, and
// every other number, including 4, gives nullptr. QList::value also returns nullptr if a position
// were missing.
QLineEdit *UpdateCheckWindow::txtReceived(int index) const
{
    if (index >= 0 && index <= 3)
        return m_fields.value(index);
    return index == 5 ? m_fields.value(4) : nullptr;
}

// Splits on commas and drops empty parts, then trims each part and also drops parts that are blank
// after trimming. For example, " AB, ,CD," gives AB and CD.
QStringList UpdateCheckWindow::configuredInitials(const QString &settingsFile)
{
    QStringList initials;
    const QString configured = ProgramSettings(settingsFile).value(QStringLiteral("Ledger/Initials"));
    for (const QString &part : configured.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString initial = part.trimmed();
        if (!initial.isEmpty())
            initials << initial;
    }
    return initials;
}

// If openConnection throws DbError, the assignment does not take place, the user sees the error
// text, and the lists stay empty.
bool UpdateCheckWindow::load()
{
    try {
        m_connection = m_context.openConnection();
    } catch (const DbError &e) {
        m_context.services().message(LedgerRules::errorText(e.number(), e.description()),
                                     tr("Update Ledger"));
        return false;
    }
    fillInitials();
    return true;
}

// Both lists start with the signed-on user's collector ID. Only the Initial list gets the
// configured initials; then each list gets its own initials from the ledger. Nothing removes
// duplicates, so a value that several sources supply appears once per source. A DbError from the
// ledger queries is logged and the window keeps whatever it already added.
void UpdateCheckWindow::fillInitials()
{
    // On a shared server the signed-on user's collector ID stands first.
    if (const auto &signedOn = m_context.signedOnUser(); signedOn && !signedOn->collectorId.isEmpty()) {
        m_cmbLinitial->addItem(signedOn->collectorId);
        m_cmbPInitial->addItem(signedOn->collectorId);
    }
    m_cmbLinitial->addItems(configuredInitials(m_context.settingsFile()));
    try {
        m_cmbLinitial->addItems(LedgerStore::ledgerInitials(*m_connection));
        m_cmbPInitial->addItems(LedgerStore::processInitials(*m_connection));
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Filling the update window's initials"), e);
    }
    // Adding items to an empty combo makes the first item current. Clearing the edit text keeps
    // any initial from looking preselected.
    m_cmbLinitial->setEditText(QString());
    m_cmbPInitial->setEditText(QString());
}

// The checks run in order: check number, then an empty date, then a date that does not parse. Each
// failure focuses its box and returns without touching the grid or m_found.
void UpdateCheckWindow::find()
{
    DesktopServices &desktop = m_context.services();
    if (m_checkNo->text().isEmpty()) {
        desktop.message(tr("Enter Check Number"));
        m_checkNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_received->isEmptyDate()) {
        desktop.message(tr("Enter Date Received!"));
        m_received->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto date = LedgerRules::parseMaskedDate(m_received->maskedText());
    if (!date) {
        desktop.message(LedgerRules::notADateMessage(m_received->maskedText()), tr("Update Ledger"),
                        MessageIcon::Warning);
        m_received->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A DbError leaves m_found, m_chosen and the grid as they were, because the assignment never
    // happens.
    try {
        m_found = LedgerStore::findByCheckNoAndDate(*m_connection, m_checkNo->text(), *date);
    } catch (const DbError &e) {
        desktop.message(LedgerRules::errorText(e.number(), e.description()), tr("Update Ledger"));
        return;
    }
    // The edit boxes keep the previous pick's text, but with m_chosen at -1 an update or delete is
    // refused until a row is picked again.
    m_chosen = -1;
    m_grid->clearRows();
    if (m_found.empty()) {
        desktop.message(tr("No Data found for this Check No and Date Received!"));
        m_checkNo->clear();
        m_received->clear();
        return;
    }
    for (const LedgerStore::Entry &e : m_found) {
        // The leading empty cell fills the selector column. Tabs inside values become spaces
        // because addItem splits the row on tabs, and an embedded tab would shift the later cells.
        QStringList cells{QString()};
        for (int c = 0; c < LedgerStore::columns().size(); ++c)
            cells << LedgerRules::cellText(e.value(c)).replace(QLatin1Char('\t'), QLatin1Char(' '));
        m_grid->addItem(cells.join(QLatin1Char('\t')));
    }
}

// Ignores rows outside m_found. The received date comes from the entry itself as a QDate. The
// other boxes take the grid's cell text for the same row, so they show what cellText produced, not
// the raw values.
void UpdateCheckWindow::chooseRow(int row)
{
    const int index = row - 1;
    if (index < 0 || index >= int(m_found.size()))
        return;
    m_chosen = index;
    m_grid->selectRow(index);
    const LedgerStore::Entry &e = m_found[std::size_t(index)];
    m_dtReceived->setDate(e.value(Received).toDate());
    m_fields[0]->setText(m_grid->textMatrix(row, 3));
    m_fields[1]->setText(m_grid->textMatrix(row, 2));
    m_fields[2]->setText(m_grid->textMatrix(row, 4));
    m_fields[3]->setText(m_grid->textMatrix(row, 5));
    m_cmbLinitial->setEditText(m_grid->textMatrix(row, 6));
    m_processDate->setText(m_grid->textMatrix(row, 7));
    m_cmbPInitial->setEditText(m_grid->textMatrix(row, 8));
    m_fields[4]->setText(m_grid->textMatrix(row, 9));
    m_split->setText(m_grid->textMatrix(row, 10));
}

// Refuses with a warning when no row is picked, which is the state after find(), clearControls or
// a click outside the data. The key is the account number, check number and received date as
// found, so new values typed into those boxes are written to the entry that matched the old ones.
std::optional<LedgerStore::EntryKey> UpdateCheckWindow::chosenKey()
{
    if (m_chosen < 0 || m_chosen >= int(m_found.size())) {
        m_context.services().message(
            tr("Choose the check first: search by its check number and date received, then click its row in "
               "the list. Nothing was changed."),
            tr("Update Ledger"), MessageIcon::Warning);
        return std::nullopt;
    }
    // The entry as it was found, whatever the boxes now say.
    const LedgerStore::Entry &e = m_found[std::size_t(m_chosen)];
    return LedgerStore::EntryKey{e.value(AccountNumber).toString(), e.value(CheckNo).toString(),
                                 e.value(Received).toDate()};
}

// Checks run in order and stop at the first failure: a picked row, the three required boxes, the
// amount, then the process date if one is entered. Account name and number are checked trimmed but
// written as typed; only the check number is written trimmed.
bool UpdateCheckWindow::updateEntry()
{
    DesktopServices &desktop = m_context.services();
    const auto key = chosenKey();
    if (!key)
        return false;
    // Every field the window shows is written, or the change is refused.
    const struct
    {
        QLineEdit *box;
        const char *message;
    } required[] = {{m_fields[0], "Enter Account Name !"},
                    {m_fields[1], "Enter Account Number !"},
                    {m_fields[2], "Enter Check Number !"}};
    for (const auto &r : required) {
        if (r.box->text().trimmed().isEmpty()) {
            desktop.message(tr(r.message), tr("Update Ledger"), MessageIcon::Warning);
            r.box->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    const auto amount = LedgerRules::parseAmount(m_fields[3]->text());
    if (!amount) {
        desktop.message(LedgerRules::amountMessage(m_fields[3]->text()), tr("Update Ledger"),
                        MessageIcon::Warning);
        m_fields[3]->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // An empty process date is written as an empty string. A filled one must parse, but its masked
    // text is stored, not the parsed date.
    QString processDate;
    if (!m_processDate->isEmptyDate()) {
        if (!LedgerRules::parseMaskedDate(m_processDate->maskedText())) {
            desktop.message(LedgerRules::notADateMessage(m_processDate->maskedText()), tr("Update Ledger"),
                            MessageIcon::Warning);
            m_processDate->setFocus(Qt::OtherFocusReason);
            return false;
        }
        processDate = m_processDate->maskedText();
    }
    const LedgerStore::EntryEdit edit{m_dtReceived->date(),
                                      m_fields[0]->text(),
                                      m_fields[1]->text(),
                                      m_fields[2]->text().trimmed(),
                                      {*amount, processDate, m_cmbPInitial->currentText(),
                                       m_cmbLinitial->currentText(), m_fields[4]->text(), m_split->text()}};
    // The store returns the number of entries it changed; that number can exceed one, and
    // updatedText reports it.
    int changed = 0;
    try {
        changed = LedgerStore::updateEntries(*m_connection, *key, edit);
    } catch (const DbError &e) {
        desktop.message(LedgerRules::errorText(e.number(), e.description()), tr("Update Ledger"));
        return false;
    }
    // Zero means no entry matched the key taken from m_found, so nothing was written.
    if (changed == 0) {
        desktop.message(
            tr("Nothing was updated: this check is no longer in the ledger as it was found (it was "
               "changed or removed at another workstation). Search for it again."),
            tr("Update Ledger"), MessageIcon::Warning);
        return false;
    }
    desktop.message(LedgerRules::updatedText(edit, changed));
    clearControls();
    // The initials lists offer what was just written.
    m_cmbLinitial->clear();
    m_cmbPInitial->clear();
    fillInitials();
    m_checkNo->setFocus(Qt::OtherFocusReason);
    return true;
}

// Counts the matching entries first and asks for confirmation with No as the default. A No returns
// false without a message. A count of zero skips both the question and the delete, so removed
// stays 0 and the "no longer in the ledger" warning is shown. A DbError from either the count or
// the delete is reported.
bool UpdateCheckWindow::deleteEntry()
{
    DesktopServices &desktop = m_context.services();
    const auto key = chosenKey();
    if (!key)
        return false;
    int removed = 0;
    try {
        const int count = LedgerStore::countEntries(*m_connection, *key);
        if (count > 0 && desktop.question(LedgerRules::deleteQuestion(*key, count), tr("Update Ledger"),
                                          MessageButtons::YesNo, MessageAnswer::No) != MessageAnswer::Yes)
            return false;
        if (count > 0)
            removed = LedgerStore::deleteEntries(*m_connection, *key);
    } catch (const DbError &e) {
        desktop.message(LedgerRules::errorText(e.number(), e.description()), tr("Update Ledger"));
        return false;
    }
    if (removed == 0) {
        desktop.message(
            tr("Nothing was deleted: this check is no longer in the ledger as it was found (it was "
               "changed or removed at another workstation). Search for it again."),
            tr("Update Ledger"), MessageIcon::Warning);
        return false;
    }
    desktop.message(tr("Record Deleted!"));
    clearControls();
    m_checkNo->setFocus(Qt::OtherFocusReason);
    return true;
}

// Cancel only resets the window and makes no database call. Any std::exception from the reset is
// shown with DbError::General as its number.
void UpdateCheckWindow::cancelUpdate()
{
    try {
        clearControls();
    } catch (const std::exception &e) {
        m_context.services().message(
            QStringLiteral("An Error no: %1 was encountered while Cancelling the Update!\n"
                           "With Description : %2")
                .arg(DbError::General)
                .arg(QString::fromLocal8Bit(e.what())),
            tr("Error - Cancel Update"));
    }
}

// Resets the search boxes and the edit boxes, sets the received date back to today, and blanks the
// initials text while keeping both lists. Emptying m_found and m_chosen makes chosenKey refuse
// until the next search and pick.
void UpdateCheckWindow::clearControls()
{
    for (QLineEdit *e : m_fields)
        e->clear();
    m_checkNo->clear();
    m_split->clear();
    m_received->clear();
    m_processDate->clear();
    m_dtReceived->setDate(m_context.clock().now().date());
    m_cmbLinitial->setEditText(QString());
    m_cmbPInitial->setEditText(QString());
    m_grid->clearRows();
    m_found.clear();
    m_chosen = -1;
}

} // namespace torvale
