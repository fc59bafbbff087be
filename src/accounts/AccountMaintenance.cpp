#include "accounts/AccountMaintenance.h"

#include "accounts/AccountMaintenanceRules.h"
#include "accounts/AccountScreen.h"
#include "accounts/AddAccountDialog.h"
#include "accounts/AddCollectorDialog.h"
#include "accounts/DialogResults.h"
#include "accounts/EditAccountDialog.h"
#include "accounts/EditColFieldsDialog.h"
#include "accounts/EditCollectorDialog.h"
#include "accounts/EditPhoneFaxDialog.h"
#include "accounts/EditStatusDialog.h"
#include "core/AppContext.h"
#include "core/Connection.h"
#include "core/DbError.h"
#include "core/DesktopServices.h"
#include "core/FailureLog.h"
#include "core/RecordSet.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace torvale {

namespace Rules = AccountMaintenanceRules;

namespace {

// The account list as the screen opens it at start-up ("ALL").
const char allAccountsSql[] =
    "select COM,Account,Company,ADDRESS1, ADDRESS2, CITY, STATE, ZIP, Phone, Fax, Status,Balance, "
    "Notes,start,WatchStatus,WatchReason,Collector,HVNotes,Email,Contact,LastWorked from Account";

// The screen's fields each item of "&Edit Fields" shows, in dialog order.
QList<int> editedFields(int item)
{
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

AccountMaintenance::AccountMaintenance(AccountScreen &screen)
    : QObject(&screen), m_screen(screen)
{
}

int AccountMaintenance::runDialog(QDialog &dialog) const
{
    return m_runDialog(dialog);
}

std::shared_ptr<Connection> AccountMaintenance::listConnection() const
{
    // The list keeps the connection it was opened on even after the shared
    // connection has been replaced; writing beside it through the same
    // connection is what lets one transaction hold both.
    RecordSet *list = m_screen.adoPrimaryRS();
    if (list && list->isOpen() && list->connection())
        return list->connection();
    return m_screen.context().sharedConnection();
}

// ---------------------------------------------------------------------------
// New accounts and collectors

void AccountMaintenance::addAccount()
{
    AddAccountDialog dialog(m_screen.context(), &m_screen);
    connect(&dialog, &AddAccountDialog::accountAdded, this, &AccountMaintenance::showNewAccount);
    dialog.prepare();
    runDialog(dialog);
}

AddAccountDialog *AccountMaintenance::createAddAccountDialog(QWidget *parent)
{
    auto *dialog = new AddAccountDialog(m_screen.context(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AddAccountDialog::accountAdded, this, &AccountMaintenance::showNewAccount);
    return dialog;
}

void AccountMaintenance::showNewAccount(qlonglong account)
{
    m_screen.ShowLast();
    // The last row is the new account only when the database returns the
    // rows in the order they were added; otherwise look for it.
    if (m_screen.shownAccount().trimmed().toLongLong() == account)
        return;
    RecordSet *list = m_screen.adoPrimaryRS();
    try {
        list->moveFirst();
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
    AddCollectorDialog dialog(m_screen.context(), &m_screen);
    runDialog(dialog);
}

// ---------------------------------------------------------------------------
// Editing the shown account

void AccountMaintenance::editAccount()
{
    DesktopServices &services = m_screen.context().services();
    if (!m_screen.CheckForAnAccount()) {
        services.message(tr("No account to edit"));
        return;
    }
    DialogResults &results = m_screen.dialogResults();
    results.setValue(0, QString());
    EditAccountDialog dialog(services, results, &m_screen);
    QStringList values;
    for (int i = 0; i <= Rules::BalanceField; ++i)
        values << (i <= Rules::StartField || i == Rules::BalanceField ? m_screen.txtFields(i)->text() : QString());
    dialog.setFields(values);
    dialog.setSubmit([this](const QStringList &fields) { return writeEditedAccount(fields); });
    runDialog(dialog);
}

bool AccountMaintenance::writeEditedAccount(const QStringList &fields)
{
    DesktopServices &services = m_screen.context().services();
    const qlonglong from = m_screen.shownAccount().trimmed().toLongLong();
    const qlonglong to = fields.value(Rules::AccountField).trimmed().toLongLong();
    const bool renumbered = from != to && m_screen.dialogResults().value(0) != QLatin1String("Cancel");
    if (!renumbered) {
        if (!m_screen.Update_Record(fields))
            return false;
        m_screen.LoadAllData();
        return true;
    }

    bool written = false;
    try {
        Connection &connection = *listConnection();
        if (Rules::accountExists(connection, to)) {
            services.message(tr("Account number %1 already belongs to another account. Account %2 keeps its number.")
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
    RecordSet *list = m_screen.adoPrimaryRS();
    try {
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
    if (numbers.isEmpty() || !m_screen.CheckForAnAccount())
        return;
    DialogResults &results = m_screen.dialogResults();
    results.setValue(0, QString());
    QStringList current;
    for (int n : numbers)
        current << m_screen.txtFields(n)->text();

    QStringList chosen;
    int outcome = QDialog::Rejected;
    switch (item) {
    case EditContact:
    case EditAddress: {
        EditColFieldsDialog dialog(item == EditContact ? EditColFieldsDialog::Layout::ContactEmail
                                                       : EditColFieldsDialog::Layout::Address,
                                   results, &m_screen);
        dialog.setValues(current);
        outcome = runDialog(dialog);
        chosen = dialog.values();
        break;
    }
    case EditCollectorId: {
        EditCollectorDialog dialog(results, &m_screen);
        QStringList ids;
        try {
            ids = Rules::collectorIds(*listConnection());
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Reading the collector IDs"), e);
            // the list stays empty; an ID may still be typed
        }
        dialog.setCollectors(ids, current.value(0));
        outcome = runDialog(dialog);
        chosen << dialog.collector();
        break;
    }
    case EditPhoneFax: {
        EditPhoneFaxDialog dialog(results, &m_screen);
        dialog.setValues(current.value(0), current.value(1));
        outcome = runDialog(dialog);
        chosen << dialog.phone() << dialog.fax();
        break;
    }
    case EditStatus: {
        EditStatusDialog dialog(results, &m_screen);
        dialog.setStatus(current.value(0));
        outcome = runDialog(dialog);
        chosen << dialog.status();
        break;
    }
    }
    if (outcome != QDialog::Accepted || results.value(0) == QLatin1String("Cancel"))
        return;
    QMap<int, QString> texts;
    for (int i = 0; i < numbers.size(); ++i)
        texts.insert(numbers.at(i), chosen.value(i));
    writeFields(texts);
}

bool AccountMaintenance::writeFields(const QMap<int, QString> &texts)
{
    QMap<int, QString> before;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        before.insert(it.key(), m_screen.txtFields(it.key())->text());
    auto put = [this](const QMap<int, QString> &values) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_screen.txtFields(it.key())->setText(it.value());
    };
    return writeShownRow([&] { put(texts); }, [&] { put(before); });
}

bool AccountMaintenance::writeShownRow(const std::function<void()> &change, const std::function<void()> &undo)
{
    change();
    RecordSet *list = m_screen.adoPrimaryRS();
    try {
        list->update();
        return true;
    } catch (const DbError &e) {
        // A change that was not stored must not stay on the screen as if it were.
        m_screen.context().services().message(e.description());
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
    if (!m_screen.CheckForAnAccount())
        return;
    QLabel *status = m_screen.form().lblWatchStatus;
    QLabel *reason = m_screen.form().lblWatchReason;
    const QString statusBefore = status->text();
    const QString reasonBefore = reason->text();
    writeShownRow(
        [&] {
            status->setText(Rules::toggledWatchStatus(statusBefore));
            reason->setText(QStringLiteral(" "));
        },
        [&] {
            status->setText(statusBefore);
            reason->setText(reasonBefore);
        });
    m_screen.applyRestrictionColour();
}

// ---------------------------------------------------------------------------
// Deleting

void AccountMaintenance::deleteAccount()
{
    DesktopServices &services = m_screen.context().services();
    if (!m_screen.CheckForAnAccount()) {
        services.message(tr("No accounts to delete"));
        return;
    }
    if (services.message(tr("Delete this account?"), QString(), MessageIcon::Question, MessageButtons::OkCancel) !=
        MessageAnswer::Ok)
        return;
    const qlonglong account = m_screen.shownAccount().trimmed().toLongLong();
    RecordSet *list = m_screen.adoPrimaryRS();
    try {
        // What was typed into the shown row is written first, so reading the
        // list again afterwards has nothing left to write to a row that is gone.
        list->update();
        Rules::deleteAccount(*listConnection(), account);
    } catch (const DbError &e) {
        services.message(e.description());
        listAllAccounts();
        return;
    }
    services.message(tr("Notes Deleted!"));
    services.message(tr("Contacts Deleted!"));
    try {
        list->requery();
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
    RecordSet *list = m_screen.adoPrimaryRS();
    m_screen.CloseTable();
    try {
        list->open(m_screen.context().sharedConnection(), QString::fromLatin1(allAccountsSql), {},
                   LockType::Optimistic, QStringLiteral("Account"));
        m_screen.setPanelText(2, QStringLiteral("ALL"));
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Opening the list of all accounts"), e);
        // the screen shows an empty list
    }
    m_screen.FillBoxes();
    m_screen.LoadAllData();
}

void AccountMaintenance::deleteContacts()
{
    if (!m_screen.CheckForAnAccount())
        return;
    DesktopServices &services = m_screen.context().services();
    try {
        Rules::deleteContacts(*listConnection(), m_screen.shownAccount().trimmed().toLongLong());
    } catch (const DbError &e) {
        services.message(e.description());
        return;
    }
    services.message(tr("Contacts Deleted!"));
    m_screen.LoadAllData();
}

// ---------------------------------------------------------------------------

AccountMaintenance *installMaintenance(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<AccountMaintenance *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *maintenance = new AccountMaintenance(screen);
    const AccountScreenMenus &menus = screen.menus();
    auto wire = [maintenance](QAction *action, void (AccountMaintenance::*command)()) {
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, maintenance, [maintenance, command] { (maintenance->*command)(); });
    };
    wire(menus.mnuEnterNewAccount, &AccountMaintenance::addAccount);
    wire(menus.mnuAddAccount, &AccountMaintenance::addAccount);
    wire(menus.mnuAddCollector, &AccountMaintenance::addCollector);
    wire(menus.mnuEditAccount, &AccountMaintenance::editAccount);
    wire(menus.mnuDeleteAccount, &AccountMaintenance::deleteAccount);
    wire(menus.mnuDeleteContacts, &AccountMaintenance::deleteContacts);
    wire(menus.mnuChangeRestriction, &AccountMaintenance::changeRestriction);
    QToolButton *restrict = screen.form().cmdRestrict;
    restrict->setEnabled(true);
    QObject::connect(restrict, &QToolButton::clicked, maintenance, [maintenance] { maintenance->changeRestriction(); });

    const QList<QAction *> editItems{menus.mnuEditContact, menus.mnuEditCollectorID, menus.mnuEditPhone,
                                     menus.mnuEditAddress, menus.mnuEditStatus};
    for (int i = 0; i < editItems.size(); ++i) {
        editItems.at(i)->setEnabled(true);
        QObject::connect(editItems.at(i), &QAction::triggered, maintenance, [maintenance, i] { maintenance->editFields(i); });
    }
    return maintenance;
}

} // namespace torvale
