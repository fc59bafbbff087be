#pragma once

#include "core/files/ReportDocument.h"
#include "core/platform/DesktopServices.h"

#include <QList>
#include <QQueue>

#include <functional>
#include <optional>

namespace torvale {

// A DesktopServices for tests. Every call is recorded in order. Questions
// (messages with buttons other than OK alone) and input boxes answer from a
// script queued with expectMessage() and expectInput(); a message with only
// an OK button answers Ok and takes nothing from the script. A question or
// input box that nobody scripted fails the running test (and answers Cancel
// or nothing), as does a scripted answer the question does not offer.
//
// Message, input and save-file boxes behave as real modal boxes do for the
// window they come from: while a window of the program is active, the box
// opens as an application-modal window of its own that takes the activation
// and the focus, and when it is answered it hands both back to the window it
// came from, so focus and activation handlers run as they do for users.
// Keys queued with typeAhead() (a scanner's burst, a fast typist) reach
// whatever has the focus when they are delivered: an open box takes them
// first, and an Enter, Space or Escape among them answers it, as on a desktop;
// such boxes are listed by answeredByTypeAhead().
class FakeDesktopServices final : public DesktopServices
{
public:
    enum class Kind {
        Message,
        Input,
        Beep,
        Busy,
        ProcessEvents,
        Editor,
        Url,
        Preview,
        Print,
        SaveFile,
        Notify, // the desktop's notification: its text, and its title as the title
    };

    struct Call
    {
        Kind kind = Kind::Message;
        // The message text, the input prompt, the file path (the suggested
        // one for a save-file dialog), the address or the report title.
        QString text;
        QString title;
        QString filter; // save-file dialogs
        MessageIcon icon = MessageIcon::None;
        MessageButtons buttons = MessageButtons::Ok;
        QString defaultText;   // input boxes
        bool busy = false;     // Busy calls
        ReportDocument report; // Preview and Print calls
        // Keys typed ahead that the box received while it was open; the
        // last is the one that answered it when it is Enter, Space or Escape.
        QString typedAhead;
    };

    // Scripted answers to questions and input boxes, used in the order queued.
    void expectMessage(MessageAnswer answer) { m_messageAnswers.enqueue(answer); }
    void expectInput(const std::optional<QString> &answer) { m_inputAnswers.enqueue(answer); }
    // The path a save-file dialog answers (nothing: the user cancels).
    void expectSaveFile(const std::optional<QString> &path) { m_saveFileAnswers.enqueue(path); }
    // True when every scripted answer has been used.
    bool scriptUsed() const
    {
        return m_messageAnswers.isEmpty() && m_inputAnswers.isEmpty() && m_saveFileAnswers.isEmpty();
    }

    // Queues keys as typed on the keyboard (characters; "\r" is Enter,
    // "\x1b" Escape) and delivers them one by one to the widget that has
    // the focus at that moment; when one of them opens a box, the keys still
    // queued go to the box.
    void typeAhead(const QString &keys);
    // The texts of the boxes that a typed-ahead key answered.
    QStringList answeredByTypeAhead() const;

    const QList<Call> &calls() const { return m_calls; }
    // The texts of the message boxes shown, in order.
    QStringList messages() const;
    int count(Kind kind) const;
    int beeps() const { return count(Kind::Beep); }
    // The report of the last preview or print; none when there was none.
    std::optional<ReportDocument> lastReport() const;
    bool isBusy() const { return m_busy; }
    // Forgets the recorded calls; scripted answers and settings stay.
    void clear() { m_calls.clear(); }

    // Runs on every processEvents(), so a test can make things happen while
    // the program waits.
    void setProcessEventsHook(std::function<void()> hook) { m_processEventsHook = std::move(hook); }
    // What openInEditor() and openUrl() return (true unless set).
    void setOpenResult(bool result) { m_openResult = result; }
    // What previewReport() and printReport() return (empty: success).
    void setReportResult(const QString &result) { m_reportResult = result; }
    // The PDF file printReport() says it saved the report as (empty: printed).
    void setPrintSavedAs(const QString &path) { m_printSavedAs = path; }

    MessageAnswer message(const QString &text, const QString &title = QString(),
                          MessageIcon icon = MessageIcon::None,
                          MessageButtons buttons = MessageButtons::Ok) override;
    std::optional<QString> input(const QString &prompt, const QString &title = QString(),
                                 const QString &defaultText = QString()) override;
    std::optional<QString> saveFileName(const QString &title, const QString &suggestedPath,
                                        const QString &filter) override;
    void beep() override;
    // Recorded as a Notify call: the title and the text.
    void notify(const QString &title, const QString &text) override;
    void setBusyPointer(bool busy) override;
    void processEvents() override;
    bool openInEditor(const QString &filePath) override;
    bool openUrl(const QUrl &url) override;
    QString previewReport(const ReportDocument &report) override;
    PrintOutcome printReport(const ReportDocument &report) override;

private:
    Call &record(Kind kind, const QString &text = QString());
    // Opens the stand-in modal box for the call at `index`, lets it take the
    // focus, hands it typed-ahead keys, closes it and gives the activation
    // and focus back.
    void showModal(qsizetype index);
    void deliverTypeAhead();

    QList<Call> m_calls;
    QQueue<MessageAnswer> m_messageAnswers;
    QQueue<QChar> m_typeAhead;
    int m_modalDepth = 0;
    QQueue<std::optional<QString>> m_inputAnswers;
    QQueue<std::optional<QString>> m_saveFileAnswers;
    std::function<void()> m_processEventsHook;
    bool m_busy = false;
    bool m_openResult = true;
    QString m_reportResult;
    QString m_printSavedAs;
};

} // namespace torvale
