/*
 * Builds the modal result page for one check search and runs that search against the ledger. The
 * constructor takes the search kind from the caption it is given, sets the prompt from it and
 * opens a connection of its own. findChecks maps the caption to a LedgerStore query, then either
 * fills the result list or warns that nothing matched. If the connection fails to open, the
 * constructor reports it once, and the window opens but cannot search. The search box is emptied
 * and refocused after each search that finds rows, finds none or fails with a caught DbError.
 */
#include "ledger/CheckResultsWindow.h"

#include "core/platform/AppContext.h"
#include "core/db/Connection.h"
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
#include <QStyle>
#include <QToolButton>

namespace torvale {

CheckResultsWindow::CheckResultsWindow(AppContext &context, const QString &checkSearchField, QWidget *parent)
    : QDialog(parent), m_context(context), m_field(checkSearchField)
{
    setObjectName(QStringLiteral("frmShowCheck"));
    setWindowTitle(tr("Search Page"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto *layout = new QGridLayout(this);
    m_results = new CheckResultList(this);
    m_results->setMinimumSize(760, 260);
    layout->addWidget(m_results, 0, 0, 1, 5);
    auto *title = new QLabel(tr("Search By..."), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_prompt = new QLabel(tr("Account Number"), this);
    m_prompt->setObjectName(QStringLiteral("Label1"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_prompt->setBuddy(m_search);
    auto *find = new QToolButton(this);
    find->setObjectName(QStringLiteral("CmdFindAccount"));
    find->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    find->setToolTip(tr("Search"));
    find->setAccessibleName(tr("Search"));
    auto *back = new QPushButton(tr("&Back"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    // Back is not auto-default, so Enter in the search box fires returnPressed and findChecks
    // instead of pressing Back and rejecting the dialog.
    back->setAutoDefault(false);
    layout->addWidget(title, 1, 0);
    layout->addWidget(m_prompt, 1, 1);
    layout->addWidget(m_search, 1, 2);
    layout->addWidget(find, 1, 3);
    layout->addWidget(back, 1, 4);
    // SetFixedSize makes the dialog take exactly its layout's size hint, so the list's 760 by 260
    // minimum sets the window's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(find, &QToolButton::clicked, this, &CheckResultsWindow::findChecks);
    connect(m_search, &QLineEdit::returnPressed, this, &CheckResultsWindow::findChecks);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);

    // Any caption other than the three search buttons' leaves the prompt at Account Number, and
    // findChecks then does nothing for it.
    m_prompt->setText(LedgerRules::promptFor(m_field));
    try {
        // On failure m_connection stays null. findChecks then throws its own DbError, which is
        // only logged, so the user sees just this one message.
        m_connection = m_context.openConnection();
    } catch (const DbError &e) {
        m_context.services().message(LedgerRules::errorText(e.number(), e.description()),
                                     tr("Error - Form Search"));
    }
}

CheckResultsWindow::~CheckResultsWindow() = default;

void CheckResultsWindow::findChecks()
{
    DesktopServices &desktop = m_context.services();
    const QString typed = m_search->text();
    // The pointer is set before the try and cleared after the catch, so it is restored whether the
    // search finds rows, finds nothing or throws a DbError.
    desktop.setBusyPointer(true);
    QString notFound;
    QString notFoundTitle;
    try {
        const LedgerRules::CheckSearch kind = LedgerRules::checkSearchFromField(m_field);
        if (kind != LedgerRules::CheckSearch::None) {
            // Cleared before querying, so rows from an earlier search never stay on screen beside
            // a new empty result or failure.
            m_results->clear();
            if (!m_connection)
                throw DbError(tr("The window has no connection to the database."), DbError::NotFound);
            std::vector<LedgerStore::Entry> rows;
            switch (kind) {
            case LedgerRules::CheckSearch::AccountNumber:
                rows = LedgerStore::findByAccountNumber(*m_connection, typed);
                // The account and amount searches leave the warning title empty; only the
                // check-number search sets one.
                notFound = tr("No data found for this Account No: ") + typed;
                break;
            case LedgerRules::CheckSearch::CheckNumber:
                rows = LedgerStore::findByCheckNo(*m_connection, typed);
                notFound = tr("No data found for Check No: ") + typed;
                notFoundTitle = tr("Search By Check Number");
                break;
            case LedgerRules::CheckSearch::CheckAmount: {
                notFound = tr("No data found for Check Amt: ") + typed;
                // Uses the default locale, the same one amountMessage uses for its text.
                const auto amount = LedgerRules::parseAmount(typed);
                if (!amount) {
                    // Not money: said plainly, never sent to the database.
                    notFound = LedgerRules::amountMessage(typed);
                    // rows stays empty, so the warning below shows this message in place of the
                    // not-found text.
                    break;
                }
                rows = LedgerStore::findByAmount(*m_connection, *amount);
                break;
            }
            case LedgerRules::CheckSearch::None:
                break;
            }
            if (rows.empty())
                desktop.message(notFound, notFoundTitle, MessageIcon::Warning);
            else
                m_results->showEntries(rows);
        }
    } catch (const DbError &e) {
        // A failed search ends like any other, without a message.
        logIgnoredFailure(QStringLiteral("Check search by ") + m_field, e);
    }
    // Reached after rows, an empty result or a caught DbError, so the box is ready for the next
    // search each time.
    desktop.setBusyPointer(false);
    m_search->clear();
    m_search->setFocus(Qt::OtherFocusReason);
}

} // namespace torvale
