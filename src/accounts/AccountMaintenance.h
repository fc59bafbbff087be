#pragma once

#include "ui/DialogRunner.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace torvale {

class AccountScreen;
class AccountScreenActions;
class AccountSession;
class AddAccountDialog;
class Connection;

// The supervisor's maintenance commands on the account screen: new accounts,
// editing the shown account whole or by groups of fields, deleting it or its
// contacts, adding collectors and the cash restriction.
class AccountMaintenance : public QObject
{
    Q_OBJECT

public:
    // Runs a modal dialog and returns its result; tests put in one that fills
    // the dialog and presses its buttons.

    // The items of the "&Edit Fields" submenu, in menu order.
    enum EditFieldsItem {
        EditContact = 0,
        EditCollectorId = 1,
        EditPhoneFax = 2,
        EditAddress = 3,
        EditStatus = 4
    };

    AccountMaintenance(AccountSession &session, AccountScreenActions &screen, QObject *parent);

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // "&New Account" and "&Add Account".
    void addAccount();
    // A new-account window that shows the new account on the screen once it
    // is added, for windows that fill its fields and open it themselves. It
    // deletes itself when closed.
    AddAccountDialog *createAddAccountDialog(QWidget *parent);
    // "&Edit Account".
    void editAccount();
    // Writes the edit window's fields to the shown account; a new account
    // number takes the account's notes, recalls and contacts along in the
    // same transaction. False when nothing was written.
    bool writeEditedAccount(const QStringList &fields);
    // An item of the "&Edit Fields" submenu.
    void editFields(int item);
    // "&Delete Account", "Delete &Contacts", "&Add Collector", "&Change Restriction".
    void deleteAccount();
    void deleteContacts();
    void addCollector();
    void changeRestriction();

private:
    int runDialog(QDialog &dialog) const;
    // The connection the account list writes through.
    std::shared_ptr<Connection> listConnection() const;
    // Puts texts into the screen's fields (by field number) and writes the
    // shown row; a failure is shown and the fields go back as they were.
    bool writeFields(const QMap<int, QString> &texts);
    bool writeShownRow(const std::function<void()> &change, const std::function<void()> &undo);
    void showNewAccount(qlonglong account);
    // Goes back to the given account after the list lost step with the database.
    void resync(qlonglong account);
    void listAllAccounts();

    AccountSession &m_session;
    AccountScreenActions &m_screen;
    DialogRunner m_runDialog;
};

// Connects the maintenance commands of the account screen's menus and
// buttons and enables them. The object belongs to the screen; a second call
// returns the same object.
AccountMaintenance *installMaintenance(AccountScreen &screen);

} // namespace torvale
