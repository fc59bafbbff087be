/*
 * Builds the window that shows a due recall's task and offers Dismiss, Snooze and Reschedule. Each
 * button passes its own caption to choose(), which writes that caption as the status and accepts.
 * The caller therefore tells the buttons apart by the captions RecallText gives.
 */
#include "accounts/HandleTaskDialog.h"

#include "accounts/DialogResults.h"
#include "accounts/RecallWindows.h"
#include "accounts/Recalls.h"
#include "ui/ValueLabel.h"
#include "ui/WindowPlacement.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvale {

HandleTaskDialog::HandleTaskDialog(DialogResults &results, const QString &task, QWidget *parent)
    : QDialog(parent), m_results(results)
{
    setObjectName(QStringLiteral("frmHandleTask"));
    setWindowTitle(tr("Task"));
    RecallWindows::setFixedDialogFlags(this);

    m_lblTask = new QLabel(task, this);
    m_lblTask->setObjectName(QStringLiteral("lblTask"));
    nameFollowsText(m_lblTask); // "Call Account 1000002"
    m_lblTask->setWordWrap(true);
    m_lblTask->setAlignment(Qt::AlignCenter);
    QFont f = m_lblTask->font();
    f.setBold(true);
    // The task is shown bold, a quarter larger than the dialog's font.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    m_lblTask->setFont(f);
    // Wide enough for "Call Account " and a long account number on one line.
    m_lblTask->setMinimumWidth(
        m_lblTask->fontMetrics().horizontalAdvance(QStringLiteral("Call Account 00000000")) + 12);
    // Two lines of height, so a task that wraps still fits.
    m_lblTask->setMinimumHeight(m_lblTask->fontMetrics().height() * 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblTask);
    const struct
    {
        const char *name;
        QString caption;
    } buttons[] = {{"cmdDismiss", RecallText::dismissCaption()},
                   {"cmdSnooze", RecallText::snoozeCaption()},
                   {"cmdReschedule", RecallText::rescheduleCaption()}};
    for (const auto &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAccessibleName(QString(b.caption).remove(QLatin1Char('&')));
        button->setMinimumWidth(160);
        // Copied so that each lambda keeps its own caption after the local array is gone.
        const QString caption = b.caption;
        connect(button, &QPushButton::clicked, this, [this, caption] { choose(caption); });
        layout->addWidget(button);
    }
    // The window takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString HandleTaskDialog::task() const
{
    // The label's text, which is the task passed in at construction.
    return m_lblTask->text();
}

void HandleTaskDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres on every show, whether the program or the window system made it.
    centreOnScreen(this);
}

void HandleTaskDialog::choose(const QString &caption)
{
    m_results.setStatus(caption);
    accept();
}

} // namespace torvale
