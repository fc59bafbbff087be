#pragma once

#include "accounts/AuditStore.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace torvale {

class AppContext;
class AccountScreen;
class AccountSession;

// A window over the audit trail: the filters (user, from and to dates,
// "&Show"), the grid of entries newest first, "&Print" (the report
// facility's preview), "&Export..." (a CSV file, written whole) and
// "&Close". What it lists comes from a reader over the shared connection;
// how it lists it (one row per entry or one per changed column) from its
// layout. The Tracking windows and the account's history are built on it.
class AuditTrailWindow : public QDialog
{
    Q_OBJECT

public:
    enum class Layout { PerEntry, PerField };
    using Reader = std::function<QVector<AuditStore::Entry>(Connection &, const AuditStore::Filter &)>;

    AuditTrailWindow(AppContext &context, const QString &title, Layout layout, QWidget *parent = nullptr);

    void setReader(Reader reader) { m_reader = std::move(reader); }

    // Reads the users and the entries again under the filters; false after a
    // failure (shown in one message) or a date that is not a date.
    bool load();
    // The filter the fields give; none when a date does not read.
    std::optional<AuditStore::Filter> filter() const;
    const QVector<AuditStore::Entry> &entries() const { return m_entries; }
    // What Print and Export hand over: the rows as the grid shows them.
    ReportDocument reportDocument() const;

    // "&Print": false when the report facility failed (said in one message).
    bool print();
    // "&Export...": the file chosen, written whole; false when cancelled or
    // the file could not be written (said in one message).
    bool exportCsv();

    QComboBox *userBox() const { return m_user; }
    QLineEdit *fromField() const { return m_from; }
    QLineEdit *toField() const { return m_to; }
    QTableWidget *grid() const { return m_grid; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *showButton() const { return m_show; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *exportButton() const { return m_export; }

protected:
    AppContext &context() const { return m_context; }
    void setTitle(const QString &title);

private:
    void fillGrid();
    void fillUsers(const QStringList &users);

    AppContext &m_context;
    QString m_title;
    Layout m_layout;
    Reader m_reader;
    QVector<AuditStore::Entry> m_entries;
    QComboBox *m_user = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QPushButton *m_show = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
};

// frmAccountHistory ("Account History"): every change to the shown account,
// its notes, recalls and contacts, one row per changed field (old and new),
// newest first; it follows the account session's shown account.
class AccountHistoryWindow : public AuditTrailWindow
{
    Q_OBJECT

public:
    AccountHistoryWindow(AccountSession &session, QWidget *parent = nullptr);

private:
    void follow();

    AccountSession &m_session;
};

// Adds "Account &History" (mnuAccountHistory) to the Collector menu of the
// screen (once; a second call hands back the item in place). It opens the
// history of the shown account, one window at a time, which follows the
// account shown.
QAction *installAccountHistory(AccountScreen &screen);
// What the item does: opens the window (or brings the open one forward)
// and reads the history; returns the window.
AccountHistoryWindow *openAccountHistory(AccountScreen &screen);

} // namespace torvale
