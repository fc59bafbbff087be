#pragma once

#include "ui/DialogRunner.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace torvale {

class AccountScreenActions;
class AccountSession;
class Connection;
class RecordSet;

// The texts and rules of a recall, apart from any window.
namespace RecallText {

// The status of a scheduled recall and of a dismissed one.
QString openStatus();
QString doneStatus();
// The status words the recall dialog and the task window leave in
// lblConnectStatus.
QString recallWord();
QString dismissCaption();
QString snoozeCaption();
QString rescheduleCaption();

// The chosen day as the recall dialog hands it back: month/day/year, for
// example 12/5/2026.
QString dayText(const QDate &day);
QDate parseDay(const QString &text);
// A time text of the recall dialog ("9:30 PM", "12:00 AM") as a time of
// day; none when the text is not of that shape.
std::optional<QTime> parseTime(const QString &text);
// The recall panel of the status bar: "No recalls", "1 recall", "3 recalls".
QString countText(int count);

// Snoozing moves a recall to the next full hour; one in the 23 o'clock hour
// goes to 0:00 of the next day.
struct Snoozed
{
    QDate day;
    QTime time;
    QString message;  // "Was:  9  now set to:  10"
    QString timeText; // "10:00"
};
Snoozed snooze(const QDate &day, const QTime &time);

} // namespace RecallText

class Connection;

// The recalls as stored.
namespace RecallStore {

// Sets up an open recall of `account` for `collector` at `day` and `time`,
// unless the same open recall is already set up; false when it is. The check
// and the insert are one step: of several workstations setting the same
// recall at once, one stores it and the others are told it exists.
bool setUp(Connection &connection, const QDate &day, const QTime &time, const QString &collector,
           qlonglong account);

} // namespace RecallStore

// The recalls of the account screen: the list of today's recalls of the
// shown account (adoRecallRS), scheduling a recall (ShowRecall and
// SaveRecallData), the due check of every timer tick with its task window,
// and the recall browser. The account screen owns one and calls it; it
// reads the shown account, the user name and the dialog result slots from
// the session and writes the screen's recall panel (panel 4).
class Recalls : public QObject
{
    Q_OBJECT

public:
    Recalls(AccountSession &session, AccountScreenActions &screen, QObject *parent = nullptr);
    ~Recalls() override;

    // LoadRecallData: rebuilds the list for the shown account on the shared
    // connection and shows its count in panel 4. With no account shown the
    // list stays empty and the panel as it was; failures are ignored.
    void load();
    // Asks the shared connection for load's rows ahead of time.
    void prefetch(Connection &connection);
    // The due check of one timer tick, against the list in memory: raises
    // the task window for the first recall of the clock's minute that is not
    // done, and acts on the choice. Does nothing while a task window is
    // open; every failure is ignored.
    void dueCheck();
    // ShowRecall: the recall dialog for the shown account; Set saves the
    // recall and reloads the list. Nothing happens with no account shown.
    void showRecall();
    // SaveRecallData: saves the recall described by the dialog results for
    // the account of the last recall dialog, unless the same one is already
    // set up.
    void saveRecallData();
    // "Edit Recalls": the recall browser for the shown account; the list is
    // reloaded when it closes. Nothing happens with no account shown.
    void editRecalls();
    // Closes the list (when the account screen goes).
    void close();

    // adoRecallRS.
    RecordSet &list() const { return *m_list; }
    bool isTaskOpen() const { return m_taskOpen; }

    // How the modal windows are opened; tests replace it to work the window
    // the way a person would, without a nested event loop.
    void setDialogRunner(DialogRunner runner) { m_run = std::move(runner); }

private:
    void raiseDueRecall();
    int findDueRow() const;
    QWidget *owner() const;

    AccountSession &m_session;
    AccountScreenActions &m_screen;
    RecordSet *m_list = nullptr;
    qlonglong m_account = 0; // the account a recall is saved for
    bool m_taskOpen = false;
    DialogRunner m_run;
};

} // namespace torvale
