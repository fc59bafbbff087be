#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace torvale {

class AppContext;
class DialogResults;
class RecordSet;

// What the account screen's controls stand for, apart from any window: the
// account list, the shown account (the current row of the list), the mode
// name, the dialog result slots, the connection string and the user name.
// The screen shows it; commands and windows that work on the shown account
// take it instead of the screen.
class AccountSession : public QObject
{
    Q_OBJECT

public:
    explicit AccountSession(AppContext &context, QObject *parent = nullptr);
    ~AccountSession() override;

    // The shared connection, the clock and the desktop services.
    AppContext &context() const { return m_context; }

    // The account list (adoPrimaryRS). Reopening or requerying it replaces
    // the list; moving in it changes the shown account.
    RecordSet &accounts() const { return *m_accounts; }

    // The shown account: the Account, Company and Collector of the current
    // row as the screen shows them; empty when no row is current.
    const QString &shownAccount() const { return m_account; }
    // The shown account number as a number; none when no account is shown
    // or its text is not a whole number.
    std::optional<qlonglong> shownAccountNumber() const;
    const QString &shownCompany() const { return m_company; }
    const QString &shownCollector() const { return m_collector; }
    bool hasShownAccount() const { return !m_account.trimmed().isEmpty(); }

    // The mode name (panel 1 of the status bar).
    const QString &modeName() const { return m_modeName; }
    void setModeName(const QString &name);

    // What the account list shows when it leaves accounts out (a filter's
    // description, "collector TRV's accounts"); empty when it holds every
    // account.
    const QString &listFilter() const { return m_listFilter; }
    void setListFilter(const QString &description) { m_listFilter = description; }

    // The dialog result slots (lblConnectStatus, lblConnectValue(0) and (1)).
    DialogResults &dialogResults() const { return *m_results; }

    // DBConnection: the connection string the list was opened with.
    const QString &connectionString() const { return m_connectionString; }
    void setConnectionString(const QString &text);
    // The user name of the user-name file.
    const QString &userName() const { return m_userName; }
    void setUserName(const QString &name);
    // The collector the signed-in user's recalls are stored under (the
    // Recall table's Collector): the one name every recall statement uses
    // for "my recalls". On a shared server the signed-on user's collector
    // ID (the user name when the Users row has none); else the user name.
    QString recallCollector() const;

    // Reads the shown account again from the current row; emits
    // shownAccountChanged when any of its three values differ.
    void refreshShownAccount();

signals:
    void shownAccountChanged();
    void listReplaced();
    void modeChanged(const QString &name);
    void connectionStringChanged(const QString &text);
    void userNameChanged(const QString &name);
    // A recall was set, handled or deleted somewhere in the program; the
    // lists of recalls read theirs again.
    void recallsChanged();

private:
    QString currentText(const QString &column) const;

    AppContext &m_context;
    RecordSet *m_accounts = nullptr;
    DialogResults *m_results = nullptr;
    QString m_account;
    QString m_company;
    QString m_collector;
    QString m_modeName;
    QString m_listFilter;
    QString m_connectionString;
    QString m_userName;
};

} // namespace torvale
