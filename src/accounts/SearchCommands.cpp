/*
 * Drives the account screen's search. search runs the chooser, StartToSearch sends the chosen kind
 * to one of three window methods, and each of those passes the typed value to a Find method. Every
 * Find ends in findInList, which moves the session's account list to the matching row or back to
 * the first row, reloads the screen's data for that account, and reports a miss. All windows share
 * the session's DialogResults, which is cleared before each window opens, and every window runs
 * through m_run.
 */
#include "accounts/SearchCommands.h"

#include "accounts/AccountScreenActions.h"
#include "accounts/AccountSession.h"
#include "accounts/DialogResults.h"
#include "accounts/GetSearchDialog.h"
#include "accounts/SearchAccountDialog.h"
#include "accounts/SearchCompaniesDialog.h"
#include "accounts/SearchKinds.h"
#include "accounts/SearchOthersDialog.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"

namespace torvale {

SearchCommands::SearchCommands(AccountSession &session, AccountScreenActions &screen, QObject *parent)
    : QObject(parent), m_session(session), m_screen(screen)
{
    setObjectName(QStringLiteral("searchCommands"));
}

void SearchCommands::search()
{
    DialogResults &results = m_session.dialogResults();
    // Only a chosen kind may start a search, never a word left from before.
    results.clear();
    GetSearchDialog chooser(results, m_screen.dialogParent());
    if (m_run(chooser) != QDialog::Accepted)
        return;
    // An accepted chooser that left no status word starts nothing.
    if (!results.status().isEmpty())
        StartToSearch(results.status());
}

void SearchCommands::StartToSearch(const QString &kind)
{
    const SearchKind *k = SearchKinds::byOption(kind);
    if (!k)
        return;
    // Account and Company have windows of their own; every other column, such as Phone, Fax, Email
    // or ADDRESS1, goes through the generic window set to that kind.
    if (k->column == QLatin1String("Account"))
        SearchAccounts();
    else if (k->column == QLatin1String("Company"))
        SearchCompany();
    else
        SearchOthers(k->column);
}

void SearchCommands::SearchAccounts()
{
    DialogResults &results = m_session.dialogResults();
    results.clear(); // only what is typed now is searched for
    SearchAccountDialog dialog(results, m_screen.dialogParent());
    if (m_run(dialog) != QDialog::Accepted)
        return;
    const QString value = results.value(0).trimmed();
    if (value.isEmpty())
        return;
    // The value must pass SearchList::isNumber, so 1042 or -3.5 is searched, while 10a gets a
    // message before the list is touched.
    if (!SearchList::isNumber(value)) {
        m_session.context().services().message(tr("Account search number must be numeric!"));
        return;
    }
    // The search runs only when the window left its own status word, here Account Search; any
    // other status ends quietly.
    if (results.status() == dialog.statusWord())
        FindAccount(value);
}

void SearchCommands::SearchCompany()
{
    DialogResults &results = m_session.dialogResults();
    results.clear(); // only what is typed now is searched for
    SearchCompaniesDialog dialog(results, m_screen.dialogParent());
    if (m_run(dialog) != QDialog::Accepted)
        return;
    if (results.status() == dialog.statusWord())
        FindCompany(results.value(0));
}

void SearchCommands::SearchOthers(const QString &field)
{
    const SearchKind *kind = SearchKinds::byColumn(field);
    if (!kind)
        return;
    DialogResults &results = m_session.dialogResults();
    results.clear(); // only what is typed now is searched for
    SearchOthersDialog dialog(results, m_screen.dialogParent());
    dialog.setKind(*kind);
    if (m_run(dialog) != QDialog::Accepted)
        return;
    const QString value = results.value(0).trimmed();
    // A blank value, or a status other than this kind's word, ends the search without a message.
    if (value.isEmpty() || results.status() != kind->statusWord)
        return;
    // A street address is looked for in both ADDRESS1 and ADDRESS2 through FindAddress; every
    // other kind searches its one column.
    if (kind->column == QLatin1String("ADDRESS1"))
        FindAddress(value);
    else
        FindOthers(kind->column, value);
}

bool SearchCommands::FindAccount(const QString &value)
{
    // Account numbers compare as numbers, and waitFirst lets pending events run after the move to
    // the first row and before the search.
    return findInList({QStringLiteral("Account")}, value, SearchList::Compare::Number,
                      tr("Account %1 not found!").arg(value), true);
}

bool SearchCommands::FindCompany(const QString &value)
{
    return FindOthers(QStringLiteral("Company"), value);
}

bool SearchCommands::FindOthers(const QString &field, const QString &value)
{
    const SearchKind *kind = SearchKinds::byColumn(field);
    // A column with no search kind falls back to Exact comparison.
    const SearchList::Compare how = kind ? kind->compare : SearchList::Compare::Exact;
    return findInList({field}, value, how, QStringLiteral("'%1' not found!").arg(value), false);
}

bool SearchCommands::FindAddress(const QString &value)
{
    return findInList({QStringLiteral("ADDRESS1"), QStringLiteral("ADDRESS2")}, value,
                      SearchList::Compare::Text, QStringLiteral("'%1' not found!").arg(value), false);
}

bool SearchCommands::findInList(const QStringList &fields, const QString &value, SearchList::Compare how,
                                const QString &notFound, bool waitFirst)
{
    DesktopServices &services = m_session.context().services();
    RecordSet *list = &m_session.accounts();
    bool found = false;
    bool moved = false;
    QString refusal; // what the user is told afterwards
    try {
        // A list that is not open, or is empty, skips the search and goes straight to the
        // not-found message; moved stays false, so the screen is not reloaded.
        const bool hasRows = list && list->isOpen() && list->recordCount() > 0;
        if (hasRows) {
            // Leaving the shown account writes what was typed into it.
            list->moveFirst();
            moved = true;
            if (waitFirst)
                services.processEvents();
            // Fields are tried in order and the first field with a match wins, so for an address a
            // match in ADDRESS1 comes before one in ADDRESS2.
            for (const QString &field : fields) {
                const int row = SearchList::findRow(*list, field, value, how);
                if (row >= 0) {
                    // findRow's row is turned into the list's position by adding one, so row 0
                    // becomes position 1.
                    list->setAbsolutePosition(row + 1);
                    found = true;
                    break;
                }
            }
            if (!found)
                list->moveFirst();
        }
        if (!found) {
            // The account may well exist outside a filtered list.
            const QString filter = m_session.listFilter();
            refusal = filter.isEmpty()
                          ? notFound
                          : notFound + QLatin1Char('\n') +
                                tr("The list is filtered: it shows only %1. Choose ALL under Filter "
                                   "to search every account.")
                                    .arg(filter);
        }
    } catch (const DbError &e) {
        // A database error, such as findRow finding no such field, makes its description the
        // message; found is still false on this path.
        refusal = e.description();
    }
    // The account now shown brings its notes, recalls and risk summary, as
    // after every other move, before any message is shown over it: no list
    // speaks of the account left behind while the user reads the message.
    if (moved)
        m_screen.LoadAllData();
    if (!refusal.isEmpty())
        services.message(refusal);
    return found;
}

} // namespace torvale
