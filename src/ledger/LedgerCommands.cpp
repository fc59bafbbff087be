/*
 * Wires the account screen's ledger menu actions to the ledger window, the check-search chooser
 * and the result page. One LedgerCommands per screen keeps the chooser between uses. The ledger
 * window and the result page are both run through the DialogRunner it was given.
 */
#include "ledger/LedgerCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountScreenMenus.h"
#include "ledger/FindCheckWindow.h"
#include "ledger/LedgerWindow.h"
#include "ledger/CheckResultsWindow.h"

#include <QAction>

namespace torvale {

LedgerCommands::LedgerCommands(AppContext &context, QWidget *dialogParent, QObject *parent)
    : QObject(parent), m_context(context), m_dialogParent(dialogParent)
{
}

LedgerCommands::~LedgerCommands()
{
    // The chooser's Qt parent is the dialog parent, not this object, so it is deleted here. The
    // QPointer is null if the chooser was already destroyed, and deleting null does nothing.
    delete m_findCheck;
}

void LedgerCommands::showGreenBook()
{
    LedgerWindow ledger(m_context, m_dialogParent);
    ledger.setDialogRunner(m_runDialog);
    // If the ledger fails to load, the command ends without running the window.
    if (!ledger.load())
        return;
    m_runDialog(ledger);
}

void LedgerCommands::findCheck()
{
    // Created on first use only; later calls show, raise and activate the same hidden chooser.
    if (!m_findCheck) {
        m_findCheck = new FindCheckWindow(m_dialogParent);
        connect(m_findCheck, &FindCheckWindow::chosen, this, &LedgerCommands::showChecks);
    }
    m_findCheck->show();
    m_findCheck->raise();
    m_findCheck->activateWindow();
}

void LedgerCommands::showChecks(const QString &checkSearchField)
{
    m_checkSearchField = checkSearchField;
    // The result page lives on this stack frame and is destroyed once the runner returns.
    CheckResultsWindow checks(m_context, m_checkSearchField, m_dialogParent);
    m_runDialog(checks);
}

LedgerCommands *installLedgerCommands(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<LedgerCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    // Parented to the screen as a direct child, which is what lets the findChild lookup above find
    // it on a second call.
    auto *commands = new LedgerCommands(screen.context(), screen.dialogParent(), &screen);
    const AccountScreenMenus &menus = screen.menus();
    QObject::connect(menus.mnuLedgerBook, &QAction::triggered, commands, &LedgerCommands::showGreenBook);
    QObject::connect(menus.mnuFindCheck, &QAction::triggered, commands, &LedgerCommands::findCheck);
    for (QAction *a : {menus.mnuLedgerBook, menus.mnuFindCheck})
        a->setEnabled(true);
    return commands;
}

void installLedger(AccountScreen &screen)
{
    installLedgerCommands(screen);
}

} // namespace torvale
