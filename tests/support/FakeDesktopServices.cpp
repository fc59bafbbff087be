#include "support/FakeDesktopServices.h"

#include <QTest>

#include <algorithm>

namespace torvale {

namespace {

bool offers(MessageButtons buttons, MessageAnswer answer)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return answer == MessageAnswer::Ok;
    case MessageButtons::OkCancel:
        return answer == MessageAnswer::Ok || answer == MessageAnswer::Cancel;
    case MessageButtons::YesNo:
        return answer == MessageAnswer::Yes || answer == MessageAnswer::No;
    case MessageButtons::YesNoCancel:
        return answer != MessageAnswer::Ok;
    }
    return false;
}

void fail(const QString &why)
{
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
}

} // namespace

QStringList FakeDesktopServices::messages() const
{
    QStringList texts;
    for (const Call &call : m_calls) {
        if (call.kind == Kind::Message)
            texts.append(call.text);
    }
    return texts;
}

int FakeDesktopServices::count(Kind kind) const
{
    return int(
        std::count_if(m_calls.cbegin(), m_calls.cend(), [kind](const Call &c) { return c.kind == kind; }));
}

std::optional<ReportDocument> FakeDesktopServices::lastReport() const
{
    for (auto it = m_calls.crbegin(); it != m_calls.crend(); ++it) {
        if (it->kind == Kind::Preview || it->kind == Kind::Print)
            return it->report;
    }
    return std::nullopt;
}

FakeDesktopServices::Call &FakeDesktopServices::record(Kind kind, const QString &text)
{
    Call call;
    call.kind = kind;
    call.text = text;
    m_calls.append(call);
    return m_calls.last();
}

MessageAnswer FakeDesktopServices::message(const QString &text, const QString &title, MessageIcon icon,
                                           MessageButtons buttons)
{
    Call &call = record(Kind::Message, text);
    call.title = title;
    call.icon = icon;
    call.buttons = buttons;

    // An OK-only message is not a question: it takes nothing from the script.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (m_messageAnswers.isEmpty()) {
        fail(QStringLiteral("Unexpected question: \"%1\"").arg(text));
        return MessageAnswer::Cancel;
    }
    const MessageAnswer answer = m_messageAnswers.dequeue();
    if (!offers(buttons, answer)) {
        fail(QStringLiteral("The scripted answer %1 is not a button of the message \"%2\"")
                 .arg(int(answer))
                 .arg(text));
        return MessageAnswer::Cancel;
    }
    return answer;
}

std::optional<QString> FakeDesktopServices::input(const QString &prompt, const QString &title,
                                                  const QString &defaultText)
{
    Call &call = record(Kind::Input, prompt);
    call.title = title;
    call.defaultText = defaultText;

    if (m_inputAnswers.isEmpty()) {
        fail(QStringLiteral("Unexpected input box: \"%1\"").arg(prompt));
        return std::nullopt;
    }
    return m_inputAnswers.dequeue();
}

std::optional<QString> FakeDesktopServices::saveFileName(const QString &title, const QString &suggestedPath,
                                                         const QString &filter)
{
    Call &call = record(Kind::SaveFile, suggestedPath);
    call.title = title;
    call.filter = filter;
    if (m_saveFileAnswers.isEmpty()) {
        fail(QStringLiteral("Unexpected save-file dialog: \"%1\"").arg(title));
        return std::nullopt;
    }
    return m_saveFileAnswers.dequeue();
}

void FakeDesktopServices::beep()
{
    record(Kind::Beep);
}

void FakeDesktopServices::setBusyPointer(bool busy)
{
    record(Kind::Busy).busy = busy;
    m_busy = busy;
}

void FakeDesktopServices::processEvents()
{
    record(Kind::ProcessEvents);
    if (m_processEventsHook)
        m_processEventsHook();
}

bool FakeDesktopServices::openInEditor(const QString &filePath)
{
    record(Kind::Editor, filePath);
    return m_openResult;
}

bool FakeDesktopServices::openUrl(const QUrl &url)
{
    record(Kind::Url, url.toString());
    return m_openResult;
}

QString FakeDesktopServices::previewReport(const ReportDocument &report)
{
    record(Kind::Preview, report.title).report = report;
    return m_reportResult;
}

PrintOutcome FakeDesktopServices::printReport(const ReportDocument &report)
{
    record(Kind::Print, report.title).report = report;
    PrintOutcome outcome;
    outcome.error = m_reportResult;
    if (outcome.ok())
        outcome.savedAs = m_printSavedAs;
    return outcome;
}

} // namespace torvale
