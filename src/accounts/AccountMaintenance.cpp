/*
 * Carries out the account screen's maintenance commands. Each command runs its dialog through the
 * replaceable runner, then writes the result either through the account list or through
 * AccountMaintenanceRules statements on the list's own connection. Field edits are put on the
 * screen first and stored with the list's update. A refused write puts the old texts back and
 * drops the list's pending change. Edit dialogs share the session's DialogResults, which is
 * cleared before each one and checked for the "Cancel" that the dialogs' reject writes. After a
 * change the screen reloads through LoadAllData, and the list is read again when it no longer
 * matches the database.
 */
#include "accounts/AccountMaintenance.h"

#include "accounts/AccountMaintenanceRules.h"
#include "accounts/AccountScreenActions.h"
#include "accounts/AccountSession.h"
#include "accounts/AddAccountDialog.h"
#include "accounts/AddCollectorDialog.h"
#include "accounts/DialogResults.h"
#include "accounts/EditAccountDialog.h"
#include "accounts/EditColFieldsDialog.h"
#include "accounts/EditCollectorDialog.h"
#include "accounts/EditPhoneFaxDialog.h"
#include "accounts/EditStatusDialog.h"
#include "accounts/FilterLists.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/RecordSet.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"

namespace torvale {

namespace Rules = AccountMaintenanceRules;

namespace {

// The screen's fields each item of "&Edit Fields" shows, in dialog order.
QList<int> editedFields(int item)
{
    // The order of each list must match the order of the values its dialog returns, because
    // editFields pairs numbers.at(i) with chosen.value(i). For EditContact, the dialog's first
    // value goes to field 9 and its second to field 8. An unknown item gets an empty list, and
    // editFields then does nothing.
    switch (item) {
    case AccountMaintenance::EditContact:
        return {9, 8};
    case AccountMaintenance::EditCollectorId:
        return {10};
    case AccountMaintenance::EditPhoneFax:
        return {12, 13};
    case AccountMaintenance::EditAddress:
        return {2, 3, 4, 5, 6};
    case AccountMaintenance::EditStatus:
        return {14};
    default:
        return {};
    }
}

} // namespace

// Only references to the session and the screen are kept, so both must outlive this object.
AccountMaintenance::AccountMaintenance(AccountSession &session, AccountScreenActions &screen, QObject *parent)
    : QObject(parent), m_session(session), m_screen(screen)
{
}

int AccountMaintenance::runDialog(QDialog &dialog) const
{
    // Every dialog these commands open goes through the runner given to setDialogRunner.
    return m_runDialog(dialog);
}

std::shared_ptr<Connection> AccountMaintenance::listConnection() const
{
    // The list keeps the connection it was opened on even after the shared
    // connection has been replaced; writing beside it through the same
    // connection is what lets one transaction hold both.
    RecordSet *list = &m_session.accounts();
    // A closed list, or one without a connection of its own, falls back to the context's shared
    // connection.
    if (list && list->isOpen() && list->connection())
        return list->connection();
    return m_session.context().sharedConnection();
}

// ---------------------------------------------------------------------------
// New accounts and collectors

void AccountMaintenance::addAccount()
{
    AddAccountDialog dialog(m_session.context(), m_screen.dialogParent());
    connect(&dialog, &AddAccountDialog::accountAdded, this, &AccountMaintenance::showNewAccount);
    // The dialog is connected to showNewAccount before it runs, so an account added while it is
    // open is shown afterwards; the dialog's result itself is not used.
    dialog.prepare();
    runDialog(dialog);
}

AddAccountDialog *AccountMaintenance::createAddAccountDialog(QWidget *parent)
{
    auto *dialog = new AddAccountDialog(m_session.context(), parent);
    // The caller does not delete the dialog; Qt deletes it when it closes, and the connection
    // below ends with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AddAccountDialog::accountAdded, this, &AccountMaintenance::showNewAccount);
    return dialog;
}

void AccountMaintenance::showNewAccount(qlonglong account)
{
    RecordSet *list = &m_session.accounts();
    // Only an open windowed list takes the new key in place; any other list is moved to its last
    // row and searched.
    if (list->isOpen() && list->isWindowed()) {
        // The new key goes where the list's order puts it, and the new
        // account is shown; a list that leaves it out shows its last account.
        try {
            list->keyAdded(account);
            if (list->isValidBookmark(account))
                list->setBookmark(account);
            else if (list->recordCount() > 0)
                list->moveLast();
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Showing the new account in the maintenance list"), e);
            // the list shows what it can
        }
        m_screen.LoadAllData();
        return;
    }
    m_screen.ShowLast();
    // The last row is the new account only when the database returns the
    // rows in the order they were added; otherwise look for it.
    if (m_session.shownAccount().trimmed().toLongLong() == account)
        return;
    try {
        list->moveFirst();
        // The search starts from the first row; if the account is not found, the list goes back to
        // its last row.
        if (list->find(QStringLiteral("Account"), account)) {
            m_screen.LoadAllData();
            return;
        }
        list->moveLast();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Showing the new account in the maintenance list"), e);
        // the list stays where ShowLast put it
    }
}

void AccountMaintenance::addCollector()
{
    AddCollectorDialog dialog(m_session.context(), m_screen.dialogParent());
    runDialog(dialog);
}

// ---------------------------------------------------------------------------
// Editing the shown account

void AccountMaintenance::editAccount()
{
    DesktopServices &services = m_session.context().services();
    if (!m_session.hasShownAccount()) {
        services.message(tr("No account to edit"));
        return;
    }
    DialogResults &results = m_session.dialogResults();
    // Clearing first keeps a "Cancel" left by an earlier dialog from being read as this dialog's
    // answer.
    results.clear();
    EditAccountDialog dialog(services, results, m_screen.dialogParent());
    QStringList values;
    // Builds 16 values, for fields 0 to 15. Fields 0 to 11 and the balance come from the screen,
    // and fields 12 to 14 stay empty.
    for (int i = 0; i <= Rules::BalanceField; ++i)
        values << (i <= Rules::StartField || i == Rules::BalanceField ? m_screen.shownText(i) : QString());
    dialog.setFields(values);
    // The dialog is given writeEditedAccount as the callback it submits its fields to.
    dialog.setSubmit([this](const QStringList &fields) { return writeEditedAccount(fields); });
    runDialog(dialog);
}

bool AccountMaintenance::writeEditedAccount(const QStringList &fields)
{
    DesktopServices &services = m_session.context().services();
    // Both numbers come from trimmed text; text that is not a number gives 0.
    const qlonglong from = m_session.shownAccount().trimmed().toLongLong();
    const qlonglong to = fields.value(Rules::AccountField).trimmed().toLongLong();
    // For example, shown 1042 and typed 1050 take the renumbering path, unless the dialog was left
    // with "Cancel". Equal numbers write the row in place.
    const bool renumbered = from != to && m_session.dialogResults().value(0) != QLatin1String("Cancel");
    if (!renumbered) {
        if (!m_screen.Update_Record(fields))
            return false;
        m_screen.LoadAllData();
        return true;
    }

    bool written = false;
    try {
        Connection &connection = *listConnection();
        // Checked before the transaction opens. A taken number leaves the account, its children
        // and the list untouched.
        if (Rules::accountExists(connection, to)) {
            services.message(
                tr("Account number %1 already belongs to another account. Account %2 keeps its number.")
                    .arg(to)
                    .arg(from),
                tr("Edit Account"), MessageIcon::Information);
            return false;
        }
        // The notes, recalls and contacts move in the transaction that
        // renumbers the account row, so none is left under the old number.
        Transaction transaction(connection);
        Rules::moveAccountChildren(connection, from, to);
        if (!m_screen.Update_Record(fields))
            return false; // shown by the screen; the transaction rolls back
        // Set before the commit, so a commit that fails still triggers resync: the list row
        // already carries the new number, but the database rolled it back.
        written = true;
        transaction.commit();
    } catch (const DbError &e) {
        services.message(e.description());
        if (written)
            resync(from); // the list holds a number the database gave back
        return false;
    }
    m_screen.LoadAllData();
    return true;
}

void AccountMaintenance::resync(qlonglong account)
{
    RecordSet *list = &m_session.accounts();
    try {
        // Reads the list again from the database and goes back to the account, or to the first row
        // when the account is gone and rows remain.
        list->requery();
        if (!list->find(QStringLiteral("Account"), account) && list->recordCount() > 0)
            list->moveFirst();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Finding the account again in the maintenance list"), e);
        // the list shows what it can
    }
    m_screen.LoadAllData();
}

void AccountMaintenance::editFields(int item)
{
    const QList<int> numbers = editedFields(item);
    // Does nothing for an unknown item or when no account is shown.
    if (numbers.isEmpty() || !m_session.hasShownAccount())
        return;
    DialogResults &results = m_session.dialogResults();
    results.clear();
    QStringList current;
    for (int n : numbers)
        current << m_screen.shownText(n);

    QStringList chosen;
    // Stays Rejected unless a dialog ran, so nothing is written by default.
    int outcome = QDialog::Rejected;
    switch (item) {
    case EditContact:
    case EditAddress: {
        EditColFieldsDialog dialog(item == EditContact ? EditColFieldsDialog::Layout::ContactEmail
                                                       : EditColFieldsDialog::Layout::Address,
                                   results, m_screen.dialogParent());
        dialog.setValues(current);
        outcome = runDialog(dialog);
        chosen = dialog.values();
        break;
    }
    case EditCollectorId: {
        EditCollectorDialog dialog(results, m_screen.dialogParent());
        QStringList ids;
        try {
            // Read through the list's connection. A failure only leaves the drop-down list empty.
            ids = Rules::collectorIds(*listConnection());
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Reading the collector IDs"), e);
            // the list stays empty; an ID may still be typed
        }
        // The account's current collector ID is the dialog's starting choice.
        dialog.setCollectors(ids, current.value(0));
        outcome = runDialog(dialog);
        chosen << dialog.collector();
        break;
    }
    case EditPhoneFax: {
        EditPhoneFaxDialog dialog(results, m_screen.dialogParent());
        dialog.setValues(current.value(0), current.value(1));
        outcome = runDialog(dialog);
        chosen << dialog.phone() << dialog.fax();
        break;
    }
    case EditStatus: {
        EditStatusDialog dialog(results, m_screen.dialogParent());
        dialog.setStatus(current.value(0));
        outcome = runDialog(dialog);
        chosen << dialog.status();
        break;
    }
    }
    // Both an unaccepted dialog and a recorded "Cancel" leave the fields unchanged.
    if (outcome != QDialog::Accepted || results.value(0) == QLatin1String("Cancel"))
        return;
    QMap<int, QString> texts;
    // A value the dialog did not return becomes an empty string for its field.
    for (int i = 0; i < numbers.size(); ++i)
        texts.insert(numbers.at(i), chosen.value(i));
    writeFields(texts);
}

bool AccountMaintenance::writeFields(const QMap<int, QString> &texts)
{
    QMap<int, QString> before;
    // The old texts are read before any change, so the undo can put each field back.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        before.insert(it.key(), m_screen.shownText(it.key()));
    auto put = [this](const QMap<int, QString> &values) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_screen.setShownText(it.key(), it.value());
    };
    return writeShownRow([&] { put(texts); }, [&] { put(before); });
}

