/*
 * Schedules, lists and raises an account's call-back recalls from the Recall table. load() reopens
 * m_list on the shown account's recalls for today and puts their count in status panel 4;
 * showRecall and editRecalls run the set-up and browse windows and reload afterwards. dueCheck,
 * driven by a timer, finds a list row due this minute and runs the task window, whose Dismiss,
 * Snooze or Reschedule choice is written back through the same list. The session's DialogResults
 * are shared by all these windows and cleared before each one.
 */
#include "accounts/Recalls.h"

#include "accounts/AccountScreenActions.h"
#include "accounts/AccountSession.h"
#include "accounts/DialogResults.h"
#include "accounts/HandleTaskDialog.h"
#include "accounts/SetRecallDialog.h"
#include "accounts/ViewRecallWindow.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/values/DateEntry.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "core/db/RecordSet.h"

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>

namespace torvale {

namespace RecallText {

QString openStatus()
{
    return QStringLiteral("open");
}

QString doneStatus()
{
    return QStringLiteral("DONE");
}

QString recallWord()
{
    return QStringLiteral("recall");
}

QString dismissCaption()
{
    return QStringLiteral("&Dismiss");
}

QString snoozeCaption()
{
    return QStringLiteral("&Snooze");
}

QString rescheduleCaption()
{
    return QStringLiteral("&Reschedule");
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("M/d/yyyy"));
}

QDate parseDay(const QString &text)
{
    return DateEntry::parseDate(text).value_or(QDate());
}

std::optional<QTime> parseTime(const QString &text)
{
    // hour ":" minutes blank AM/PM, the hour 1 to 12.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const QStringList clock = parts.at(0).split(QLatin1Char(':'));
    const QString half = parts.at(1).toUpper();
    if (clock.size() != 2 || (half != QLatin1String("AM") && half != QLatin1String("PM")))
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = clock.at(0).toInt(&hourOk);
    const int minute = clock.at(1).toInt(&minuteOk);
    if (!hourOk || !minuteOk || hour < 1 || hour > 12 || minute < 0 || minute > 59)
        return std::nullopt;
    // hour % 12 turns 12 into 0 before the PM offset: "12:15 AM" gives 0:15, "12:15 PM" gives
    // 12:15 and "1:05 pm" gives 13:05.
    return QTime(hour % 12 + (half == QLatin1String("PM") ? 12 : 0), minute);
}

QString countText(int count)
{
    // Zero or a negative count gives "No recalls"; 1 gives "1 recall" and 3 gives "3 recalls".
    if (count <= 0)
        return QStringLiteral("No recalls");
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("recall")
                                                             : QStringLiteral("recalls"));
}

// Moves the recall to the start of the next hour and drops its minutes: 14:30 becomes 15:00 on the
// same day, with the message "Was:  14  now set to:  15" and the text "15:00"; 23:40 becomes 0:00
// on the next day.
Snoozed snooze(const QDate &day, const QTime &time)
{
    const int hour = time.hour();
    Snoozed s;
    s.day = day;
    int next = hour + 1;
    if (next == 24) {
        // There is no 24:00: the recall goes to midnight, the start of the next day.
        next = 0;
        s.day = day.addDays(1);
    }
    s.time = QTime(next, 0);
    // Each hour is written with one leading blank, as the message has always shown it.
    s.message = QStringLiteral("Was:  %1  now set to:  %2").arg(hour).arg(next);
    s.timeText = QStringLiteral("%1:00").arg(next);
    return s;
}

} // namespace RecallText

namespace {

// Today's recalls of one account, bound as account number then day; load and prefetch bind it in
// the same order.
const char recallListSql[] = "select RecallDate, Collector, Account, RecallTime, Status from Recall where "
                             "Account = ? and RecallDate = ?";
// A new recall counts as a duplicate only of one with all five values equal, so the status bound
// is always the open status.
const char duplicateSql[] =
    "select count(*) from Recall where RecallDate = ? and RecallTime = ? and Collector = ? "
    "and Account = ? and Status = ?";
const char insertSql[] =
    "insert into Recall (RecallDate, RecallTime, Collector, Account, Status) values (?, ?, ?, ?, ?)";

// The shown account as a whole number; none when no account is shown.
std::optional<qlonglong> accountNumber(const QString &shown)
{
    // The whole trimmed text must be a number: " 1234 " gives 1234, while an empty or lettered
    // account gives none.
    bool ok = false;
    const qlonglong number = shown.trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(number) : std::nullopt;
}

} // namespace

