#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace torvale {

// Closes every modal window that is open, innermost first, so a failed step
// never leaves a test waiting in a nested event loop.
inline void closeModalWindows()
{
    for (int guard = 0; guard < 16; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        modal->close();
        QApplication::processEvents();
    }
}

// Plays the user in each modal window a command opens, in turn; hand its
// run() to a window as its DialogRunner. The window must be the expected one
// (opened() tells the test which ones opened); the step fills it and presses
// its buttons. A step that leaves its window open closes it by the close box,
// and so does a step whose check failed: the failure stands and the test goes
// on to its end instead of hanging.
class DialogScript
{
public:
    using Act = std::function<void(QDialog &)>;

    void then(const QString &window, Act act) { m_steps.append({window, std::move(act)}); }
    int run(QDialog &dialog)
    {
        m_opened << dialog.objectName();
        if (m_steps.isEmpty() || m_steps.first().window != dialog.objectName())
            return QDialog::Rejected;
        const Step step = m_steps.takeFirst();
        dialog.show();
        step.act(dialog);
        if (dialog.isVisible())
            dialog.close();
        return dialog.result();
    }
    const QStringList &opened() const { return m_opened; }
    bool finished() const { return m_steps.isEmpty(); }

private:
    struct Step
    {
        QString window;
        Act act;
    };
    QList<Step> m_steps;
    QStringList m_opened;
};

// Works the next modal window once it is open (for dialogs that a window
// runs itself, such as the desktop's preview). When a check inside `work`
// fails, every modal window is closed at once, so the failure is reported
// instead of the test waiting for ctest's timeout; when no modal window
// opens within `timeoutMs`, the test fails.
inline void whenModal(const std::function<void(QWidget *)> &work, int timeoutMs = 10000)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    auto *waited = new int(0);
    QObject::connect(poll, &QTimer::destroyed, [waited] { delete waited; });
    QObject::connect(poll, &QTimer::timeout, poll, [poll, work, waited, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            *waited += poll->interval();
            if (*waited >= timeoutMs) {
                poll->stop();
                poll->deleteLater();
                QTest::qFail("No modal window opened.", __FILE__, __LINE__);
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        work(modal);
        if (QTest::currentTestFailed())
            closeModalWindows();
    });
    poll->start();
}

} // namespace torvale
