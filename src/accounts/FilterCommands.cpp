/*
 * Runs the account screen's filter, change-collector and assign-accounts commands, and replaces
 * the screen's account list when one of them asks for it. Each command clears the shared
 * DialogResults, runs its dialogs through m_run and acts on the status and first value they leave.
 * To replace the list, the current row is written, the table is closed, the new AccountListQuery
 * is opened through m_open and the list is shown. A filter that comes back empty or fails falls
 * back to all accounts; a failed reorder restores the previous list. m_current holds the last
 * query shown.
 */
#include "accounts/FilterCommands.h"

#include "accounts/AccountScreenActions.h"
#include "accounts/AccountSession.h"
#include "accounts/AssignCollectorWindow.h"
#include "accounts/ChangeCollectorDialog.h"
#include "accounts/ChooseCollectorDialog.h"
#include "accounts/DialogResults.h"
#include "accounts/FiltersDialog.h"
#include "accounts/SearchList.h"
#include "accounts/TimeZones.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"

#include <QLabel>

namespace torvale {

namespace {

// A failed open is logged and yields null, so the collector chooser still opens, without a
// connection, and the command goes on.
std::shared_ptr<Connection> sharedOrNone(AppContext &context)
{
    try {
        return context.sharedConnection();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Opening the shared connection"), e);
        return nullptr;
    }
}

} // namespace

FilterCommands::FilterCommands(AccountSession &session, AccountScreenActions &screen, QObject *parent)
    : QObject(parent), m_session(session), m_screen(screen)
{
    setObjectName(QStringLiteral("filterCommands"));
    // sharedConnection() can throw DbError; it is raised inside m_open, where the callers catch it
    // together with the open's own errors.
    m_open = [this](RecordSet &list, const AccountListQuery &query) {
        query.open(list, m_session.context().sharedConnection());
    };
}

// ---------------------------------------------------------------------------
// Commands

void FilterCommands::filter()
{
    DialogResults &results = m_session.dialogResults();
    // A window closed without a choice must find nothing to act on.
    results.clear();
    // Stays Rejected unless a dialog accepts.
    int result = QDialog::Rejected;
    FiltersDialog::Next next = FiltersDialog::Next::None;
    {
        // The first dialog lives in its own block, so it is destroyed before any second dialog
        // opens.
        FiltersDialog filters(results, m_screen.dialogParent());
        result = m_run(filters);
        next = filters.next();
    }
    if (result == QDialog::Accepted && next == FiltersDialog::Next::ZoneWindow) {
        FiltersDialog zones(results, m_screen.dialogParent()); // the status makes it open in zone mode
        // From here on, result is the second dialog's.
        result = m_run(zones);
    } else if (result == QDialog::Accepted && next == FiltersDialog::Next::ChooseCollector) {
        // The chooser gets the shared connection, or null when it could not be opened.
        ChooseCollectorDialog chooser(results, sharedOrNone(m_session.context()), m_screen.dialogParent(),
                                      &m_session.context().services());
        result = m_run(chooser);
    }
    // Only the last dialog's result counts; the status then picks the action, e.g. "company" runs
    // AlphaSort(). Any other status does nothing.
    if (result == QDialog::Accepted) {
        const QString status = results.status();
        const QString value = results.value(0);
        if (status == QLatin1String("filter") || status == QLatin1String("collector"))
            SetFilter(value);
        else if (status == QLatin1String("time zone"))
            ZoneFilter(value);
        else if (status == QLatin1String("company"))
            AlphaSort();
        else if (status == QLatin1String("account"))
            NumericSort();
        else if (status == QLatin1String("balance"))
            BalanceSort();
        else if (status == QLatin1String("oldest note"))
            OldestSort();
    }
    // Only the status is emptied; the values stay as the dialogs left them.
    results.setStatus(QString());
}

void FilterCommands::changeCollector()
{
    DialogResults &results = m_session.dialogResults();
    results.clear();
    {
        ChangeCollectorDialog change(results, m_screen.dialogParent());
        // Cancelling the first dialog ends the command; the results were already emptied above.
        if (m_run(change) != QDialog::Accepted)
            return;
    }
    ChooseCollectorDialog chooser(results, sharedOrNone(m_session.context()), m_screen.dialogParent(),
                                  &m_session.context().services());
    // Only a chooser that accepts with the status "collector" filters the list.
    if (m_run(chooser) == QDialog::Accepted && results.status() == QLatin1String("collector"))
        SetFilter(results.value(0));
    results.setStatus(QString());
}

void FilterCommands::assignAccounts()
{
    // Without a shown account no window opens.
    if (!m_session.hasShownAccount())
        return;
    DialogResults &results = m_session.dialogResults();
    results.clear();
    AssignCollectorWindow window(m_session.context(), results, m_session.shownAccount(),
                                 m_screen.dialogParent());
    // When loading fails the window is not shown.
    if (!window.load())
        return;
    if (m_run(window) == QDialog::Accepted && results.status() == QLatin1String("assign collector"))
        AssignCollectorAccount(results.value(0), window.accountLabel()->text());
    results.setStatus(QString());
}

// ---------------------------------------------------------------------------
// Replacing the list

bool FilterCommands::writePendingChange()
{
    RecordSet &list = m_session.accounts();
    try {
        // Writes only when the list is open and on a row; a failure is shown and returns false, so
        // the caller keeps the list.
        if (list.isOpen() && list.currentIndex() >= 0)
            list.update();
    } catch (const DbError &e) {
        m_session.context().services().message(e.description());
        return false;
    }
    return true;
}

FilterCommands::Outcome FilterCommands::replaceList(const AccountListQuery &query, QString *failure)
{
    // Kept: the pending write failed and the list is untouched.
    if (!writePendingChange())
        return Outcome::Kept;
    RecordSet &list = m_session.accounts();
    // The table is closed before reopening; when the open fails it stays closed, and the callers
    // recover with ResetToAll() or restore().
    m_screen.CloseTable();
    try {
        m_open(list, query);
    } catch (const DbError &e) {
        *failure = e.description();
        return Outcome::Failed;
    }
    showList(query);
    // Shown when at least one row came back, Empty otherwise.
    return list.recordCount() > 0 ? Outcome::Shown : Outcome::Empty;
}

void FilterCommands::showList(const AccountListQuery &query)
{
    // The query is recorded first, so orderBy() can return to it later.
    m_current = query;
    m_screen.setPanelText(2, query.name());
    m_session.setListFilter(query.filterDescription());
    m_screen.FillBoxes();
    RecordSet &list = m_session.accounts();
    try {
        // A failed move is only logged; the screen still loads below.
        if (list.recordCount() > 0)
            list.moveFirst();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Going to the first account of the list"), e);
        // the list shows what it can
    }
    m_screen.LoadAllData();
}

void FilterCommands::ResetToAll()
{
    RecordSet &list = m_session.accounts();
    // Unlike replaceList(), failures here are only logged: a failed write does not stop the reset,
    // and a failed open still shows the "all" query.
    try {
        if (list.isOpen() && list.currentIndex() >= 0)
            list.update();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Writing the shown account before the reset"), e);
    }
    m_screen.CloseTable();
    try {
        m_open(list, AccountListQuery::all());
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Opening the list of all accounts"), e);
    }
    showList(AccountListQuery::all());
}

void FilterCommands::SetFilter(const QString &listName)
{
    // Whether the list is by collector comes from the status in DialogResults; with any other
    // status listName is unused and all accounts are shown.
    const bool byCollector = m_session.dialogResults().status() == QLatin1String("collector");
    const AccountListQuery query =
        byCollector ? AccountListQuery::collector(listName) : AccountListQuery::all();
    QString failure;
    DesktopServices &services = m_session.context().services();
    // Shown and Kept end here; Empty and Failed report, then fall back to all accounts.
    switch (replaceList(query, &failure)) {
    case Outcome::Shown:
    case Outcome::Kept:
        return;
    case Outcome::Empty:
        services.message(tr("No filter"));
        break;
    case Outcome::Failed:
        services.message(failure);
        break;
    }
    ResetToAll();
}

void FilterCommands::ZoneFilter(const QString &zone)
{
    // A value that is not a known zone does nothing.
    if (!TimeZones::isZone(zone))
        return;
    QString failure;
    const Outcome outcome = replaceList(AccountListQuery::zone(zone), &failure);
    // Empty and Failed both get the "not found" message; the failure text is not shown.
    if (outcome == Outcome::Shown || outcome == Outcome::Kept)
        return;
    m_session.context().services().message(tr("Records with %1 time zone not found!").arg(zone), QString(),
                                           MessageIcon::Information);
    ResetToAll();
}

void FilterCommands::AlphaSort()
{
    orderBy(AccountListQuery::Kind::Alpha);
}

void FilterCommands::NumericSort()
{
    orderBy(AccountListQuery::Kind::Numeric);
}

void FilterCommands::BalanceSort()
{
    orderBy(AccountListQuery::Kind::Balance);
}

void FilterCommands::OldestSort()
{
    orderBy(AccountListQuery::Kind::Oldest);
}

void FilterCommands::orderBy(AccountListQuery::Kind kind)
{
    // The query and account shown before are kept, so a failed reopen can return to them.
    const AccountListQuery previous = m_current;
    const QString account = m_session.shownAccount();
    QString failure;
    switch (replaceList(AccountListQuery::of(kind), &failure)) {
    case Outcome::Shown:
    case Outcome::Kept:
        return;
    case Outcome::Empty:
        // Only the oldest-note order treats an empty result as no match and resets to all
        // accounts.
        if (kind == AccountListQuery::Kind::Oldest) {
            m_session.context().services().message(tr("No records match this filter"));
            ResetToAll();
        }
        return; // an empty table in another order is still the list
    case Outcome::Failed:
        m_session.context().services().message(failure);
        // The failed open left the table closed; restore() reopens the earlier list at the same
        // account.
        restore(previous, account);
        return;
    }
}

void FilterCommands::restore(const AccountListQuery &previous, const QString &account)
{
    RecordSet &list = m_session.accounts();
    try {
        // If the previous query cannot open either, the screen falls back to all accounts.
        m_open(list, previous);
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Opening the previous account list"), e);
        ResetToAll();
        return;
    }
    m_current = previous;
    m_screen.setPanelText(2, previous.name());
    m_session.setListFilter(previous.filterDescription());
    m_screen.FillBoxes();
    try {
        // A blank account skips the search; findRow gives -1 when nothing matches.
        const int row =
            account.trimmed().isEmpty()
                ? -1
                : SearchList::findRow(list, QStringLiteral("Account"), account, SearchList::Compare::Number);
        // The position passed is one more than the found row, e.g. row 4 goes to position 5; with
        // no match the list goes to its first row.
        if (row >= 0)
            list.setAbsolutePosition(row + 1);
        else if (list.recordCount() > 0)
            list.moveFirst();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Finding the shown account again"), e);
        // the list shows what it can
    }
    m_screen.LoadAllData();
}

// ---------------------------------------------------------------------------
// Assignment

bool FilterCommands::AssignCollectorAccount(const QString &collector, const QString &account)
{
    DesktopServices &services = m_session.context().services();
    bool isNumber = false;
    // A non-numeric account does nothing and returns false.
    const qlonglong number = account.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return false;
    // The shown row's own change goes first, or re-reading would find it overtaken.
    if (!writePendingChange())
        return false;
    try {
        // The update runs inside asWork under the label "assigning accounts"; a DbError is shown
        // and returns false.
        asWork(QStringLiteral("assigning accounts"), [&] {
            m_session.context().sharedConnection()->exec(
                QStringLiteral("update Account set Collector = ? where Account = ?"), {collector, number});
        });
    } catch (const DbError &e) {
        services.message(e.description());
        return false;
    }
    // Said only once the account holds the collector.
    services.message(tr("collector %1 is assigned to account %2").arg(collector, account));

    // The list changes in place: its keys are read again only when it is
    // filtered or ordered by collector; then it shows its first account.
    RecordSet &list = m_session.accounts();
    try {
        // The account number and the changed column are passed on; a failure here is shown and
        // resets to all accounts, yet true is returned because the collector is already written.
        list.keyChanged(number, {QStringLiteral("Collector")});
        if (list.recordCount() > 0)
            list.moveFirst();
    } catch (const DbError &e) {
        services.message(e.description());
        ResetToAll();
        return true;
    }
    // The boxes and the data are loaded after the move to the first row.
    m_screen.FillBoxes();
    m_screen.LoadAllData();
    return true;
}

} // namespace torvale
