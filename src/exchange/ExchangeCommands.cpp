/*
 * Connects the account screen's download menu action to a modal download window. installExchange
 * creates one commands object as a direct child of the screen, enables the action and connects it
 * to showDownload. showDownload builds the window from freshly read settings and hands it to the
 * dialog runner.
 */
#include "ExchangeCommands.h"

#include "accounts/AccountScreen.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "exchange/DownloadWindow.h"
#include "exchange/ExchangeSettings.h"

#include <QAction>

#include <exception>

namespace torvale {

ExchangeCommands::ExchangeCommands(AccountScreen &screen, QObject *parent) : QObject(parent), m_screen(screen)
{
    setObjectName(QStringLiteral("exchangeCommands"));
}

void ExchangeCommands::showDownload()
{
    try {
        DownloadWindow window(m_screen.context(), ExchangeSettings::read(m_screen.context()), &m_screen);
        m_runDialog(window);
    } catch (const std::exception &error) {
        // Any std::exception from reading settings or from building or running the window becomes
        // a message on the screen instead of leaving the slot; its text is read in the local 8-bit
        // encoding.
        m_screen.context().services().message(QString::fromLocal8Bit(error.what()));
    }
}

ExchangeCommands *installExchange(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<ExchangeCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *commands = new ExchangeCommands(screen, &screen);
    QAction *download = screen.menus().mnuFTPDownload;
    download->setEnabled(true);
    QObject::connect(download, &QAction::triggered, commands, &ExchangeCommands::showDownload);
    return commands;
}

} // namespace torvale
