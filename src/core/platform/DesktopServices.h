#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

namespace torvale {

struct ReportDocument;

enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// How a direct print ended: a description of the failure (empty on success)
// and, where there is no printer, the PDF file the report was saved as.
struct PrintOutcome
{
    QString error;
    QString savedAs;
    bool ok() const { return error.isEmpty(); }
};

// Everything the program hands to the desktop: message boxes, input boxes,
// file choices, the beep, the busy pointer, event processing, the text editor, the web
// browser and mail program, and printed reports. Windows receive it through
// their constructor (or the application context); tests pass a scripted fake.
class DesktopServices
{
public:
    virtual ~DesktopServices();

    // The program's name, the title of message boxes that name no other.
    static QString programName();

    // A message box. An empty title means the program's name.
    virtual MessageAnswer message(const QString &text, const QString &title = QString(),
                                  MessageIcon icon = MessageIcon::None,
                                  MessageButtons buttons = MessageButtons::Ok) = 0;
    // A question whose default button (the one Enter presses) is
    // `defaultAnswer`, for questions a careless Enter must not answer Yes
    // ("Delete ...?"). A desktop without default buttons asks through message().
    virtual MessageAnswer question(const QString &text, const QString &title, MessageButtons buttons,
                                   MessageAnswer defaultAnswer, MessageIcon icon = MessageIcon::Question);
    // An input box; no value when the user cancels.
    virtual std::optional<QString> input(const QString &prompt, const QString &title = QString(),
                                         const QString &defaultText = QString()) = 0;
    virtual void beep() = 0;
    // The desktop's notification (a balloon or toast beside the clock) with
    // a title and a line of text; it takes neither the keyboard nor the
    // activation. A desktop without notifications beeps instead.
    virtual void notify(const QString &title, const QString &text);
    // The hourglass (true) or the normal arrow (false).
    virtual void setBusyPointer(bool busy) = 0;
    // Lets the window system process pending events.
    virtual void processEvents() = 0;
    // A save-file dialog: the path chosen, or nothing when the user cancels.
    // `suggestedPath` is the file proposed; `filter` names the file types
    // ("PDF files (*.pdf)").
    virtual std::optional<QString> saveFileName(const QString &title, const QString &suggestedPath,
                                                const QString &filter) = 0;
    // Opens a text file in the configured editor, or the desktop's default
    // application for text files. False when nothing could be started.
    virtual bool openInEditor(const QString &filePath) = 0;
    // Hands a web or mailto: address to the desktop.
    virtual bool openUrl(const QUrl &url) = 0;
    // Reports: a modal preview from which the user prints or saves, which
    // returns a description of the failure or an empty string on success,
    // and a direct print to the default printer (or, with no printer, to a
    // PDF file in the current folder), which shows no message of its own.
    virtual QString previewReport(const ReportDocument &report) = 0;
    virtual PrintOutcome printReport(const ReportDocument &report) = 0;
};

} // namespace torvale
