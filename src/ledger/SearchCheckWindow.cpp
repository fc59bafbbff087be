/*
 * Runs the modal check search page: a one-row form takes a check number and/or a masked received
 * date. search() picks one of three LedgerStore queries depending on which inputs are filled, and
 * shows the rows in a CheckResultList. The list is not placed in the grid layout; resizeEvent sets
 * its geometry by hand below the search row each time the window changes size, while the grid only
 * keeps room for it. Inputs are cleared only after a search that found rows.
 */
#include "ledger/SearchCheckWindow.h"

#include "core/platform/AppContext.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "ledger/LedgerRules.h"
#include "ledger/LedgerStore.h"
#include "ledger/LedgerWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace torvale {

SearchCheckWindow::SearchCheckWindow(AppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmSearchCheck"));
    setWindowTitle(tr("Search Page"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto *layout = new QGridLayout(this);
    m_checkNo = new QLineEdit(this);
    m_checkNo->setObjectName(QStringLiteral("txtSearchChk"));
    m_date = new MaskedDateBox(this);
    m_date->setObjectName(QStringLiteral("mskSearchDt"));
    auto *checkLabel = new QLabel(tr("Enter Check No"), this);
    checkLabel->setBuddy(m_checkNo);
    auto *dateLabel = new QLabel(tr("Enter Date Received"), this);
    dateLabel->setBuddy(m_date);
    auto *searchButton = new QPushButton(tr("Click for &Search"), this);
    searchButton->setObjectName(QStringLiteral("cmdSearch"));
    searchButton->setAutoDefault(false);
    auto *back = new QPushButton(tr("&Back"), this);
    back->setObjectName(QStringLiteral("Command1"));
    back->setAutoDefault(false);
    layout->addWidget(checkLabel, 0, 0);
    layout->addWidget(m_checkNo, 0, 1);
    layout->addWidget(dateLabel, 0, 2);
    layout->addWidget(m_date, 0, 3);
    layout->addWidget(searchButton, 0, 4);
    layout->addWidget(back, 0, 5);
    layout->setColumnStretch(1, 1);
    // The list is placed by hand below the search row and follows the window's size.
    m_results = new CheckResultList(this);
    // Row 1 has no widgets; its minimum height and stretch keep free space under the search row,
    // and resizeEvent lays the list over that space.
    layout->setRowMinimumHeight(1, 260);
    layout->setRowStretch(1, 1);
    connect(searchButton, &QPushButton::clicked, this, &SearchCheckWindow::search);
    // Pressing Enter in the check-number box searches just as the button does.
    connect(m_checkNo, &QLineEdit::returnPressed, this, &SearchCheckWindow::search);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 420);
}

// For example, with an 11-pixel margin and the check box ending at y=30, the list starts at y=41.
// A 1000×420 window gives it 978×368.
void SearchCheckWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Width: the inner width less twice the left margin; height: down to the
    // bottom less the left margin.
    const int left = layout()->contentsMargins().left();
    const int top = m_checkNo->geometry().bottom() + left;
    const int width = this->width() - 2 * left;
    const int height = this->height() - top - left;
    // In a window too small for the list, it keeps its previous geometry and the event is only
    // logged.
    if (width > 0 && height > 0)
        m_results->setGeometry(left, top, width, height);
    else
        logIgnoredFailure(QStringLiteral("Fitting the search page's list into a window too small"));
}

// Validation comes first: at least one input must be filled, and a filled date must parse. Only
// then is the database queried, so a rejected date never reaches the store.
void SearchCheckWindow::search()
{
    DesktopServices &desktop = m_context.services();
    const QString checkNo = m_checkNo->text();
    const QString dateText = m_date->maskedText();
    // An untouched mask reads "__/__/__", and that counts as no date.
    const bool noDate = LedgerRules::isEmptyMaskedDate(dateText);
    if (checkNo.isEmpty() && noDate) {
        desktop.message(tr("Enter Check Number or Date Received"));
        m_checkNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDate date;
    if (!noDate) {
        const auto parsed = LedgerRules::parseMaskedDate(dateText);
        // Date text that parseMaskedDate rejects is reported with a warning, and focus returns to
        // the date box for correction.
        if (!parsed) {
            desktop.message(LedgerRules::notADateMessage(dateText), tr("Search by Date Received"),
                            MessageIcon::Warning);
            m_date->setFocus(Qt::OtherFocusReason);
            return;
        }
        date = *parsed;
    }
    // The busy pointer is reset on both the failure and success paths before any message box
    // appears.
    desktop.setBusyPointer(true);
    std::vector<LedgerStore::Entry> rows;
    try {
        // The old results are cleared before querying, so a failed or empty search leaves the list
        // empty.
        m_results->clear();
        Connection &c = *m_context.sharedConnection();
        // A check number alone searches by number, a date alone by date received, and both
        // together narrow the search to entries matching each.
        if (noDate)
            rows = LedgerStore::findByCheckNo(c, checkNo);
        else if (checkNo.isEmpty())
            rows = LedgerStore::findByDateReceived(c, date);
        else
            rows = LedgerStore::findByCheckNoAndDate(c, checkNo, date);
    } catch (const DbError &e) {
        desktop.setBusyPointer(false);
        desktop.message(
            LedgerRules::errorText(e.number(), e.description(),
                                   tr("while searching for the Record using Dt Rec and Check No")),
            tr("Error - Form Search"));
        return;
    }
    desktop.setBusyPointer(false);
    // With no rows, the message names whichever criteria were used, and the inputs are kept so
    // they can be corrected.
    if (rows.empty()) {
        if (noDate)
            desktop.message(tr("No data found for Check No: ") + checkNo, tr("Search By Check Number"),
                            MessageIcon::Warning);
        else if (checkNo.isEmpty())
            desktop.message(tr("No data found for Date: ") + dateText, tr("Search by Date Received"),
                            MessageIcon::Warning);
        else
            desktop.message(tr("No data found for Check No: ") + checkNo + tr(" and Date: ") + dateText,
                            tr("Search By Check No and Date Received"), MessageIcon::Warning);
        m_checkNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_results->showEntries(rows);
    // After a search that found rows, the inputs are cleared for the next search while the found
    // rows stay listed.
    m_checkNo->clear();
    m_date->clear();
    m_checkNo->setFocus(Qt::OtherFocusReason);
}

} // namespace torvale
