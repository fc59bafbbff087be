/*
 * Installs each command group on an account screen at most once. Every install function first
 * looks for a command object of its type among the screen's direct children and returns it if one
 * is found. Otherwise it makes a new one from the screen's session and the screen, parented to the
 * screen, enables the buttons and menu items that group drives, and connects them to its commands.
 * Parenting to the screen is what lets the look-up find the object on a later call, and it ends
 * the object's life with the screen's.
 */
#include "accounts/AccountMaintenance.h"
#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "accounts/ContactsCommands.h"
#include "accounts/FilterCommands.h"
#include "accounts/SearchCommands.h"

#include <QAction>
#include <QToolButton>

// Where the account screen's buttons and menu items meet the commands that
// work on its session: the commands themselves know neither the screen nor
// its widgets.

namespace torvale {

ContactsCommands *installContacts(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<ContactsCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    // The screen is both an argument and the parent, so the commands are a direct child of the
    // screen and the findChild check above finds them next time.
    auto *commands = new ContactsCommands(screen.session(), screen, &screen);
    QToolButton *contact = screen.form().cmdContact;
    contact->setEnabled(true);
    // The commands object is the connection's context, so the connection ends if it is destroyed;
    // the lambda ignores clicked's checked flag.
    QObject::connect(contact, &QToolButton::clicked, commands, [commands] { commands->showContacts(); });
    QAction *add = screen.menus().mnuAddContact;
    add->setEnabled(true);
    QObject::connect(add, &QAction::triggered, commands, [commands] { commands->addContact(); });
    return commands;
}

SearchCommands *installSearch(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<SearchCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new SearchCommands(screen.session(), screen, &screen);
    QToolButton *button = screen.form().cmdSearch;
    // The button is enabled only after it is connected, so it is never active without a command
    // behind it.
    QObject::connect(button, &QToolButton::clicked, commands, &SearchCommands::search);
    button->setEnabled(true);
    return commands;
}

FilterCommands *installFilters(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<FilterCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new FilterCommands(screen.session(), screen, &screen);
    const AccountScreenMenus &menus = screen.menus();
    QObject::connect(menus.mnuFilter, &QAction::triggered, commands, &FilterCommands::filter);
    QObject::connect(menus.mnuChangeCollector, &QAction::triggered, commands,
                     &FilterCommands::changeCollector);
    QObject::connect(menus.mnuAssignAccounts, &QAction::triggered, commands, &FilterCommands::assignAccounts);
    // The menus build these three items disabled, so they stay inert on any screen where filters
    // are not installed.
    for (QAction *a : {menus.mnuFilter, menus.mnuChangeCollector, menus.mnuAssignAccounts})
        a->setEnabled(true);
    return commands;
}

AccountMaintenance *installMaintenance(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<AccountMaintenance *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *maintenance = new AccountMaintenance(screen.session(), screen, &screen);
    const AccountScreenMenus &menus = screen.menus();
    // One helper serves every command without arguments: the member pointer is captured by value
    // and called on the maintenance object when the action triggers.
    auto wire = [maintenance](QAction *action, void (AccountMaintenance::*command)()) {
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, maintenance,
                         [maintenance, command] { (maintenance->*command)(); });
    };
    wire(menus.mnuEnterNewAccount, &AccountMaintenance::addAccount);
    // Both the bar's New Account item and the Supervisor menu's Add Account item run the same
    // addAccount command.
    wire(menus.mnuAddAccount, &AccountMaintenance::addAccount);
    wire(menus.mnuAddCollector, &AccountMaintenance::addCollector);
    wire(menus.mnuEditAccount, &AccountMaintenance::editAccount);
    wire(menus.mnuDeleteAccount, &AccountMaintenance::deleteAccount);
    wire(menus.mnuDeleteContacts, &AccountMaintenance::deleteContacts);
    wire(menus.mnuChangeRestriction, &AccountMaintenance::changeRestriction);
    QToolButton *restrict = screen.form().cmdRestrict;
    restrict->setEnabled(true);
    QObject::connect(restrict, &QToolButton::clicked, maintenance,
                     [maintenance] { maintenance->changeRestriction(); });

    // The position in this list is the index editFields receives: 0 contact, 1 collector ID, 2
    // phone, 3 address, 4 status. Reordering the list changes which fields each item edits.
    const QList<QAction *> editItems{menus.mnuEditContact, menus.mnuEditCollectorID, menus.mnuEditPhone,
                                     menus.mnuEditAddress, menus.mnuEditStatus};
    for (int i = 0; i < editItems.size(); ++i) {
        editItems.at(i)->setEnabled(true);
        QObject::connect(editItems.at(i), &QAction::triggered, maintenance,
                         [maintenance, i] { maintenance->editFields(i); });
    }
    return maintenance;
}

} // namespace torvale
