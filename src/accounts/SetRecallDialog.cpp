/*
 * A dialog that picks a recall day and a half-hour time for one account and reports them through
 * DialogResults. The time is held in three bold labels: hour, minutes and AM/PM. Each label
 * changes only through its up-down buttons, via stepHour, stepMinutes and stepHalfOfDay, and
 * timeText joins them. Every show resets the account label and the day to the clock's today but
 * keeps the time labels as last set. Set writes the recall word, then the day text in slot 0 and
 * the time text in slot 1, and accepts. Cancel clears the results and rejects.
 */
#include "accounts/SetRecallDialog.h"

#include "accounts/DialogResults.h"
#include "accounts/RecallWindows.h"
#include "accounts/Recalls.h"
#include "core/platform/Clock.h"
#include "ui/ValueLabel.h"
#include "ui/WindowPlacement.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace torvale {

namespace {

// A bordered bold label holding one part of the time.
QLabel *timePart(QWidget *parent, const char *name, const QString &text, const QString &accessibleName)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    nameFollowsText(label, accessibleName);
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    // Wide enough for two W's plus 8 pixels, so "12" or "PM" fits without the layout shifting.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 8);
    return label;
}

// An up-down: two small arrow buttons, up above down.
QWidget *upDown(QWidget *parent, const char *name, const QString &what, const std::function<void(int)> &step)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Up is built first, so it sits above down. Each button passes its +1 or -1 to step.
    for (const int direction : {1, -1}) {
        auto *b = new QToolButton(box);
        b->setObjectName(QStringLiteral("%1_%2").arg(
            QString::fromLatin1(name), direction > 0 ? QStringLiteral("up") : QStringLiteral("down")));
        b->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setAccessibleName(direction > 0 ? SetRecallDialog::tr("%1 up").arg(what)
                                           : SetRecallDialog::tr("%1 down").arg(what));
        // Auto-repeat lets a held button keep stepping.
        b->setAutoRepeat(true);
        b->setFixedSize(20, 13);
        // The lambda copies step and direction, so it does not depend on this call's arguments.
        // With box as context, the connection ends when box is deleted.
        QObject::connect(b, &QToolButton::clicked, box, [step, direction] { step(direction); });
        column->addWidget(b);
    }
    return box;
}

} // namespace

SetRecallDialog::SetRecallDialog(DialogResults &results, const Clock &clock, const QString &account,
                                 QWidget *parent)
    : QDialog(parent), m_results(results), m_clock(clock), m_account(account)
{
    setObjectName(QStringLiteral("frmSetRecall"));
    setWindowTitle(tr("Recall"));
    RecallWindows::setFixedDialogFlags(this);

    auto *grid = new QGridLayout;
    auto *label6 = new QLabel(tr("Account:"), this);
    label6->setObjectName(QStringLiteral("Label6"));
    m_lblAccount = new QLabel(this);
    m_lblAccount->setObjectName(QStringLiteral("lblAccount"));
    nameFollowsText(m_lblAccount, tr("Account"));
    grid->addWidget(label6, 0, 0);
    grid->addWidget(m_lblAccount, 0, 1);

    auto *label3 = new QLabel(tr("&Day"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_day = new QDateEdit(this);
    m_day->setObjectName(QStringLiteral("DTPicker1"));
    m_day->setAccessibleName(tr("Day"));
    m_day->setCalendarPopup(true);
    // Month/day/year as everywhere in the program, whatever the locale.
    m_day->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    label3->setBuddy(m_day);
    grid->addWidget(label3, 1, 0);
    grid->addWidget(m_day, 1, 1);

    auto *label1 = new QLabel(tr("Time"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    // The time starts at 9:00 AM. Only the constructor sets these labels, so a reopened dialog
    // shows the last chosen time.
    m_hour = timePart(this, "Label2", QStringLiteral("9"), tr("Hour"));
    m_minutes = timePart(this, "Label4", QStringLiteral("00"), tr("Minutes"));
    m_halfOfDay = timePart(this, "Label5", QStringLiteral("AM"), tr("AM or PM"));
    auto *time = new QHBoxLayout;
    time->setSpacing(2);
    time->addWidget(m_hour);
    time->addWidget(upDown(this, "UpDown1", tr("Hour"), [this](int step) { stepHour(step); }));
    time->addSpacing(6);
    time->addWidget(m_minutes);
    // Minutes and AM/PM ignore the direction: each press toggles, so the up and down buttons act
    // alike.
    time->addWidget(upDown(this, "UpDown2", tr("Minutes"), [this](int) { stepMinutes(); }));
    time->addSpacing(6);
    time->addWidget(m_halfOfDay);
    time->addWidget(upDown(this, "UpDown3", tr("AM or PM"), [this](int) { stepHalfOfDay(); }));
    time->addStretch(1);
    grid->addWidget(label1, 2, 0);
    grid->addLayout(time, 2, 1);

    auto *cmdSetRecall = new QPushButton(tr("&Set"), this);
    cmdSetRecall->setObjectName(QStringLiteral("cmdSetRecall"));
    cmdSetRecall->setAccessibleName(tr("Set"));
    cmdSetRecall->setDefault(true);
    auto *cmdCancel = new QPushButton(tr("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAccessibleName(tr("Cancel"));
    connect(cmdSetRecall, &QPushButton::clicked, this, &SetRecallDialog::setRecall);
    // Only Cancel goes through cancel(), which clears the results. The close box and Escape reject
    // without clearing.
    connect(cmdCancel, &QPushButton::clicked, this, &SetRecallDialog::cancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSetRecall);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SetRecallDialog::showEvent(QShowEvent *event)
{
    // Each opening shows the account and starts on today.
    m_lblAccount->setText(m_account);
    m_day->setDate(m_clock.today());
    QDialog::showEvent(event);
    // Unlike SearchWindow, this recentres on every show event, spontaneous ones included.
    centreOnScreen(this);
}

QDate SetRecallDialog::day() const
{
    return m_day->date();
}

QString SetRecallDialog::timeText() const
{
    // Example: labels 9, 30 and PM give "9:30 PM". The hour has no leading zero, and the minutes
    // always have two digits.
    return m_hour->text() + QLatin1Char(':') + m_minutes->text() + QLatin1Char(' ') + m_halfOfDay->text();
}

void SetRecallDialog::stepHour(int step)
{
    // qBound clamps rather than wraps: stepping 12 up stays 12, and stepping 1 down stays 1.
    m_hour->setText(QString::number(qBound(1, m_hour->text().toInt() + step, 12)));
}

void SetRecallDialog::stepMinutes()
{
    // Any text other than "00" becomes "00", so the minutes only ever read 00 or 30.
    m_minutes->setText(m_minutes->text() == QLatin1String("00") ? QStringLiteral("30")
                                                                : QStringLiteral("00"));
}

void SetRecallDialog::stepHalfOfDay()
{
    m_halfOfDay->setText(m_halfOfDay->text() == QLatin1String("AM") ? QStringLiteral("PM")
                                                                    : QStringLiteral("AM"));
}

void SetRecallDialog::setRecall()
{
    m_results.setStatus(RecallText::recallWord());
    // The day goes through RecallText::dayText, not the edit's M/d/yyyy display format, so the
    // caller gets RecallText's day form.
    m_results.setValue(0, RecallText::dayText(day()));
    m_results.setValue(1, timeText());
    accept();
}

void SetRecallDialog::cancel()
{
    // Emptied slots tell the caller nothing was set, unlike the close box, which leaves them as
    // they were.
    m_results.clear();
    reject();
}

} // namespace torvale
