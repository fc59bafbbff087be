/*
 * Opens the contacts and add-contact windows for the shown account through m_runDialog. The
 * contacts window gets a function, so it reads the shown account each time. An outcome of "Add
 * Contact" leads straight to the add window.
 */
#include "accounts/ContactsCommands.h"

#include "accounts/AccountScreenActions.h"
#include "accounts/AccountSession.h"
#include "accounts/AddContactsWindow.h"
#include "accounts/ContactsWindow.h"

namespace torvale {

ContactsCommands::ContactsCommands(AccountSession &session, AccountScreenActions &screen, QObject *parent)
    : QObject(parent), m_session(session), m_screen(screen)
{
}

void ContactsCommands::showContacts()
{
    ContactsWindow window(
        m_session.context(), [this] { return m_session.shownAccount(); }, m_screen.dialogParent());
    m_runDialog(window);
    if (window.outcome() != QLatin1String("Add Contact"))
        return;
    // The outcome is cleared before the add window runs.
    window.clearOutcome();
    addContact();
}

void ContactsCommands::addContact()
{
    AddContactsWindow window(m_session.context(), m_session.shownAccount(), m_screen.dialogParent());
    m_runDialog(window);
}

} // namespace torvale
