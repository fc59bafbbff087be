#pragma once

#include "core/platform/HelpDesk.h"
#include "ui/HelpWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace torvale {

class DesktopServices;

// The program's help: one help window (HelpWindow) on the guide, opened at
// the page of the window the user asks about. Watching the application, it
// answers F1 in every window, modal dialogs included; over a modal dialog the
// help window opens modal itself, so it can be read and closed before the
// dialog goes on. When a help file of the installation's own is configured
// ([Help] File), that file is handed to the desktop instead, and a file that
// cannot be opened is reported.
class HelpService : public QObject, public HelpDesk
{
    Q_OBJECT

public:
    explicit HelpService(DesktopServices &services, QObject *parent = nullptr);
    ~HelpService() override;

    // The folder of the guide's pages; the guide built into the program
    // unless set.
    void setGuideFolder(const QString &folder);
    // Asked each time help is wanted: the help file that replaces the guide,
    // or an empty text for the guide.
    void setOverrideFile(std::function<QString()> file) { m_overrideFile = std::move(file); }
    // From now on, F1 in any window of the application opens the page about
    // that window.
    void watchApplication();

    void showHelpFor(const QString &windowName) override;
    void showHelpSearch() override;
    // The page about a window: by its objectName.
    void showHelpFor(const QWidget *window);
    // The guide at a page ("bookkeeper.md").
    void showPage(const QString &page);

    // The help window; none before help was first shown.
    HelpWindow *window() const { return m_window; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the configured help file was handed over (or reported).
    bool handedOver();
    HelpWindow *present();

    DesktopServices &m_services;
    QString m_folder;
    std::function<QString()> m_overrideFile;
    QPointer<HelpWindow> m_window;
};

} // namespace torvale
