/*
 * Stands in for the desktop in tests: every service call is appended to m_calls, and messages,
 * input boxes and save-file dialogs answer from their own queues. Before answering, these three
 * calls open a real application-modal widget through showModal, which takes activation and focus
 * from the active window, drains typed-ahead keys into it until one answers it, then gives both
 * back. While such a box is open, m_modalDepth holds typeAhead back so that the keys wait for the
 * box. Preview and print calls keep their ReportDocument for lastReport and succeed or fail
 * according to m_reportResult.
 */
#include "support/FakeDesktopServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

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
        // YesNoCancel offers Yes, No and Cancel, so any answer except Ok is accepted.
        return answer != MessageAnswer::Ok;
    }
    return false;
}

void fail(const QString &why)
{
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
}

// Enter, Space and Escape answer a box; other keys are taken in without closing it.
bool answersBox(QChar key)
{
    return key == QLatin1Char('\r') || key == QLatin1Char('\n') || key == QLatin1Char(' ') ||
           key == QChar(0x1b);
}

Qt::Key keyOf(QChar c)
{
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
        return Qt::Key_Return;
    if (c == QChar(0x1b))
        return Qt::Key_Escape;
    if (c == QLatin1Char('\b'))
        return Qt::Key_Backspace;
    const QChar upper = c.toUpper();
    // Qt key codes for ASCII equal the uppercase character code, so 'a' becomes Qt::Key_A.
    // Characters outside ASCII map to Qt::Key_unknown.
    if (upper.unicode() < 0x80)
        return Qt::Key(upper.unicode());
    return Qt::Key_unknown;
}

// Waits, as a modal box's event loop would, until `window` is the active
// window; window-system activations are queued events. Where the platform
// does not activate it, the application is told directly.
void activate(QWidget *window)
{
    window->activateWindow();
    if (!QTest::qWaitFor([window] { return window->isActiveWindow(); }, 1000))
        QApplication::setActiveWindow(window);
}

} // namespace

void FakeDesktopServices::typeAhead(const QString &keys)
{
    for (const QChar c : keys)
        m_typeAhead.enqueue(c);
    // While a box is open the keys stay queued, and showModal takes them.
    if (m_modalDepth == 0)
        deliverTypeAhead();
}

void FakeDesktopServices::deliverTypeAhead()
{
    while (!m_typeAhead.isEmpty()) {
        // The focus is read again for every key, because a key may move the focus or open a box. A
        // box opened this way drains the shared queue itself, and the loop carries on with
        // whatever that box left.
        QWidget *target = QApplication::focusWidget();
        const QChar c = m_typeAhead.dequeue();
        if (!target)
            continue; // nothing takes keys: they are lost, as on a desktop
        const Qt::Key key = keyOf(c);
        if (key == Qt::Key_Return || key == Qt::Key_Escape || key == Qt::Key_Backspace)
            QTest::keyClick(target, key);
        else
            QTest::keyClicks(target, QString(c));
    }
}

QStringList FakeDesktopServices::answeredByTypeAhead() const
{
    QStringList texts;
    for (const Call &call : m_calls) {
        // A box counts only when the last key it received answers it. A box that ran out of keys
        // after only letters is not listed.
        if (!call.typedAhead.isEmpty() && answersBox(call.typedAhead.back()))
            texts.append(call.text);
    }
    return texts;
}

void FakeDesktopServices::showModal(qsizetype index)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Only a QApplication has windows; under a bare QCoreApplication nothing is shown and the keys
    // stay queued.
    const QPointer<QWidget> cameFrom = app ? QApplication::activeWindow() : nullptr;
    if (!cameFrom)
        return; // no window of the program is active: nothing loses or regains the focus
    // QPointer turns null if the window or its focus widget is deleted while the box is open,
    // which the checks at the end rely on.
    const QPointer<QWidget> focus = cameFrom->focusWidget();

    QWidget box(nullptr, Qt::Dialog);
    box.setObjectName(QStringLiteral("FakeModalBox"));
    box.setWindowTitle(m_calls.at(index).title);
    box.setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(&box);
    auto *ok = new QPushButton(QStringLiteral("OK"), &box);
    layout->addWidget(ok);
    ok->setFocus();
    // Raised before the box shows, so keys queued while it is up are kept for it and not delivered
    // to the window beneath.
    ++m_modalDepth;
    box.show();
    activate(&box);
    // Keys typed before the box opened reach it now; the first that answers
    // a box closes it.
    QString typed;
    while (!m_typeAhead.isEmpty()) {
        const QChar c = m_typeAhead.dequeue();
        typed.append(c);
        // Keys after the answering one stay queued for whatever has the focus once the box is
        // gone.
        if (answersBox(c))
            break;
    }
    m_calls[index].typedAhead = typed;
    box.hide();
    --m_modalDepth;
    // Activation goes back only to a window that is still shown. The focus widget is restored only
    // when the window still records it as its focus, but the application's focus ended up
    // elsewhere.
    if (cameFrom && cameFrom->isVisible()) {
        activate(cameFrom);
        if (focus && focus->isVisible() && QApplication::focusWidget() != focus &&
            focus->window() == cameFrom && cameFrom->focusWidget() == focus)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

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
    // The box is shown before any answer is chosen, so an unscripted question is still recorded
    // and displayed before the test fails.
    showModal(m_calls.size() - 1);

    // An OK-only message is not a question: it takes nothing from the script.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (m_messageAnswers.isEmpty()) {
        fail(QStringLiteral("Unexpected question: \"%1\"").arg(text));
        return MessageAnswer::Cancel;
    }
    const MessageAnswer answer = m_messageAnswers.dequeue();
    // For example, a Yes queued for an OkCancel message fails the test and answers Cancel.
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
    showModal(m_calls.size() - 1);

    if (m_inputAnswers.isEmpty()) {
        fail(QStringLiteral("Unexpected input box: \"%1\"").arg(prompt));
        return std::nullopt;
    }
    // A queued nullopt stands for a cancelled input box.
    return m_inputAnswers.dequeue();
}

std::optional<QString> FakeDesktopServices::saveFileName(const QString &title, const QString &suggestedPath,
                                                         const QString &filter)
{
    Call &call = record(Kind::SaveFile, suggestedPath);
    call.title = title;
    call.filter = filter;
    showModal(m_calls.size() - 1);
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

void FakeDesktopServices::notify(const QString &title, const QString &text)
{
    record(Kind::Notify, text).title = title;
}

void FakeDesktopServices::setBusyPointer(bool busy)
{
    record(Kind::Busy).busy = busy;
    // isBusy reports the state set by the latest call.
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
    // An empty m_reportResult is success, and only then is the saved-as path from setPrintSavedAs
    // reported.
    if (outcome.ok())
        outcome.savedAs = m_printSavedAs;
    return outcome;
}

} // namespace torvale
