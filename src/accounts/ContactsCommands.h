#pragma once

#include "ui/DialogRunner.h"

#include <QObject>

#include <functional>

class QDialog;

namespace torvale {

class AccountScreen;
class AccountScreenActions;
class AccountSession;

// The account screen's contact commands: "Contact" lists the shown account's
// contacts and, after "&New" there, adds one; "&Add Contact" adds one at once.
class ContactsCommands : public QObject
{
    Q_OBJECT

public:
    // Runs a modal window and returns its result; tests put in one that fills
    // the window and presses its buttons.

    ContactsCommands(AccountSession &session, AccountScreenActions &screen, QObject *parent);

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // cmdContact.
    void showContacts();
    // mnuAddContact, and "&New" in the contacts window.
    void addContact();

private:
    AccountSession &m_session;
    AccountScreenActions &m_screen;
    DialogRunner m_runDialog;
};

// Connects "Contact" and "&Add Contact" of the account screen and enables
// them. The object belongs to the screen; a second call returns the same object.
ContactsCommands *installContacts(AccountScreen &screen);

} // namespace torvale
