#pragma once

#include "accounts/SecurityModes.h"

#include <QList>

class QAction;
class QMenu;
class QMenuBar;
class QObject;

namespace torvale {

// The menu bar of the account screen: the Files menu, the four role menus,
// "&New Account", the security modes and Help, plus the menus that stay
// hidden until a command of theirs has work to do. Commands whose window
// does not exist yet are present and disabled.
struct AccountScreenMenus
{
    void build(QMenuBar *bar);

    QMenu *roleMenu(RoleMenu role) const;
    QAction *modeItem(ModeItem item) const;
    QList<QAction *> modeItems() const;

    // "&Files"
    QMenu *mnuFiles = nullptr;
    QAction *mnuPageSetup = nullptr;
    QAction *mnuPrint = nullptr;
    QAction *mnuPrintNotes = nullptr;
    QAction *mnuPrintPreview = nullptr; // hidden
    QAction *Exitx = nullptr;

    // "&Collector"
    QMenu *mnuCollector = nullptr;
    QAction *mnuChangeCollector = nullptr;
    QAction *mnuFindCheck = nullptr;
    QMenu *mnuEditFields = nullptr;
    QAction *mnuEditContact = nullptr;
    QAction *mnuEditCollectorID = nullptr;
    QAction *mnuEditPhone = nullptr;
    QAction *mnuEditAddress = nullptr;
    QAction *mnuEditStatus = nullptr;
    QAction *mnuFilter = nullptr;
    QAction *mnuCalculator = nullptr;
    QAction *mnuShowAging = nullptr; // the aging of the shown account
    QAction *mnuSendInvoice = nullptr;
    QAction *mnuAddContact = nullptr;
    QAction *mnuEditCollectorAccount = nullptr;
    QAction *mnuMyRecalls = nullptr; // "My &Recalls"
    QAction *mnuColPrintNotes = nullptr; // hidden

    QAction *mnuEnterNewAccount = nullptr;

    // "&Supervisor"
    QMenu *mnuSupervisor = nullptr;
    QAction *mnuAddCollector = nullptr;
    QAction *mnuAddAccount = nullptr;
    QAction *mnuEditAccount = nullptr;
    QAction *mnuDeleteAccount = nullptr;
    QAction *mnuDeleteContacts = nullptr;
    QAction *mnuChangeRestriction = nullptr;
    QAction *mnuDeleteNotes = nullptr;
    QAction *mnuAssignAccounts = nullptr;

    // "&BookKeeper"
    QMenu *mnuBookKeeper = nullptr;
    QAction *mnuLedgerBook = nullptr;
    QAction *mnuTransmitPayments = nullptr;

    // "&Administrator"
    QMenu *mnuAdministrator = nullptr;
    QAction *SupervisorOptions = nullptr;
    QAction *mnuFTPDownload = nullptr;
    QMenu *mnuAging = nullptr;              // hidden
    QAction *mnuSetRunMode = nullptr;       // hidden
    QAction *mnuSetDatabase = nullptr;      // hidden
    QAction *mnuWorkstationSetup = nullptr; // hidden

    QMenu *mnuReports = nullptr;    // hidden
    QMenu *mnuTracking = nullptr;   // hidden
    QAction *mnuTraining = nullptr; // hidden

    // "S&ecurity"
    QMenu *mnuSecurity = nullptr;
    QAction *mnuTestingMode = nullptr;
    QAction *mnuCollectorMode = nullptr;
    QAction *mnuSupervisorMode = nullptr;
    QAction *mnuBookKeeperMode = nullptr;
    QAction *mnuAdministratorMode = nullptr;

    // "&Help"
    QMenu *mnuHelp = nullptr;
    QAction *mnuHelpContext = nullptr;
    QAction *mnuHelpSearch = nullptr;
    QAction *mnuHelpAbout = nullptr;
};

} // namespace torvale
