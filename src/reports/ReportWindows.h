#pragma once

#include "core/values/Money.h"
#include "core/files/ReportDocument.h"
#include "reports/ReportSources.h"
#include "reports/ReportStore.h"
#include "ui/RecordBrowser.h"

#include <QPointer>

#include <optional>

class QAction;
class QLabel;
class QMenuBar;
class QTableView;

namespace torvale {

class AddAccountDialog;

// A window that lists rows with their total and prints them: the grid, a
// caption and the bordered total lblTotals (reading "Total:" until a total
// is shown), "&Back" and the menu "P&rint", which hands the rows, the
// window's label values and a landscape orientation to the report facility
// and ignores its failure (a log line).
class ReportListWindow : public RecordBrowser
{
    Q_OBJECT

public:
    QLabel *totalLabel() const { return m_totals; }
    QAction *printAction() const { return m_print; }
    QMenuBar *menuBar() const { return m_menuBar; }
    // The total shown; none while the label reads "Total:".
    const std::optional<Money> &total() const { return m_total; }

    // What "P&rint" hands over: the rows in the window's order, the column
    // titles of the grid, the labels, landscape, the total row.
    ReportDocument reportDocument() const;
    void print();

protected:
    ReportListWindow(AppContext &context, const RecordBrowserOptions &options, const QString &totalCaption,
                     const QString &totalColumn, QWidget *parent);

    // The line below the grid: extra controls go before the total.
    QHBoxLayout *footerLayout() const { return m_footer; }
    void setReport(const QString &title, const QMap<QString, QString> &labels = {});
    // Adds up the total column over the rows read and shows it.
    void showTotal();

private:
    QMenuBar *m_menuBar = nullptr;
    QAction *m_print = nullptr;
    QHBoxLayout *m_footer = nullptr;
    QLabel *m_totals = nullptr;
    QString m_totalColumn;
    std::optional<Money> m_total;
    QString m_reportTitle;
    QMap<QString, QString> m_labels;
};

// frmBalanceReport ("BALANCE REPORT") and frmDebtorReport ("HV DEBTOR
// REPORT"): a collector's rows of CONTACT1 on the shared connection and the
// total of their balances; the report carries the collector in lblColID.
class CollectorReportWindow : public ReportListWindow
{
    Q_OBJECT

public:
    CollectorReportWindow(AppContext &context, ReportStore::CollectorReport kind, const QString &collector,
                          QWidget *parent = nullptr);
    // Reads the rows and shows the total; false when they could not be read.
    bool load();
    const QString &collector() const { return m_collector; }

private:
    ReportStore::CollectorReport m_kind;
    QString m_collector;
};

// frmLastWorked ("Last Worked"): the placed accounts of the collector of the
// account on screen, through a connection of its own, and the total placed.
class LastWorkedWindow : public ReportListWindow
{
    Q_OBJECT

public:
    LastWorkedWindow(AppContext &context, const QString &collector, QWidget *parent = nullptr);
    bool load();

private:
    QString m_collector;
};

// frmShowPaid ("Paid"): the payments of one account, newest cash date first,
// and their total, read again through a fresh connection of its own every
// time the window becomes active. A failure shows its number, then its text.
class PaymentListWindow : public ReportListWindow
{
    Q_OBJECT

public:
    explicit PaymentListWindow(AppContext &context, QWidget *parent = nullptr);
    void setAccount(const QString &account);
    QString account() const;
    // Reads the payments and shows the total; false after a failure (shown).
    bool load();
    int loads() const { return m_loads; }

protected:
    bool event(QEvent *event) override;
    void showCommandFailure(const DbError &error) override;
    void done(int result) override;

private:
    QLabel *m_account = nullptr;
    int m_loads = 0;
    bool m_loading = false;
    bool m_failed = false;
};

// AfrmPlacedAccounts ("PlacedAccounts"): the placement register, earliest
// placement first, in the record browser with the full button bar (new rows
// appended at the end of the grid) and Command1, which copies the earliest
// placement into a new-account window and opens it.
class PlacedAccountsWindow : public RecordBrowser
{
    Q_OBJECT

public:
    PlacedAccountsWindow(AppContext &context, const DataSource &source, QWidget *parent = nullptr);
    // Opens the register; a register that cannot be opened is named in one
    // message and the window stays open with an empty grid.
    bool load();
    // Command1. Returns the new-account window opened, or nullptr after a failure (shown).
    AddAccountDialog *copyEarliestPlacement();
    QPushButton *command1() const { return m_command1; }

signals:
    void addAccountOpened(AddAccountDialog *window);

private:
    DataSource m_source;
    QPushButton *m_command1 = nullptr;
};

// frmShowAdjustments ("AdjustmentTable"): the adjustments one at a time in
// twelve bound fields, in invoice-number order, and below them the grid of
// every adjustment of the current one's account, which follows the current
// row. "&Refresh" reads both again.
class AdjustmentsWindow : public RecordBrowser
{
    Q_OBJECT

public:
    AdjustmentsWindow(AppContext &context, const DataSource &source, QWidget *parent = nullptr);
    bool load();
    void refresh() override;

    QTableView *accountGrid() const { return m_childGrid; }
    const RecordSet &accountAdjustments() const { return m_children; }

private:
    void loadAccountAdjustments();

    DataSource m_source;
    RecordSet m_children;
    RecordSetModel *m_childModel = nullptr;
    QTableView *m_childGrid = nullptr;
};

// The picture of a window as a report: one landscape page with the title,
// the account and the date printed.
ReportDocument windowPictureReport(QWidget *window, const QString &account, const QDateTime &printedAt);

} // namespace torvale
