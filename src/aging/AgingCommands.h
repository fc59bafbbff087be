#pragma once

#include "ui/DialogRunner.h"

#include <QObject>
#include <QString>

#include <functional>

namespace torvale {

class AccountScreen;
class AccountScreenActions;
class AccountSession;

// The account screen's aging command (ShowAging): runs the aging for the
// shown account on the shared connection, then opens the aging window
// modally. While the run works the pointer is the hourglass, the status
// bar's list panel says so and the window system keeps running.
class AgingCommands : public QObject
{
    Q_OBJECT

public:
    AgingCommands(AccountSession &session, AccountScreenActions &screen, QObject *parent = nullptr);

    // With no account shown, or while a run is going on, does nothing. A
    // failed statement shows its description and the window does not open.
    void ShowAging();
    bool isRunning() const { return m_running; }

    // How the aging window is run; default QDialog::exec().
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    // Reads a status bar panel, so the list panel is given back afterwards.
    void setPanelReader(std::function<QString(int)> reader) { m_panelText = std::move(reader); }

    // The status bar panel that says the aging is running, and its text.
    static constexpr int runningPanel = 2;
    static QString runningText();

private:
    AccountSession &m_session;
    AccountScreenActions &m_screen;
    DialogRunner m_runDialog;
    std::function<QString(int)> m_panelText;
    bool m_running = false;
};

// Wires "A&ging" of the Collector menu to the aging command. Installed
// once: a second call hands back the commands already in place.
AgingCommands *installAging(AccountScreen &screen);

} // namespace torvale
