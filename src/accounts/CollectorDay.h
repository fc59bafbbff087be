#pragma once

#include "accounts/TimeZones.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTime>

#include <optional>

namespace torvale {

class AccountScreenActions;
class AccountSession;
class Connection;

// One open recall of a collector with what its lists show of the account.
struct DayRecall
{
    qlonglong id = 0; // Recall.RecId
    QDate day;
    QTime time;
    qlonglong account = 0;
    QString company;
    QString state;
    QString task;

    QDateTime due() const { return QDateTime(day, time); }
};

// The collector's recalls across accounts, as stored.
namespace CollectorRecalls {

// The open recalls of `collector` due on `day`, and on every day before it
// when `day` is `today` (the overdue ones), ordered by day, time and
// account. One statement, a search of the index on collector, status and
// day.
QList<DayRecall> dayList(Connection &connection, const QString &collector, const QDate &day,
                         const QDate &today);
// The statement dayList runs and its values, for the benchmark and EXPLAIN.
QString dayListSql();
QVariantList dayListValues(const QString &collector, const QDate &day, const QDate &today);
// Of `ids`, those still open in the database (one statement).
QSet<qlonglong> stillOpen(Connection &connection, const QList<qlonglong> &ids);
// Marks an open recall done; false when it is no longer open (handled or
// deleted elsewhere meanwhile).
bool dismiss(Connection &connection, qlonglong id);
// Moves an open recall to another day and time; false as dismiss.
bool moveTo(Connection &connection, qlonglong id, const QDate &day, const QTime &time);
// Deletes an open recall and sets up its replacement for the same account,
// collector and task at `day` and `time` in one step (none when the same
// open recall is already set up); false when the recall is no longer open
// (nothing changes then).
bool replace(Connection &connection, const DayRecall &recall, const QString &collector, const QDate &day,
             const QTime &time);

} // namespace CollectorRecalls

// How late a recall is at `now`: empty when not yet due, "5 min", "2 h 10 min",
// "3 days".
QString lateText(const QDateTime &due, const QDateTime &now);

// Moves the account screen to `account` in its account list, as a search
// does, with its lists; says so, and stays, when the list does not hold it.
bool goToAccount(AccountSession &session, AccountScreenActions &screen, qlonglong account);

// The signed-in collector's day: today's open recalls across accounts and the
// overdue ones, read again every minute (one statement) and whenever a
// recall is set, handled or deleted in the program; the recalls that fall due
// on accounts other than the one shown are raised once each, after a check
// that they are still open (another workstation may have handled them).
class CollectorDay : public QObject
{
    Q_OBJECT

public:
    CollectorDay(AccountSession &session, AccountScreenActions &screen, QObject *parent = nullptr);

    AccountSession &session() const { return m_session; }
    AccountScreenActions &screen() const { return m_screen; }

    // Today's list and the overdue recalls, as last read.
    const QList<DayRecall> &recalls() const { return m_recalls; }
    // The recalls due by now (overdue ones included).
    int dueCount() const;
    // The open recalls of days before today, counted at the first reading.
    int overdueAtStart() const { return m_overdueAtStart; }
    // Another day's open recalls (today's: the list with the overdue ones).
    QList<DayRecall> listFor(const QDate &day);

    // Reads the list again (failures are logged and keep the old list),
    // then raises what fell due.
    void refresh();
    // One timer tick: refreshes when the clock's minute has changed.
    void tick();

    // The office hours the local times are judged by.
    const DebtorTime::OfficeHours &officeHours() const { return m_hours; }
    void setOfficeHours(const DebtorTime::OfficeHours &hours) { m_hours = hours; }

    // Handling a recall from a list or a notice; each tells the program that
    // recalls changed. False (and a message) when another workstation had
    // handled it already.
    bool dismiss(const DayRecall &recall);
    bool snooze(const DayRecall &recall);
    bool reschedule(const DayRecall &recall, const QDate &day, const QTime &time);

signals:
    // The list was read again.
    void changed();
    // Recalls of other accounts fell due; each is raised once.
    void raised(const QList<DayRecall> &recalls);
    // The first reading found open recalls of earlier days.
    void overdueFound(int count);

private:
    void raiseDue();
    bool handled(bool done);

    AccountSession &m_session;
    AccountScreenActions &m_screen;
    DebtorTime::OfficeHours m_hours;
    QList<DayRecall> m_recalls;
    QSet<qlonglong> m_raised;
    QDateTime m_lastMinute;
    bool m_read = false;
    int m_overdueAtStart = 0;
};

} // namespace torvale