bool AccountMaintenance::writeShownRow(const std::function<void()> &change, const std::function<void()> &undo)
{
    // The change goes on the screen before the update, so the update writes the new texts.
    change();
    RecordSet *list = &m_session.accounts();
    try {
        asWork(QStringLiteral("changing the account"), [list] { list->update(); });
        return true;
    } catch (const DbError &e) {
        // A change that was not stored must not stay on the screen as if it were.
        m_session.context().services().message(e.description());
        // The screen is restored before the list's pending change is dropped. A failure to drop it
        // is only logged, and false is still returned.
        undo();
        try {
            list->cancelUpdate();
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Dropping the refused change of the maintenance list"), e);
        }
        return false;
    }
}

void AccountMaintenance::changeRestriction()
{
    if (!m_session.hasShownAccount())
        return;
    // Both values are kept so the undo can restore the status and the reason together.
    const QString statusBefore = m_screen.restrictionStatus();
    const QString reasonBefore = m_screen.restrictionReason();
    writeShownRow(
        [&] { m_screen.setRestriction(Rules::toggledWatchStatus(statusBefore), QStringLiteral(" ")); },
        [&] { m_screen.setRestriction(statusBefore, reasonBefore); });
    // Runs whether or not the write succeeded, so the colour follows the status the screen ends
    // with, new or restored.
    m_screen.applyRestrictionColour();
}

