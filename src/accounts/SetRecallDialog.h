#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QDateEdit;
class QLabel;
class QPushButton;

namespace torvale {

class Clock;
class DialogResults;

// frmSetRecall: picks the day and the half-hour time of a recall for the
// shown account. Set hands back "recall", the day text and the time text
// ("9:30 PM") through the dialog result slots; Cancel empties them; the
// close box leaves them as the caller set them.
class SetRecallDialog : public QDialog
{
    Q_OBJECT

public:
    SetRecallDialog(DialogResults &results, const Clock &clock, const QString &account,
                    QWidget *parent = nullptr);

    QDate day() const;
    // The hour label, ":", the minute label, a blank and the AM/PM label.
    QString timeText() const;

    // The up-downs, one step up (+1) or down (-1): the hour from 1 to 12;
    // the minutes and AM/PM toggle on every change.
    void stepHour(int step);
    void stepMinutes();
    void stepHalfOfDay();

    // "&Set" and "&Cancel".
    void setRecall();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DialogResults &m_results;
    const Clock &m_clock;
    QString m_account;
    QLabel *m_lblAccount = nullptr;
    QDateEdit *m_day = nullptr;
    QLabel *m_hour = nullptr;
    QLabel *m_minutes = nullptr;
    QLabel *m_halfOfDay = nullptr;
};

} // namespace torvale
