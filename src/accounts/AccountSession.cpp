/*
 * Keeps the shown account's Account, Company and Collector in step with the account record set.
 * Each record set signal that can change the current row's values (a move, a reset, an edit, a
 * removed row) leads to refreshShownAccount, which emits shownAccountChanged only when one of the
 * three texts differs. A reset also emits listReplaced, after that refresh, so listeners already
 * see the new shown account. The other setters emit only on a real change, and recallCollector
 * prefers the signed-on user's collector ID over the user name.
 */
#include "accounts/AccountSession.h"

#include "accounts/DialogResults.h"
#include "core/db/RecordSet.h"
#include "core/db/SchemaAudit.h"
#include "core/db/Users.h"
#include "core/platform/AppContext.h"
#include "core/values/ValueText.h"

namespace torvale {

AccountSession::AccountSession(AppContext &context, QObject *parent)
    : QObject(parent), m_context(context), m_accounts(new RecordSet(this)), m_results(new DialogResults(this))
{
    connect(m_accounts, &RecordSet::currentChanged, this, &AccountSession::refreshShownAccount);
    connect(m_accounts, &RecordSet::modelReset, this, [this] {
        refreshShownAccount();
        emit listReplaced();
    });
    // Edits to rows other than the current one cannot change the shown account, so they are
    // ignored.
    connect(m_accounts, &RecordSet::valueChanged, this, [this](int row, int) {
        if (row == m_accounts->currentIndex())
            refreshShownAccount();
    });
    connect(m_accounts, &RecordSet::rowRemoved, this, &AccountSession::refreshShownAccount);
}

AccountSession::~AccountSession() = default;

std::optional<qlonglong> AccountSession::shownAccountNumber() const
{
    bool ok = false;
    // Trimming lets " 1234 " give 1234; an empty or non-numeric text such as "12a" leaves ok false
    // and gives no number.
    const qlonglong number = m_account.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

QString AccountSession::currentText(const QString &column) const
{
    // A closed set, no current row or an unknown column give an empty text, so refreshing an empty
    // list clears the shown account.
    if (!m_accounts->isOpen() || m_accounts->currentIndex() < 0 || m_accounts->fieldIndex(column) < 0)
        return QString();
    return fieldText(m_accounts->value(column));
}

void AccountSession::refreshShownAccount()
{
    const QString account = currentText(QStringLiteral("Account"));
    const QString company = currentText(QStringLiteral("Company"));
    const QString collector = currentText(QStringLiteral("Collector"));
    // Several record set signals can follow one change; this check keeps listeners from being told
    // twice.
    if (account == m_account && company == m_company && collector == m_collector)
        return;
    m_account = account;
    m_company = company;
    m_collector = collector;
    emit shownAccountChanged();
}

void AccountSession::setModeName(const QString &name)
{
    if (name == m_modeName)
        return;
    m_modeName = name;
    emit modeChanged(name);
}

void AccountSession::setConnectionString(const QString &text)
{
    if (text == m_connectionString)
        return;
    m_connectionString = text;
    emit connectionStringChanged(text);
}

void AccountSession::setUserName(const QString &name)
{
    if (name == m_userName)
        return;
    m_userName = name;
    // The name the audit trail records for this program's changes on SQLite.
    SchemaAudit::setProgramUser(name);
    emit userNameChanged(name);
}

QString AccountSession::recallCollector() const
{
    const std::optional<Users::User> &user = m_context.signedOnUser();
    // A collector ID of only spaces counts as none; "  TRV " gives "TRV".
    if (user && !user->collectorId.trimmed().isEmpty())
        return user->collectorId.trimmed();
    return m_userName;
}

} // namespace torvale