bool RecallStore::setUp(Connection &connection, const QDate &day, const QTime &time, const QString &collector,
                        qlonglong account)
{
    const QVariantList recall{day, time, collector, account, RecallText::openStatus()};
    // The duplicate check and the insert share one transaction on the Recall table; on a duplicate
    // the function returns before commit.
    Transaction transaction(connection, {QStringLiteral("Recall")});
    if (connection.scalar(QString::fromLatin1(duplicateSql), recall).toLongLong() > 0)
        return false;
    connection.exec(QString::fromLatin1(insertSql), recall);
    transaction.commit();
    return true;
}

Recalls::Recalls(AccountSession &session, AccountScreenActions &screen, QObject *parent)
    : QObject(parent), m_session(session), m_screen(screen), m_list(new RecordSet(this))
{
}

Recalls::~Recalls() = default;

void Recalls::close()
{
    m_list->close();
}

QWidget *Recalls::owner() const
{
    // The task window may rise over any other modal window of the program.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return m_screen.dialogParent();
}

// ---------------------------------------------------------------------------
// The list

void Recalls::prefetch(Connection &connection)
{
    if (const std::optional<qlonglong> account = accountNumber(m_session.shownAccount()))
        RecordSet::prefetch(connection, QString::fromLatin1(recallListSql),
                            {*account, m_session.context().clock().today()}, LockType::Optimistic,
                            QStringLiteral("Recall"));
}

void Recalls::load()
{
    // Closing first means that with no shown account or a failed open the list stays closed, and
    // findDueRow then finds nothing.
    m_list->close();
    const std::optional<qlonglong> account = accountNumber(m_session.shownAccount());
    if (!account)
        return;
    AppContext &context = m_session.context();
    try {
        m_list->open(context.sharedConnection(), QString::fromLatin1(recallListSql),
                     {*account, context.clock().today()}, LockType::Optimistic, QStringLiteral("Recall"));
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Loading the recall list"), e);
        m_list->close();
        return; // loading the list is optional work
    }
    // Reached only after a successful open; a failure leaves panel 4 as it was.
    m_screen.setPanelText(4, RecallText::countText(m_list->recordCount()));
}

// ---------------------------------------------------------------------------
// Scheduling

void Recalls::showRecall()
{
    const std::optional<qlonglong> account = accountNumber(m_session.shownAccount());
    if (!account)
        return;
    m_account = *account;
    DialogResults &results = m_session.dialogResults();
    results.clear(); // the close box leaves no outcome
    {
        // The dialog lives in its own block, so it is gone before the results are read and saved.
        SetRecallDialog dialog(results, m_session.context().clock(), QString::number(m_account), owner());
        m_run(dialog);
    }
    // Only the dialog's "recall" status saves; the list then reloads to take in the new recall.
    if (results.status() != RecallText::recallWord())
        return;
    saveRecallData();
    load();
}

void Recalls::saveRecallData()
{
    const DialogResults &results = m_session.dialogResults();
    DesktopServices &services = m_session.context().services();
    const QString dayText = results.value(0);
    const QString timeText = results.value(1);
    const QDate day = RecallText::parseDay(dayText);
    const std::optional<QTime> time = RecallText::parseTime(timeText);
    // An unreadable day or time is reported with the texts as entered, and nothing is stored.
    if (!day.isValid() || !time) {
        services.message(tr("The recall's day or time is not valid: %1 %2").arg(dayText, timeText));
        return;
    }
    const QString collector = m_session.recallCollector();
    try {
        const std::shared_ptr<Connection> connection = m_session.context().sharedConnection();
        // False means an identical open recall exists. A DbError from the store is shown by its
        // description instead.
        if (!RecallStore::setUp(*connection, day, *time, collector, m_account)) {
            services.message(tr("You have already the same recall set up!"), QString(),
                             MessageIcon::Information);
            return;
        }
    } catch (const DbError &e) {
        services.message(e.description());
        return;
    }
    emit m_session.recallsChanged();
    services.message(tr("Recall set for account %1 by Collector %2 on %3 at %4")
                         .arg(QString::number(m_account), collector.toUpper(), dayText, timeText));
}

void Recalls::editRecalls()
{
    const std::optional<qlonglong> account = accountNumber(m_session.shownAccount());
    if (!account)
        return;
    {
        ViewRecallWindow window(m_session.context(), owner());
        window.setAccount(QString::number(*account));
        m_run(window);
    }
    // Recalls deleted in the browser must not be raised from the old list.
    load();
    emit m_session.recallsChanged();
}

// ---------------------------------------------------------------------------
// The due check

