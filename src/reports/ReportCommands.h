#pragma once

#include "reports/ReportSources.h"
#include "reports/ReportStore.h"
#include "ui/DialogRunner.h"

#include <QObject>
#include <QPointer>

class QAction;

namespace torvale {

class AccountScreen;
class AdjustmentsWindow;
class PlacedAccountsWindow;

// The account screen's commands of the account reports and browsers: the
// Reports menu (balance report, debtor report, last worked), "&Print..."
// (the picture of the account window), the "Payments" button, "&Placed
// Accounts" (Supervisor menu) and "A&djustments" (BookKeeper menu).
class ReportCommands : public QObject
{
    Q_OBJECT

public:
    ReportCommands(AccountScreen &screen, QObject *parent);

    // How the modal windows are run; tests play the user.
    void setDialogRunner(DialogRunner runner) { m_run = std::move(runner); }

    // "&Balance Report" / "&Debtor Report": the collector chooser with
    // "Show Report", then the report of the chosen collector.
    void collectorReport(ReportStore::CollectorReport kind);
    void lastWorked();
    void showPayments();
    PlacedAccountsWindow *placedAccounts();
    AdjustmentsWindow *adjustments();
    // "&Print...": false when nothing was printed (the failure shown).
    bool printAccount();

    // The settings in force (torvale.ini of the data folder).
    DataSource placementRegister() const;
    DataSource adjustmentsSource() const;

    QAction *placedAccountsItem() const { return m_placed; }
    QAction *adjustmentsItem() const { return m_adjustments; }

private:
    AccountScreen &m_screen;
    DialogRunner m_run;
    QAction *m_placed = nullptr;
    QAction *m_adjustments = nullptr;
    QPointer<PlacedAccountsWindow> m_placedWindow;
    QPointer<AdjustmentsWindow> m_adjustmentsWindow;

    friend ReportCommands *installReports(AccountScreen &screen);
};

// Wires the commands into the screen (once; a second call hands back the
// commands in place): shows the Reports menu, enables "Payments" and
// "&Print...", adds the two browser commands.
ReportCommands *installReports(AccountScreen &screen);

} // namespace torvale
