/*
 * Reads and changes a collector's open Recall rows and keeps the signed-in collector's day in
 * memory. Each CollectorRecalls function runs its statements on a Connection. The changing ones
 * report false when the recall was no longer open, so a change made elsewhere shows up.
 * CollectorDay rereads today's list, with the open recalls of earlier days, on tick() once per
 * clock minute and on the session's recallsChanged. The first reading counts the earlier days as
 * overdue and marks them raised. Each later refresh raises newly due recalls on other accounts
 * once. dismiss, snooze and reschedule end in handled(), which emits recallsChanged so the list is
 * read again.
 */
#include "accounts/CollectorDay.h"

#include "accounts/AccountScreenActions.h"
#include "accounts/AccountSession.h"
#include "accounts/Recalls.h"
#include "accounts/SearchList.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"

namespace torvale {

namespace {

// The first day the overdue recalls are looked for from: before any recall.
const QDate firstDay(1900, 1, 1);

// The account's company and state are looked up by its key for each listed
// recall: a join would let PostgreSQL's planner, which cannot tell how few of
// a collector's open recalls are due, scan every account instead.
const char dayListText[] =
    "select r.RecId, r.RecallDate, r.RecallTime, r.Account, "
    "(select a.Company from Account a where a.Account = r.Account), "
    "(select a.STATE from Account a where a.Account = r.Account), r.Task "
    "from Recall r "
    "where r.Collector = ? and r.Status = ? and r.RecallDate >= ? and r.RecallDate <= ? "
    "order by r.RecallDate, r.RecallTime, r.Account";

// A NULL column becomes an empty QString; other values go through QVariant::toString.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// ---------------------------------------------------------------------------
// The store

QString CollectorRecalls::dayListSql()
{
    return QString::fromLatin1(dayListText);
}

QVariantList CollectorRecalls::dayListValues(const QString &collector, const QDate &day, const QDate &today)
{
    // The values follow the statement's placeholders: collector, open status, lower day, upper
    // day. For today the lower bound drops to firstDay so every earlier open recall is included;
    // for any other day D both bounds are D.
    return {collector, RecallText::openStatus(), day == today ? firstDay : day, day};
}

QList<DayRecall> CollectorRecalls::dayList(Connection &connection, const QString &collector, const QDate &day,
                                           const QDate &today)
{
    // The rows arrive already sorted by the statement, and the list keeps that order.
    const QueryResult result = connection.query(dayListSql(), dayListValues(collector, day, today));
    QList<DayRecall> recalls;
    recalls.reserve(qsizetype(result.rows.size()));
    for (const QVariantList &row : result.rows) {
        DayRecall r;
        // Columns are read by position in the select list's order: id, date, time, account,
        // company, state, task.
        r.id = row.at(0).toLongLong();
        r.day = row.at(1).toDate();
        r.time = row.at(2).toTime();
        r.account = row.at(3).toLongLong();
        r.company = text(row.at(4));
        r.state = text(row.at(5));
        r.task = text(row.at(6));
        recalls << r;
    }
    return recalls;
}

QSet<qlonglong> CollectorRecalls::stillOpen(Connection &connection, const QList<qlonglong> &ids)
{
    QSet<qlonglong> open;
    // An empty id list returns at once, since it would otherwise produce an empty "in ()" list.
    if (ids.isEmpty())
        return open;
    // The status comes first, then one placeholder and one value per id: three ids give "in
    // (?,?,?)" with four bound values.
    QVariantList values{RecallText::openStatus()};
    QStringList marks;
    for (const qlonglong id : ids) {
        values << id;
        marks << QStringLiteral("?");
    }
    const QueryResult result =
        connection.query(QStringLiteral("select RecId from Recall where Status = ? and RecId in (%1)")
                             .arg(marks.join(QLatin1Char(','))),
                         values);
    for (const QVariantList &row : result.rows)
        open.insert(row.at(0).toLongLong());
    return open;
}

bool CollectorRecalls::dismiss(Connection &connection, qlonglong id)
{
    // The Status guard makes the update touch no row when the recall was closed elsewhere, so zero
    // affected rows gives false.
    return connection.exec(QStringLiteral("update Recall set Status = ? where RecId = ? and Status = ?"),
                           {RecallText::doneStatus(), id, RecallText::openStatus()}) > 0;
}

bool CollectorRecalls::moveTo(Connection &connection, qlonglong id, const QDate &day, const QTime &time)
{
    // The same open-status guard as dismiss applies, so a recall handled elsewhere is not moved.
    return connection.exec(
               QStringLiteral(
                   "update Recall set RecallDate = ?, RecallTime = ? where RecId = ? and Status = ?"),
               {day, time, id, RecallText::openStatus()}) > 0;
}

bool CollectorRecalls::replace(Connection &connection, const DayRecall &recall, const QString &collector,
                               const QDate &day, const QTime &time)
{
    // The delete, the duplicate check and the insert share one transaction over Recall. An early
    // return of false leaves it without commit().
    Transaction transaction(connection, {QStringLiteral("Recall")});
    // Only an open row is deleted. Zero rows means it was handled elsewhere, and nothing is
    // inserted.
    if (connection.exec(QStringLiteral("delete from Recall where RecId = ? and Status = ?"),
                        {recall.id, RecallText::openStatus()}) == 0)
        return false;
    // These five values serve both as the duplicate check's parameters and as the first five
    // insert values. The task follows as NULL when it is empty.
    const QVariantList key{day, time, collector, recall.account, RecallText::openStatus()};
    // If an identical open recall already exists for that account, collector and time, none is
    // inserted. The result is still true because the old recall was removed.
    if (connection
            .scalar(QStringLiteral("select count(*) from Recall where RecallDate = ? and RecallTime = ? and "
                                   "Collector = ? and Account = ? and Status = ?"),
                    key)
            .toLongLong() == 0)
        connection.exec(
            QStringLiteral("insert into Recall (RecallDate, RecallTime, Collector, Account, Status, "
                           "Task) values (?, ?, ?, ?, ?, ?)"),
            key + QVariantList{recall.task.isEmpty() ? QVariant() : QVariant(recall.task)});
    transaction.commit();
    return true;
}

// ---------------------------------------------------------------------------
// Texts and the move to an account

QString lateText(const QDateTime &due, const QDateTime &now)
{
    // An invalid due time, or one not yet passed, is not late.
    if (!due.isValid() || due >= now)
        return QString();
    // Calendar days are counted, not 24-hour spans: due at 23:50 one day with now at 00:10 the
    // next gives "1 day".
    const qint64 days = due.date().daysTo(now.date());
    if (days >= 1)
        return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
    // Under one calendar day, whole minutes are counted: 130 minutes gives "2 h 10 min", and 59
    // seconds gives "0 min".
    const qint64 minutes = due.secsTo(now) / 60;
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

bool goToAccount(AccountSession &session, AccountScreenActions &screen, qlonglong account)
{
    DesktopServices &services = session.context().services();
    RecordSet &list = session.accounts();
    int row = -1;
    try {
        // Only a list that is open and has rows is searched; otherwise row stays -1 and the
        // not-found message follows.
        if (list.isOpen() && list.recordCount() > 0)
            row = SearchList::findRow(list, QStringLiteral("Account"), QString::number(account),
                                      SearchList::Compare::Number);
        // absolutePosition is one-based, so row 4 is position 5; the list moves only when that
        // differs from where it already stands.
        if (row >= 0 && row + 1 != list.absolutePosition())
            list.setAbsolutePosition(row + 1); // leaving the shown account writes what was typed into it
    } catch (const DbError &e) {
        services.message(e.description());
        return false;
    }
    if (row < 0) {
        const QString filter = session.listFilter();
        // With a filter set, the message names it and points to ALL, since the filter may be what
        // hides the account.
        services.message(
            filter.isEmpty()
                ? QObject::tr("Account %1 is not in the account list.").arg(account)
                : QObject::tr("Account %1 is not in the account list: it shows only %2. Choose ALL under "
                              "Filter to show every account.")
                      .arg(QString::number(account), filter));
        return false;
    }
    // The account now shown brings its notes, recalls and risk summary.
    screen.LoadAllData();
    return true;
}

// ---------------------------------------------------------------------------
// The day

CollectorDay::CollectorDay(AccountSession &session, AccountScreenActions &screen, QObject *parent)
    : QObject(parent), m_session(session), m_screen(screen)
{
    setObjectName(QStringLiteral("collectorDay"));
    // Any recall change in the program reads the day again at once, without waiting for the next
    // minute.
    connect(&session, &AccountSession::recallsChanged, this, &CollectorDay::refresh);
    connect(&session, &AccountSession::userNameChanged, this, [this] {
        // Another collector's day starts afresh at the next tick.
        m_recalls.clear();
        m_raised.clear();
        m_read = false;
        m_overdueAtStart = 0;
        // An invalid last minute lets the very next tick refresh, even within the same minute.
        // With m_read false, the overdue count is taken again for the new collector.
        m_lastMinute = QDateTime();
        emit changed();
    });
}

int CollectorDay::dueCount() const
{
    const QDateTime now = m_session.context().clock().now();
    int n = 0;
    // Counts recalls due at or before now; the overdue days are in the list, so they always count.
    for (const DayRecall &r : m_recalls)
        n += r.due() <= now ? 1 : 0;
    return n;
}

QList<DayRecall> CollectorDay::listFor(const QDate &day)
{
    const QDate today = m_session.context().clock().today();
    // Today's list is answered from memory. Other days are read from the database on each call,
    // and a DbError there goes to the caller.
    if (day == today)
        return m_recalls;
    return CollectorRecalls::dayList(*m_session.context().sharedConnection(), m_session.recallCollector(),
                                     day, today);
}

void CollectorDay::tick()
{
    // No recall collector means nothing is read and the minute is not recorded.
    if (m_session.recallCollector().isEmpty())
        return;
    const QDateTime now = m_session.context().clock().now();
    // Seconds are dropped: 10:05:00 and 10:05:59 give the same minute, so only the first tick in
    // each minute reads.
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    if (minute == m_lastMinute)
        return;
    m_lastMinute = minute;
    refresh();
}

void CollectorDay::refresh()
{
    const QString collector = m_session.recallCollector();
    if (collector.isEmpty())
        return;
    AppContext &context = m_session.context();
    const QDate today = context.clock().today();
    try {
        m_recalls = CollectorRecalls::dayList(*context.sharedConnection(), collector, today, today);
    } catch (const DbError &e) {
        // the list stays as last read and is read again at the next minute
        logIgnoredFailure(QStringLiteral("Reading the collector's recalls"), e);
        return;
    }
    // Only the first successful reading counts the overdue recalls; a failed reading returns
    // before this and leaves m_read false.
    if (!m_read) {
        m_read = true;
        // The recalls of earlier days are counted once, not raised one by one.
        for (const DayRecall &r : std::as_const(m_recalls)) {
            if (r.day < today) {
                // Marking them raised keeps raiseDue from raising each earlier-day recall on its
                // own.
                m_raised.insert(r.id);
                ++m_overdueAtStart;
            }
        }
        if (m_overdueAtStart > 0)
            emit overdueFound(m_overdueAtStart);
    }
    emit changed();
    // raiseDue runs after changed, so listeners see the new list before any notice.
    raiseDue();
}

void CollectorDay::raiseDue()
{
    const QDateTime now = m_session.context().clock().now();
    const std::optional<qlonglong> shown = m_session.shownAccountNumber();
    QList<qlonglong> ids;
    for (const DayRecall &r : std::as_const(m_recalls)) {
        // The shown account's recalls are raised by its task window.
        if (r.due() <= now && !m_raised.contains(r.id) && (!shown || *shown != r.account))
            ids << r.id;
    }
    if (ids.isEmpty())
        return;
    QSet<qlonglong> open;
    try {
        // Another workstation of the same collector may have handled them since the list was read.
        open = CollectorRecalls::stillOpen(*m_session.context().sharedConnection(), ids);
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Checking the due recalls"), e);
        return; // raised at the next minute
    }
    QList<DayRecall> fresh;
    bool gone = false;
    // Walks by index because removeAt shifts later items; i advances only when the item stays.
    for (qsizetype i = 0; i < m_recalls.size();) {
        const DayRecall &r = m_recalls.at(i);
        if (!ids.contains(r.id)) {
            ++i;
            continue;
        }
        // A checked recall is marked raised whether it is still open or gone, so it is never
        // checked again.
        m_raised.insert(r.id);
        if (open.contains(r.id)) {
            fresh << r;
            ++i;
        } else {
            // Closed elsewhere: it leaves the list and changed is emitted below so the count shown
            // drops.
            m_recalls.removeAt(i);
            gone = true;
        }
    }
    if (gone)
        emit changed();
    if (!fresh.isEmpty())
        emit raised(fresh);
}

bool CollectorDay::handled(bool done)
{
    // A false result from the store means no open row matched, so the recall was handled
    // elsewhere.
    if (!done)
        m_session.context().services().message(
            tr("This recall has been handled on another workstation meanwhile."), QString(),
            MessageIcon::Information);
    // Emitted on both results, so every listener rereads, including this day's own refresh.
    emit m_session.recallsChanged();
    return done;
}

bool CollectorDay::dismiss(const DayRecall &recall)
{
    try {
        return handled(CollectorRecalls::dismiss(*m_session.context().sharedConnection(), recall.id));
    } catch (const DbError &e) {
        m_session.context().services().message(e.description());
        return false;
    }
}

bool CollectorDay::snooze(const DayRecall &recall)
{
    // An overdue recall goes to the next full hour from now, not from when it was due.
    const QDateTime now = m_session.context().clock().now();
    const QDateTime from = recall.due() < now ? now : recall.due();
    // The snooze is computed from now or from the due time, whichever is later.
    const RecallText::Snoozed snoozed = RecallText::snooze(from.date(), from.time());
    try {
        if (!handled(CollectorRecalls::moveTo(*m_session.context().sharedConnection(), recall.id, snoozed.day,
                                              snoozed.time)))
            return false;
    } catch (const DbError &e) {
        m_session.context().services().message(e.description());
        return false;
    }
    DesktopServices &services = m_session.context().services();
    // Two messages follow a successful move: the snooze message, then its time text.
    services.message(snoozed.message);
    services.message(snoozed.timeText);
    return true;
}

bool CollectorDay::reschedule(const DayRecall &recall, const QDate &day, const QTime &time)
{
    try {
        // The replacement is set up for the session's current recall collector.
        return handled(CollectorRecalls::replace(*m_session.context().sharedConnection(), recall,
                                                 m_session.recallCollector(), day, time));
    } catch (const DbError &e) {
        m_session.context().services().message(e.description());
        return false;
    }
}

} // namespace torvale
