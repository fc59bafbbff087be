/*
 * Builds the add-account form, fills its proposed number and its two lists once on first showing,
 * and on "&Add" checks, normalises and inserts the new row through the shared connection. The
 * constructor replaces the shared connection; a failure there is shown, the window is still built,
 * and later calls to sharedConnection meet the failure again inside their own handlers. Every read
 * in prepare may fail on its own, leaving that part empty. addAccount returns false and leaves the
 * window open on every refusal or database failure; only a written row closes it and emits
 * accountAdded.
 */
#include "accounts/AddAccountDialog.h"

#include "accounts/AccountMaintenanceRules.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"
#include "core/values/Money.h"
#include "core/db/Schema.h"
#include "core/values/TextHelpers.h"
#include "core/values/ValueText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace torvale {

namespace Rules = AccountMaintenanceRules;

AddAccountDialog::AddAccountDialog(AppContext &context, QWidget *parent)
    : AccountMaintenanceDialog(nullptr, parent), m_context(context)
{
    setObjectName(QStringLiteral("frmAddAccount"));
    setWindowTitle(tr("Add New Account"));

    // Registers each edit under its txtFields number, so the map, not the form order, decides
    // which box is which; Contact (9) is placed above Email (8).
    auto field = [this](int index, const QString &label, int maxLength = 0) {
        QLineEdit *edit = addLineEdit(QStringLiteral("txtFields_%1").arg(index), label, maxLength);
        m_fields.insert(index, edit);
        return edit;
    };
    field(0, tr("Account:"));
    field(1, tr("Company"));
    auto *hint = new QLabel(tr("ex: American Shippers"), this);
    hint->setObjectName(QStringLiteral("lblCompanyHint"));
    form()->addRow(QString(), hint);
    field(2, tr("Address"));
    field(3, tr("Address"))->setAccessibleName(tr("Address line 2"));
    field(4, tr("City"));
    // The box accepts no more characters than the STATE column holds.
    field(5, tr("State"), Schema::columnLength(QStringLiteral("Account"), QStringLiteral("STATE")));
    field(6, tr("Zip"), Schema::columnLength(QStringLiteral("Account"), QStringLiteral("ZIP")));
    m_portfolio = addComboBox(QStringLiteral("cboSelectPortfolio"), tr("Portfolio"), false);
    field(9, tr("Contact"), Schema::columnLength(QStringLiteral("Account"), QStringLiteral("Contact")));
    field(8, tr("Email"), Schema::columnLength(QStringLiteral("Account"), QStringLiteral("Email")));
    m_collector = addComboBox(QStringLiteral("cboSelectCollector"), tr("Collector"), false);
    field(13, tr("Placed Amount"));

    QPushButton *add = addButton(QStringLiteral("cmdAdd"), tr("&Add"));
    add->setDefault(true);
    connect(add, &QPushButton::clicked, this, [this] { addAccount(); });
    connect(addButton(QStringLiteral("cmdCancel"), tr("&Cancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addButton(QStringLiteral("cmdBack"), tr("&Back")), &QPushButton::clicked, this, &QDialog::reject);
    finishLayout();

    // Statements of this window go through a freshly opened shared connection.
    try {
        m_context.replaceSharedConnection();
    } catch (const DbError &e) {
        // The window stays usable; the add reports any connection failure again.
        m_context.services().message(e.description());
    }
}

void AddAccountDialog::showEvent(QShowEvent *event)
{
    // Runs before the base class shows the window, so the number and lists are already there when
    // it appears.
    prepare();
    AccountMaintenanceDialog::showEvent(event);
}

void AddAccountDialog::prepare()
{
    // Filled once: a later activation must not overwrite what was typed.
    if (m_prepared)
        return;
    m_prepared = true;
    // Holding the shared pointer keeps the connection alive across all three reads.
    std::shared_ptr<Connection> connection;
    try {
        connection = m_context.sharedConnection();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Opening the connection for the new account's lists"), e);
        return; // the lists stay empty; the add reports the failure
    }
    // Each part is optional: what cannot be read stays empty.
    try {
        m_fields.value(0)->setText(QString::number(Rules::proposedAccountNumber(*connection)));
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Proposing the next account number"), e);
    }
    // Pairs each list with its reader so both go through the same clear, fill and select steps.
    const std::pair<QComboBox *, QStringList (*)(Connection &)> lists[] = {
        {m_portfolio, &Rules::portfolioNames}, {m_collector, &Rules::accountCollectors}};
    for (const auto &[box, read] : lists) {
        box->clear();
        try {
            box->addItems(read(*connection));
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Filling a list of the new account"), e);
        }
        // Selects the first entry, or nothing when the read failed or returned no names.
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    }
}

bool AddAccountDialog::addAccount()
{
    DesktopServices &services = m_context.services();
    // Every field but the account goes through zeroIfEmpty before the checks, so the account
    // reaches checkNewAccount as typed.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (it.key() != Rules::AccountField)
            it.value()->setText(Rules::zeroIfEmpty(it.value()->text()));
    }
    QLineEdit *account = m_fields.value(Rules::AccountField);
    if (const auto problem = Rules::checkNewAccount(account->text(), m_portfolio->currentText())) {
        services.message(problem->message, problem->title, MessageIcon::Information);
        // A portfolio problem puts the keyboard in the portfolio list; any other problem goes to
        // the account box, emptied first when the check asks for it.
        if (problem->field == Rules::PortfolioField) {
            m_portfolio->setFocus();
        } else {
            if (problem->clearField)
                account->clear();
            account->setFocus();
        }
        return false;
    }
    QLineEdit *company = m_fields.value(Rules::CompanyField);
    // The rewritten company is put back into the box, so it stays visible if a later step fails.
    company->setText(CheckStringOnApostroph(company->text()));

    Rules::NewAccount row;
    // The text has already passed checkNewAccount; it is trimmed before conversion.
    row.account = account->text().trimmed().toLongLong();
    row.company = company->text();
    row.address1 = m_fields.value(2)->text();
    row.address2 = m_fields.value(3)->text();
    row.city = m_fields.value(4)->text();
    row.state = m_fields.value(5)->text();
    row.zip = m_fields.value(6)->text();
    row.portfolio = m_portfolio->currentText();
    row.email = m_fields.value(8)->text();
    row.contact = m_fields.value(9)->text();
    // An empty collector choice is normalised like the text fields.
    row.collector = Rules::zeroIfEmpty(m_collector->currentText());
    row.start = m_context.clock().today();
    try {
        // parseFieldText can throw, which is why this sits inside the try; when no amount comes
        // out, a default Money is stored.
        row.balance = Money::fromValue(
                          parseFieldText(m_fields.value(13)->text(), ColumnType::Amount, tr("Placed Amount")))
                          .value_or(Money());
        Connection &connection = *m_context.sharedConnection();
        // The duplicate check needs the database, so it comes after the form checks; the account
        // box keeps its text for correction.
        if (Rules::accountExists(connection, row.account)) {
            services.message(
                tr("Account number %1 already exists. Enter a number no other account has.").arg(row.account),
                tr("Add Account Error"), MessageIcon::Information);
            account->setFocus();
            return false;
        }
        Rules::insertAccount(connection, row);
    } catch (const DbError &e) {
        // Shows the failure's description followed by its number, and keeps the window open.
        services.message(e.description() + QStringLiteral(": ") + QString::number(e.number()));
        return false;
    }
    // Closing first keeps the promise that accountAdded arrives after the window has closed.
    accept();
    emit accountAdded(row.account);
    return true;
}

} // namespace torvale
