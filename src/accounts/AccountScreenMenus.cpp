/*
 * Builds the account screen's menu bar, whose menus and items appear in the order they are added.
 * Each menu, submenu and item gets an object name, and the items start disabled unless marked
 * otherwise; some items and whole menus are also hidden. The two look-up methods map role and mode
 * values onto the built menus and mode items, so build must run before them. The five mode items
 * are checkable, and Testing starts checked.
 */
#include "accounts/AccountScreenMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace torvale {

namespace {

QMenu *menu(QMenuBar *bar, const char *name, const QString &title)
{
    QMenu *m = bar->addMenu(title);
    m->setObjectName(QString::fromLatin1(name));
    // The title action gets the menu's name plus "Title", such as "mnuFilesTitle", so it has a
    // name of its own apart from the menu.
    m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Title"));
    return m;
}

QMenu *submenu(QMenu *parent, const char *name, const QString &title)
{
    QMenu *m = parent->addMenu(title);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// A command whose window belongs to later work is shown and disabled.
QAction *item(QMenu *menu, const char *name, const QString &text, bool enabled = false)
{
    // addAction appends, so the order of calls is the order of the menu.
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(enabled);
    return a;
}

// A menu the program keeps out of sight until a command of its has work to do.
void hide(QAction *action)
{
    // Disabling as well as hiding keeps the action from triggering while it is out of sight.
    action->setVisible(false);
    action->setEnabled(false);
}

} // namespace

void AccountScreenMenus::build(QMenuBar *bar)
{
    mnuFiles = menu(bar, "mnuFiles", QObject::tr("&Files"));
    // Page Setup and Exit are usable from the start; Print and Print Notes start disabled, and
    // Print Preview is hidden.
    mnuPageSetup = item(mnuFiles, "mnuPageSetup", QObject::tr("Page Set&up..."), true);
    mnuPrint = item(mnuFiles, "mnuPrint", QObject::tr("&Print..."));
    mnuPrintNotes = item(mnuFiles, "mnuPrintNotes", QObject::tr("Print &Notes"));
    mnuPrintPreview = item(mnuFiles, "mnuPrintPreview", QObject::tr("Print Pre&view"));
    hide(mnuPrintPreview);
    mnuFiles->addSeparator();
    Exitx = item(mnuFiles, "Exitx", QObject::tr("&Exit"), true);

    mnuCollector = menu(bar, "mnuCollector", QObject::tr("&Collector"));
    mnuChangeCollector = item(mnuCollector, "mnuChangeCollector", QObject::tr("Change Collector"));
    mnuFindCheck = item(mnuCollector, "mnuFindCheck", QObject::tr("Find &Check"));
    // The submenu's item order sets only the menu's order; the index each item passes to
    // editFields comes from the list in installMaintenance.
    mnuEditFields = submenu(mnuCollector, "mnuEditFields", QObject::tr("&Edit Fields"));
    mnuEditContact = item(mnuEditFields, "mnuEditContact", QObject::tr("Edit Contact/EMail"));
    mnuEditCollectorID = item(mnuEditFields, "mnuEditCollectorID", QObject::tr("Edit CollectorID"));
    mnuEditPhone = item(mnuEditFields, "mnuEditPhone", QObject::tr("Edit Phone/Fax"));
    mnuEditAddress = item(mnuEditFields, "mnuEditAddress", QObject::tr("Edit Address"));
    mnuEditStatus = item(mnuEditFields, "mnuEditStatus", QObject::tr("Edit Status"));
    mnuFilter = item(mnuCollector, "mnuFilter", QObject::tr("&Filter"));
    mnuCalculator = item(mnuCollector, "mnuCalculator", QObject::tr("&Calculator"), true);
    mnuShowAging = item(mnuCollector, "mnuShowAging", QObject::tr("A&ging"));
    mnuSendInvoice = item(mnuCollector, "mnuSendInvoice", QObject::tr("&Send Invoice"));
    mnuAddContact = item(mnuCollector, "mnuAddContact", QObject::tr("&Add Contact"));
    mnuCollector->addSeparator();
    mnuEditCollectorAccount =
        item(mnuCollector, "mnuEditCollectorAccount", QObject::tr("&Edit Collector Account"), true);
    // A checkable item, enabled from the start.
    mnuEditCollectorAccount->setCheckable(true);
    mnuColPrintNotes = item(mnuCollector, "mnuColPrintNotes", QObject::tr("Print&Notes"));
    mnuMyRecalls = item(mnuCollector, "mnuMyRecalls", QObject::tr("My &Recalls"));
    // Print Notes in this menu is hidden; My Recalls stays visible but disabled.
    hide(mnuColPrintNotes);

    // An action placed straight on the bar, not a menu, so one click triggers it; it starts
    // disabled like the other items.
    mnuEnterNewAccount = bar->addAction(QObject::tr("&New Account"));
    mnuEnterNewAccount->setObjectName(QStringLiteral("mnuEnterNewAccount"));
    mnuEnterNewAccount->setEnabled(false);

    mnuSupervisor = menu(bar, "mnuSupervisor", QObject::tr("&Supervisor"));
    mnuAddCollector = item(mnuSupervisor, "mnuAddCollector", QObject::tr("&Add Collector"));
    mnuAddAccount = item(mnuSupervisor, "mnuAddAccount", QObject::tr("&Add Account"));
    mnuEditAccount = item(mnuSupervisor, "mnuEditAccount", QObject::tr("&Edit Account"));
    mnuDeleteAccount = item(mnuSupervisor, "mnuDeleteAccount", QObject::tr("&Delete Account"));
    mnuDeleteContacts = item(mnuSupervisor, "mnuDeleteContacts", QObject::tr("Delete &Contacts"));
    mnuChangeRestriction = item(mnuSupervisor, "mnuChangeRestriction", QObject::tr("&Change Restriction"));
    mnuDeleteNotes = item(mnuSupervisor, "mnuDeleteNotes", QObject::tr("Delete &Notes"));
    mnuAssignAccounts = item(mnuSupervisor, "mnuAssignAccounts", QObject::tr("&Assign Accounts"));

    mnuBookKeeper = menu(bar, "mnuBookKeeper", QObject::tr("&BookKeeper"));
    mnuLedgerBook = item(mnuBookKeeper, "mnuLedgerBook", QObject::tr("&Ledger Book"));
    mnuTransmitPayments = item(mnuBookKeeper, "mnuTransmitPayments", QObject::tr("&Transmit Payments"));

    mnuAdministrator = menu(bar, "mnuAdministrator", QObject::tr("&Administrator"));
    SupervisorOptions = item(mnuAdministrator, "SupervisorOptions", QObject::tr("Options"), true);
    mnuFTPDownload = item(mnuAdministrator, "mnuFTPDownload", QObject::tr("&FTP Download "));
    mnuAging = submenu(mnuAdministrator, "mnuAging", QObject::tr("&Aging"));
    // A menu is shown through its title action, so hiding that action hides the whole Aging
    // submenu.
    hide(mnuAging->menuAction());
    mnuSetRunMode = item(mnuAdministrator, "mnuSetRunMode", QObject::tr("Set &Run Mode"));
    hide(mnuSetRunMode);
    mnuSetDatabase = item(mnuAdministrator, "mnuSetDatabase", QObject::tr("&Set Database Location"));
    hide(mnuSetDatabase);
    mnuWorkstationSetup = item(mnuAdministrator, "mnuWorkstationSetup", QObject::tr("&Workstation Setup"));
    hide(mnuWorkstationSetup);

    mnuReports = menu(bar, "mnuReports", QObject::tr("&Reports"));
    // These item pointers are not kept in members; the items are reachable only through the menu
    // and their object names.
    item(mnuReports, "mnuBalanceReport", QObject::tr("&Balance Report"));
    item(mnuReports, "mnuDebtorReport", QObject::tr("&Debtor Report"));
    item(mnuReports, "mnuLastWorked", QObject::tr("&Last Worked"));
    // The whole Reports menu is hidden and disabled along with its items.
    hide(mnuReports->menuAction());

    mnuTracking = menu(bar, "mnuTracking", QObject::tr("&Tracking"));
    item(mnuTracking, "mnuDownloadLog", QObject::tr("&Download Log"));
    item(mnuTracking, "mnuInvoiceLog", QObject::tr("Invoice Log"));
    item(mnuTracking, "mnuPaidLog", QObject::tr("Paid Log"));
    item(mnuTracking, "mnuAdjustmentLog", QObject::tr("Adjustment Log"));
    item(mnuTracking, "mnuCheckDepositLog", QObject::tr("Check Deposit Log"));
    item(mnuTracking, "mnuShortPayLog", QObject::tr("Short Pay Log"));
    hide(mnuTracking->menuAction());

    // A bar action, not a menu, and hidden like the others.
    mnuTraining = bar->addAction(QObject::tr("&Training"));
    mnuTraining->setObjectName(QStringLiteral("mnuTraining"));
    hide(mnuTraining);

    mnuSecurity = menu(bar, "mnuSecurity", QObject::tr("S&ecurity"));
    mnuTestingMode = item(mnuSecurity, "mnuTestingMode", QObject::tr("&Testing"), true);
    mnuCollectorMode = item(mnuSecurity, "mnuCollectorMode", QObject::tr("&Collector Mode"), true);
    mnuSupervisorMode = item(mnuSecurity, "mnuSupervisorMode", QObject::tr("&Supervisor Mode"), true);
    mnuBookKeeperMode = item(mnuSecurity, "mnuBookKeeperMode", QObject::tr("&Bookkeeper Mode"), true);
    mnuAdministratorMode =
        item(mnuSecurity, "mnuAdministratorMode", QObject::tr("&Administrator Mode"), true);
    // modeItems lists all five mode items, so each becomes checkable here.
    for (QAction *a : modeItems())
        a->setCheckable(true);
    mnuTestingMode->setChecked(true);

    mnuHelp = menu(bar, "mnuHelp", QObject::tr("&Help"));
    mnuHelpContext = item(mnuHelp, "mnuHelpContext", QObject::tr("&Context"), true);
    // F1 opens context help from anywhere in the window.
    mnuHelpContext->setShortcut(QKeySequence(Qt::Key_F1));
    mnuHelpSearch = item(mnuHelp, "mnuHelpSearch", QObject::tr("&Search For Help On..."), true);
    mnuHelp->addSeparator();
    mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", QObject::tr("&About"), true);
}

QMenu *AccountScreenMenus::roleMenu(RoleMenu role) const
{
    // Each enum value returns its menu; any other value falls through to null.
    switch (role) {
    case RoleMenu::Collector:
        return mnuCollector;
    case RoleMenu::Supervisor:
        return mnuSupervisor;
    case RoleMenu::BookKeeper:
        return mnuBookKeeper;
    case RoleMenu::Administrator:
        return mnuAdministrator;
    }
    return nullptr;
}

QAction *AccountScreenMenus::modeItem(ModeItem item) const
{
    // Same mapping for the five mode items; an unknown value gives null.
    switch (item) {
    case ModeItem::Testing:
        return mnuTestingMode;
    case ModeItem::Collector:
        return mnuCollectorMode;
    case ModeItem::Supervisor:
        return mnuSupervisorMode;
    case ModeItem::BookKeeper:
        return mnuBookKeeperMode;
    case ModeItem::Administrator:
        return mnuAdministratorMode;
    }
    return nullptr;
}

QList<QAction *> AccountScreenMenus::modeItems() const
{
    // Order: Testing, Collector, Supervisor, BookKeeper, Administrator, the same order as in the
    // Security menu.
    return {mnuTestingMode, mnuCollectorMode, mnuSupervisorMode, mnuBookKeeperMode, mnuAdministratorMode};
}

} // namespace torvale
