#pragma once

#include "accounts/FilterLists.h"
#include "ui/DialogRunner.h"

#include <QObject>
#include <QString>

#include <functional>

class QDialog;

namespace torvale {

class AccountScreen;
class AccountScreenActions;
class AccountSession;
class RecordSet;

// The account screen's filters and orders and the assignment of collectors:
// the Filter, Change Collector and Assign Accounts commands and the
// procedures that put another account list in place of the screen's.
//
// Every replacement writes the shown account's pending change first (a
// failure to write it is shown and leaves the list alone), then opens the
// new list in the screen's record set, shows its name in status panel 2,
// binds the fields to it, shows its first account and loads that account's
// notes, recalls and risk rows.
class FilterCommands : public QObject
{
    Q_OBJECT

public:
    // Runs a modal dialog and returns its result; tests replace it.
    // Opens an account list in the screen's record set; throws DbError.
    // Tests replace it to make a list fail.
    using ListOpener = std::function<void(RecordSet &, const AccountListQuery &)>;

    FilterCommands(AccountSession &session, AccountScreenActions &screen, QObject *parent);

    void setDialogRunner(DialogRunner runner) { m_run = std::move(runner); }
    void setListOpener(ListOpener opener) { m_open = std::move(opener); }
    // The list in force; all accounts when the screen opened.
    const AccountListQuery &currentList() const { return m_current; }

    // The commands.
    void filter();
    void changeCollector();
    void assignAccounts();

    // All accounts, or the named collector's when the status slot holds
    // "collector". An empty or failed list says so and falls back to all accounts.
    void SetFilter(const QString &listName);
    // A name that is not one of the six zones changes nothing.
    void ZoneFilter(const QString &zone);
    void AlphaSort();
    void NumericSort();
    void BalanceSort();
    void OldestSort();
    // All accounts, every failure on the way ignored.
    void ResetToAll();
    // Writes the collector into the account and re-reads the list in force.
    // False (the failure shown, nothing changed) when the write fails.
    bool AssignCollectorAccount(const QString &collector, const QString &account);

private:
    enum class Outcome { Shown, Empty, Failed, Kept };

    Outcome replaceList(const AccountListQuery &query, QString *failure);
    void showList(const AccountListQuery &query);
    // An order that failed: back to the list before it, on the account shown then.
    void orderBy(AccountListQuery::Kind kind);
    void restore(const AccountListQuery &previous, const QString &account);
    bool writePendingChange();

    AccountSession &m_session;
    AccountScreenActions &m_screen;
    DialogRunner m_run;
    ListOpener m_open;
    AccountListQuery m_current;
};

// Connects the Filter, Change Collector and Assign Accounts menu items to
// the commands and enables them.
FilterCommands *installFilters(AccountScreen &screen);

} // namespace torvale
