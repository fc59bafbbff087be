#pragma once

#include "core/platform/DesktopServices.h"

class QMessageBox;
class QWidget;

class QSystemTrayIcon;

namespace torvale {

// DesktopServices on the real desktop: Qt's message and input boxes, the
// override cursor, and QDesktopServices or a configured editor.
class QtDesktopServices final : public DesktopServices
{
public:
    // How the configured editor is started for one file.
    struct EditorLaunch
    {
        QString program;
        QStringList arguments;
    };

    // editorCommand: a program path and its arguments, quoted as on a command
    // line; the file to open is added as the last argument. Empty means the
    // desktop's default application for text files.
    explicit QtDesktopServices(const QString &editorCommand = QString());
    ~QtDesktopServices() override;

    void setEditorCommand(const QString &command) { m_editorCommand = command; }
    QString editorCommand() const { return m_editorCommand; }
    // The program and arguments for opening filePath with command; no value
    // when the command names no program.
    static std::optional<EditorLaunch> editorLaunch(const QString &command, const QString &filePath);

    bool isBusy() const { return m_busy; }

    // The width a window needs for its whole title in the title bar.
    static int titleWidth(const QWidget &window);
    // Widens a message box to titleWidth(); every box of message() and
    // question() is so widened before it shows.
    static void fitTitle(QMessageBox &box);

    MessageAnswer message(const QString &text, const QString &title = QString(),
                          MessageIcon icon = MessageIcon::None,
                          MessageButtons buttons = MessageButtons::Ok) override;
    MessageAnswer question(const QString &text, const QString &title, MessageButtons buttons,
                           MessageAnswer defaultAnswer, MessageIcon icon = MessageIcon::Question) override;
    std::optional<QString> input(const QString &prompt, const QString &title = QString(),
                                 const QString &defaultText = QString()) override;
    std::optional<QString> saveFileName(const QString &title, const QString &suggestedPath,
                                        const QString &filter) override;
    void beep() override;
    void notify(const QString &title, const QString &text) override;
    void setBusyPointer(bool busy) override;
    void processEvents() override;
    bool openInEditor(const QString &filePath) override;
    bool openUrl(const QUrl &url) override;
    QString previewReport(const ReportDocument &report) override;
    PrintOutcome printReport(const ReportDocument &report) override;

private:
    QSystemTrayIcon *m_tray = nullptr;
    QString m_editorCommand;
    bool m_busy = false;
};

} // namespace torvale
