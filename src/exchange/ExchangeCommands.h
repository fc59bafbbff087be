#pragma once

#include "ui/DialogRunner.h"

#include <QObject>

namespace torvale {

class AccountScreen;
class DownloadWindow;

// The account screen's "&FTP Download " (mnuFTPDownload): opens the download
// window modally with the settings of torvale.ini.
class ExchangeCommands : public QObject
{
    Q_OBJECT

public:
    ExchangeCommands(AccountScreen &screen, QObject *parent);

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    void showDownload();

private:
    AccountScreen &m_screen;
    DialogRunner m_runDialog;
};

// Enables "&FTP Download " and connects it. The object belongs to the screen;
// a second call returns the same object.
ExchangeCommands *installExchange(AccountScreen &screen);

} // namespace torvale