// ---------------------------------------------------------------------------
// Deleting

void AccountMaintenance::deleteAccount()
{
    DesktopServices &services = m_session.context().services();
    if (!m_session.hasShownAccount()) {
        services.message(tr("No accounts to delete"));
        return;
    }
    // Any answer other than Ok leaves the account in place.
    if (services.message(tr("Delete this account?"), QString(), MessageIcon::Question,
                         MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    const qlonglong account = m_session.shownAccount().trimmed().toLongLong();
    RecordSet *list = &m_session.accounts();
    try {
        // What was typed into the shown row is written first, so reading the
        // list again afterwards has nothing left to write to a row that is gone.
        list->update();
        // The notes, contacts and account row are removed in one transaction. On failure the
        // message is shown, and the list is reopened on all accounts.
        Rules::deleteAccount(*listConnection(), account);
    } catch (const DbError &e) {
        services.message(e.description());
        listAllAccounts();
        return;
    }
    // These messages follow every delete that did not throw, whatever row counts deleteAccount
    // returned.
    services.message(tr("Notes Deleted!"));
    services.message(tr("Contacts Deleted!"));
    try {
        // The account's key leaves the list; nothing else is read again.
        list->keyDeleted(account);
        if (list->recordCount() > 0)
            list->moveFirst();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Reading the maintenance list again after a delete"), e);
        // the list shows what it can
    }
    m_screen.LoadAllData();
    services.message(tr("Deleted"));
}

void AccountMaintenance::listAllAccounts()
{
    RecordSet *list = &m_session.accounts();
    // The table is closed before it is reopened on the shared connection with no filter.
    m_screen.CloseTable();
    try {
        AccountListQuery::all().open(*list, m_session.context().sharedConnection());
        // Panel 2 reads "ALL" and the session filter is cleared only when the list opened. The
        // boxes and data are reloaded in either case.
        m_screen.setPanelText(2, QStringLiteral("ALL"));
        m_session.setListFilter(QString());
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Opening the list of all accounts"), e);
        // the screen shows an empty list
    }
    m_screen.FillBoxes();
    m_screen.LoadAllData();
}

void AccountMaintenance::deleteContacts()
{
    if (!m_session.hasShownAccount())
        return;
    DesktopServices &services = m_session.context().services();
    try {
        // A failure is shown and the screen is not reloaded.
        Rules::deleteContacts(*listConnection(), m_session.shownAccount().trimmed().toLongLong());
    } catch (const DbError &e) {
        services.message(e.description());
        return;
    }
    services.message(tr("Contacts Deleted!"));
    m_screen.LoadAllData();
}

// ---------------------------------------------------------------------------

} // namespace torvale
