#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace torvale {

class DialogResults;

// frmHandleTask: the task of a recall that has fallen due ("Call Account
// 10") with Dismiss, Snooze and Reschedule. The pressed button's caption
// goes into lblConnectStatus; the close box and Escape leave it as it was.
class HandleTaskDialog : public QDialog
{
    Q_OBJECT

public:
    HandleTaskDialog(DialogResults &results, const QString &task, QWidget *parent = nullptr);

    QString task() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose(const QString &caption);

    DialogResults &m_results;
    QLabel *m_lblTask = nullptr;
};

} // namespace torvale
