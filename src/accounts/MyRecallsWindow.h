#pragma once

#include "accounts/CollectorDay.h"
#include "ui/DialogRunner.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace torvale {

// frmMyRecalls: the signed-in collector's open recalls across accounts, due
// today or overdue (or of another chosen day): due time, account, company,
// the debtor's local time now, the task and how late it is. Enter or a
// double-click moves the account screen to the account and leaves the
// window open; Dismiss, Snooze and Reschedule work on the chosen recall. The
// list follows the collector's day: every minute and after every change of a
// recall in the program.
class MyRecallsWindow : public QWidget
{
    Q_OBJECT

public:
    enum Column {
        DueColumn,
        AccountColumn,
        CompanyColumn,
        LocalTimeColumn,
        TaskColumn,
        LateColumn,
        ColumnCount
    };

    MyRecallsWindow(CollectorDay &day, QWidget *parent = nullptr);

    // How the recall dialog of Reschedule is run.
    void setDialogRunner(DialogRunner runner) { m_run = std::move(runner); }

    // The day shown (today unless another was chosen).
    QDate day() const;
    void setDay(const QDate &day);
    // The recalls as listed, in the order shown.
    QList<DayRecall> shownRecalls() const;
    // Chooses the listed recall of `row` (from 0, in the order shown).
    void choose(int row);
    // The chosen recall; none when the list is empty.
    std::optional<DayRecall> chosen() const;

    // The buttons.
    bool goToAccount();
    void dismiss();
    void snooze();
    void reschedule();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void fill(const QList<DayRecall> &recalls);

    CollectorDay &m_day;
    DialogRunner m_run;
    QDateEdit *m_dtpDay = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_lblCount = nullptr;
    QList<DayRecall> m_recalls;
};

// frmRecallNotice: the recalls of the signed-in collector that fell due on
// accounts other than the shown one, and once at start-up the count of
// those overdue from earlier days. It never takes the keyboard: it shows
// without activating and the window manager never gives it the focus, so
// typing goes on where it was; it sits in the bottom right-hand corner of
// the account screen, clear of its menus and buttons. Go to Account moves the
// screen to the chosen recall's account; My Recalls opens the list.
class RecallNoticeWindow : public QWidget
{
    Q_OBJECT

public:
    explicit RecallNoticeWindow(QWidget *parent = nullptr);

    // Adds raised recalls to the notice (once each) and shows it.
    void addRecalls(const QList<DayRecall> &recalls);
    // Shows the count of recalls overdue from earlier days.
    void showOverdue(int count);
    // The lines listed, one a recall.
    QStringList lines() const;
    QString overdueText() const;
    // The recall of the chosen line (the first when none is chosen).
    std::optional<DayRecall> chosen() const;
    // Drops a recall from the notice; hides it when nothing is left.
    void drop(qlonglong id);

signals:
    void goToAccountRequested(const DayRecall &recall);
    void myRecallsRequested();

private:
    void showWithoutFocus();
    void placeInCorner();

    QLabel *m_lblHeading = nullptr;
    QLabel *m_lblOverdue = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_cmdGo = nullptr;
    QList<DayRecall> m_recalls;
};

} // namespace torvale
