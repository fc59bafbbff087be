#pragma once

#include "accounts/SearchList.h"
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

// The account screen's search: the "Search" button, the chooser and the
// search windows, and the searches inside the screen's current account list
// (never in the database). A found account is shown at once with its note,
// recall and risk lists, as after every other move of the list; so is the
// first account, where a search that finds nothing leaves the list.
class SearchCommands : public QObject
{
    Q_OBJECT

public:
    // Runs a modal dialog and returns its result; tests replace it with one
    // that fills the dialog and presses its buttons.

    SearchCommands(AccountSession &session, AccountScreenActions &screen, QObject *parent);

    void setDialogRunner(DialogRunner runner) { m_run = std::move(runner); }

    // The "Search" button.
    void search();
    // Dispatch by the chosen kind ("Account Number", ...); any other text does nothing.
    void StartToSearch(const QString &kind);
    void SearchAccounts();
    void SearchCompany();
    // Phone, Fax, Email or Address1.
    void SearchOthers(const QString &field);

    // The list searches. True when an account was found and is shown.
    bool FindAccount(const QString &value);
    bool FindCompany(const QString &value);
    bool FindOthers(const QString &field, const QString &value);
    bool FindAddress(const QString &value);

private:
    // Looks from the first account for each field in turn; moves to the found
    // row, or to the first account and says the value was not found.
    bool findInList(const QStringList &fields, const QString &value, SearchList::Compare how,
                    const QString &notFound, bool waitFirst);

    AccountSession &m_session;
    AccountScreenActions &m_screen;
    DialogRunner m_run;
};

// Connects the screen's "Search" button to the search and enables it.
SearchCommands *installSearch(AccountScreen &screen);

} // namespace torvale
