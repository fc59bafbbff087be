#pragma once

#include <QObject>
#include <QPointer>

namespace torvale {

class AccountScreen;
class CollectionsWindow;

// The account screen's "&Collections..." (Supervisor menu and Reports
// menu): opens the collections window beside the screen, the last twelve
// months up to the clock's month, on a connection of its own.
class CollectionsCommands : public QObject
{
    Q_OBJECT

public:
    explicit CollectionsCommands(AccountScreen &screen, QObject *parent = nullptr);

    // Opens the window, or brings the one open to the front.
    CollectionsWindow *showCollections();

private:
    AccountScreen &m_screen;
    QPointer<CollectionsWindow> m_window;
};

// Adds the two menu items. Installed once: a second call hands back the
// commands already in place.
CollectionsCommands *installCollections(AccountScreen &screen);

} // namespace torvale
