#include "accounts/ContactsCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AddContactsWindow.h"
#include "accounts/ContactsWindow.h"

#include <QAction>
#include <QToolButton>

namespace torvale {

ContactsCommands::ContactsCommands(AccountScreen &screen)
    : QObject(&screen), m_screen(screen)
{
}

void ContactsCommands::showContacts()
{
    ContactsWindow window(m_screen.context(), [this] { return m_screen.shownAccount(); }, &m_screen);
    m_runDialog(window);
    if (window.outcome() != QLatin1String("Add Contact"))
        return;
    window.clearOutcome();
    addContact();
}

void ContactsCommands::addContact()
{
    AddContactsWindow window(m_screen.context(), m_screen.shownAccount(), &m_screen);
    m_runDialog(window);
}

ContactsCommands *installContacts(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<ContactsCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new ContactsCommands(screen);
    QToolButton *contact = screen.form().cmdContact;
    contact->setEnabled(true);
    QObject::connect(contact, &QToolButton::clicked, commands, [commands] { commands->showContacts(); });
    QAction *add = screen.menus().mnuAddContact;
    add->setEnabled(true);
    QObject::connect(add, &QAction::triggered, commands, [commands] { commands->addContact(); });
    return commands;
}

} // namespace torvale