void Recalls::dueCheck()
{
    // One task window at a time: ticks that come while it is open do nothing.
    if (m_taskOpen)
        return;
    m_taskOpen = true;
    // The guard clears the flag however raiseDueRecall leaves, an exception included, so one
    // failure never blocks later ticks.
    const auto reset = qScopeGuard([this] { m_taskOpen = false; });
    try {
        raiseDueRecall();
    } catch (const DbError &e) {
        // the recall timer ignores its failures and tries again on the next tick
        logIgnoredFailure(QStringLiteral("The recall timer's check"), e);
    } catch (const std::exception &e) {
        logIgnoredFailure(QStringLiteral("The recall timer's check"), e);
    } catch (...) {
        logIgnoredFailure(QStringLiteral("The recall timer's check"));
    }
}

int Recalls::findDueRow() const
{
    // -1 means nothing is due: the list is closed or empty, or no row matches the current minute.
    if (!m_list->isOpen() || m_list->recordCount() == 0)
        return -1;
    const QDateTime now = m_session.context().clock().now();
    const int dayField = m_list->fieldIndex(QStringLiteral("RecallDate"));
    const int timeField = m_list->fieldIndex(QStringLiteral("RecallTime"));
    const int statusField = m_list->fieldIndex(QStringLiteral("Status"));
    // Takes the first row in list order whose time has the current hour and minute, whose day is
    // today and whose status is not DONE. A recall at 9:15 matches on every check from 9:15:00 to
    // 9:15:59 but no longer at 9:16.
    for (int row = 0; row < m_list->recordCount(); ++row) {
        const QTime time = m_list->valueAt(row, timeField).toTime();
        if (!time.isValid() || time.hour() != now.time().hour() || time.minute() != now.time().minute())
            continue;
        if (m_list->valueAt(row, dayField).toDate() != now.date())
            continue;
        if (m_list->valueAt(row, statusField).toString() == RecallText::doneStatus())
            continue;
        return row;
    }
    return -1;
}

void Recalls::raiseDueRecall()
{
    const int row = findDueRow();
    if (row < 0)
        return;
    // findDueRow counts rows from 0 while the absolute position counts from 1, so row 0 is
    // position 1.
    m_list->setAbsolutePosition(row + 1);
    // The bookmark and account are taken before the window opens because the list may be reloaded
    // or closed while it is up. The bookmark is checked again before any write.
    const RecordSet::Bookmark recall = m_list->bookmark();
    const QString account = m_list->value(QStringLiteral("Account")).toString();

    DialogResults &results = m_session.dialogResults();
    results.clear();
    {
        HandleTaskDialog task(results, tr("Call Account ") + account, owner());
        m_run(task);
    }
    const QString choice = results.status();
    if (choice.isEmpty() || !m_list->isOpen() || !m_list->isValidBookmark(recall))
        return; // closed without a choice: raised again on the next tick of the minute
    m_list->setBookmark(recall);

    if (choice == RecallText::rescheduleCaption()) {
        // Rescheduling deletes the due recall and opens the set-up window for the shown account;
        // showRecall reloads the list itself.
        m_list->deleteRecord();
        emit m_session.recallsChanged();
        showRecall();
        return;
    }
    // Writes the current row. A refused write drops the pending change so the list keeps the
    // recall as stored, and the error goes on to dueCheck, which logs it.
    const auto write = [this] {
        try {
            m_list->update();
        } catch (const DbError &) {
            // The row stays as it was in the list and comes back on the next tick.
            try {
                m_list->cancelUpdate();
            } catch (const DbError &e) {
                logIgnoredFailure(QStringLiteral("Dropping the refused change of the recall"), e);
            }
            throw;
        }
    };
    if (choice == RecallText::dismissCaption()) {
        // A DONE recall is skipped by findDueRow from then on.
        m_list->setValue(QStringLiteral("Status"), RecallText::doneStatus());
        write();
    } else if (choice == RecallText::snoozeCaption()) {
        const RecallText::Snoozed snoozed =
            RecallText::snooze(m_list->value(QStringLiteral("RecallDate")).toDate(),
                               m_list->value(QStringLiteral("RecallTime")).toTime());
        DesktopServices &services = m_session.context().services();
        // Both messages run before the change, so the list is checked again in case it was closed
        // or reloaded meanwhile.
        services.message(snoozed.message);
        services.message(snoozed.timeText);
        if (!m_list->isOpen() || !m_list->isValidBookmark(recall))
            return;
        m_list->setBookmark(recall);
        m_list->setValue(QStringLiteral("RecallTime"), snoozed.time);
        // The day changes only when the snooze crossed midnight, which happens only from an hour
        // of 23.
        if (snoozed.day != m_list->value(QStringLiteral("RecallDate")).toDate())
            m_list->setValue(QStringLiteral("RecallDate"), snoozed.day);
        write();
    }
    // A failed write throws before this line, so listeners hear only of a change that was written.
    emit m_session.recallsChanged();
}

} // namespace torvale
