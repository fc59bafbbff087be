#pragma once

#include "ledger/FindCheckWindow.h"
#include "ui/DialogRunner.h"

#include <QObject>
#include <QPointer>

namespace torvale {

class AccountScreen;
class AppContext;

// The account screen's ledger commands: "&BookKeeper" > "&Ledger Book" opens
// the ledger window; the Collector menu's "Find &Check" shows the check
// search chooser, which stays in place (hidden after a choice) to be shown again.
class LedgerCommands : public QObject
{
    Q_OBJECT

public:
    LedgerCommands(AppContext &context, QWidget *dialogParent, QObject *parent);
    ~LedgerCommands() override;

    // How the modal windows are run (the ledger window and the result page,
    // and through the ledger window its own dialogs).
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // ShowGreenBook.
    void showGreenBook();
    // mnuFindCheck.
    void findCheck();
    // The chooser, once shown.
    FindCheckWindow *findCheckWindow() const { return m_findCheck; }
    // The search the chooser chose last (CheckSearchField).
    const QString &checkSearchField() const { return m_checkSearchField; }

private:
    void showChecks(const QString &checkSearchField);

    AppContext &m_context;
    QPointer<QWidget> m_dialogParent;
    DialogRunner m_runDialog;
    QPointer<FindCheckWindow> m_findCheck;
    QString m_checkSearchField;
};

// Enables and connects "&Ledger Book" and "Find &Check" of the account
// screen. The object belongs to the screen; a second call returns the same object.
LedgerCommands *installLedgerCommands(AccountScreen &screen);
// The installer registered with the account screen.
void installLedger(AccountScreen &screen);

} // namespace torvale
