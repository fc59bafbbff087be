/*
 * Wires the account screen's report entries to their windows. installReports, run once per screen,
 * enables the Reports menu items, the Print item and the payments button, and adds the Placed
 * Accounts and Adjustments items, each leading to a ReportCommands method. Collector reports, Last
 * Worked and payments are windows built on the stack and run through m_run. Placed accounts and
 * adjustments are one window each that stays open, deletes itself on close and is tracked in
 * m_placedWindow or m_adjustmentsWindow.
 */
#include "reports/ReportCommands.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "accounts/ChooseCollectorDialog.h"
#include "accounts/DialogResults.h"
#include "accounts/ProgramSettings.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/DbError.h"
#include "core/platform/DesktopServices.h"
#include "reports/ReportWindows.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QToolButton>

namespace torvale {

ReportCommands::ReportCommands(AccountScreen &screen, QObject *parent) : QObject(parent), m_screen(screen) {}

// The settings file is read on each call, and the call is made only when a new window is built, so
// a changed setting takes effect the next time the window opens.
DataSource ReportCommands::placementRegister() const
{
    AppContext &context = m_screen.context();
    const ProgramSettings settings(context.settingsFile());
    return ReportSources::placementRegister(settings.value(ReportSources::registerKey()),
                                            context.connectionString(), context.dataFolder());
}

// Like placementRegister: the adjustments setting is read anew each time a window is built.
DataSource ReportCommands::adjustmentsSource() const
{
    AppContext &context = m_screen.context();
    const ProgramSettings settings(context.settingsFile());
    return ReportSources::adjustments(settings.value(ReportSources::adjustmentsKey()),
                                      context.connectionString());
}

void ReportCommands::collectorReport(ReportStore::CollectorReport kind)
{
    // Slot 0 of the dialog results carries the report's name into the chooser and the chosen
    // collector back out.
    const bool balance = kind == ReportStore::CollectorReport::Balance;
    DialogResults &results = m_screen.dialogResults();
    results.setValue(0, balance ? QStringLiteral("Balance Report") : QStringLiteral("Debtor Report"));
    std::shared_ptr<Connection> connection;
    // Without a connection the error is shown and no chooser opens.
    try {
        connection = m_screen.context().sharedConnection();
    } catch (const DbError &e) {
        m_screen.context().services().message(e.description());
        return;
    }
    QString collector;
    {
        ChooseCollectorDialog chooser(results, connection, &m_screen);
        chooser.setButtonCaption(tr("Show Report"));
        const int answer = m_run(chooser);
        chooser.setButtonCaption(tr("Use Filter"));
        if (answer != QDialog::Accepted)
            return;
        collector = results.value(0);
    }
    // "Select One" names no collector.
    if (collector.trimmed().isEmpty() || collector == tr("Select One"))
        return;
    // The report window lives on the stack, so it lasts only as long as m_run keeps this call
    // going.
    CollectorReportWindow report(m_screen.context(), kind, collector, &m_screen);
    report.load();
    m_run(report);
}

void ReportCommands::lastWorked()
{
    // Opens on the collector the session shows.
    LastWorkedWindow window(m_screen.context(), m_screen.session().shownCollector(), &m_screen);
    window.load();
    m_run(window);
}

void ReportCommands::showPayments()
{
    // The window reads the payments each time it becomes active.
    PaymentListWindow window(m_screen.context(), &m_screen);
    // Starts on the account the screen shows.
    window.setAccount(m_screen.shownAccount());
    m_run(window);
}

PlacedAccountsWindow *ReportCommands::placedAccounts()
{
    // An open window is shown maximized again and brought to the front instead of a second one
    // being built.
    if (m_placedWindow) {
        m_placedWindow->showMaximized();
        m_placedWindow->raise();
        m_placedWindow->activateWindow();
        return m_placedWindow;
    }
    auto *window = new PlacedAccountsWindow(m_screen.context(), placementRegister(), &m_screen);
    // The window frees itself when closed; load follows showMaximized, so the window is on screen
    // before its data is read.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_placedWindow = window;
    window->showMaximized();
    window->load();
    return window;
}

AdjustmentsWindow *ReportCommands::adjustments()
{
    // As for placed accounts, but the window is shown at its normal size.
    if (m_adjustmentsWindow) {
        m_adjustmentsWindow->show();
        m_adjustmentsWindow->raise();
        m_adjustmentsWindow->activateWindow();
        return m_adjustmentsWindow;
    }
    auto *window = new AdjustmentsWindow(m_screen.context(), adjustmentsSource(), &m_screen);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_adjustmentsWindow = window;
    window->show();
    window->load();
    return window;
}

bool ReportCommands::printAccount()
{
    DesktopServices &services = m_screen.context().services();
    // The account is printed as a picture of the screen, stamped with the clock's time.
    const ReportDocument report =
        windowPictureReport(&m_screen, m_screen.shownAccount(), m_screen.context().clock().now());
    const PrintOutcome outcome = services.printReport(report);
    // A failed print shows its error and reports false to the caller.
    if (!outcome.ok()) {
        services.message(outcome.error);
        return false;
    }
    // Printed: nothing more to say. Without a printer the user is told where the file went.
    if (!outcome.savedAs.isEmpty())
        services.message(QStringLiteral("There is no printer on this computer. The account was saved as\n%1")
                             .arg(QDir::toNativeSeparators(outcome.savedAs)),
                         QStringLiteral("Printing the account..."), MessageIcon::Information);
    return true;
}

ReportCommands *installReports(AccountScreen &screen)
{
    // Installed once: a second call hands back the commands already in place.
    if (auto *installed = screen.findChild<ReportCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    // Parented to the screen, which owns it and which the findChild check above searches.
    auto *commands = new ReportCommands(screen, &screen);
    const AccountScreenMenus &menus = screen.menus();

    // The Reports menu is the only way to the three reports: offered.
    menus.mnuReports->menuAction()->setVisible(true);
    menus.mnuReports->menuAction()->setEnabled(true);
    // Every Reports action with the given object name is enabled and connected; a name that
    // matches no action connects nothing.
    auto reportItem = [&](const char *name, auto command) {
        for (QAction *a : menus.mnuReports->actions()) {
            if (a->objectName() == QLatin1String(name)) {
                a->setEnabled(true);
                QObject::connect(a, &QAction::triggered, commands, command);
            }
        }
    };
    reportItem("mnuBalanceReport",
               [commands] { commands->collectorReport(ReportStore::CollectorReport::Balance); });
    reportItem("mnuDebtorReport",
               [commands] { commands->collectorReport(ReportStore::CollectorReport::Debtor); });
    reportItem("mnuLastWorked", [commands] { commands->lastWorked(); });

    menus.mnuPrint->setEnabled(true);
    QObject::connect(menus.mnuPrint, &QAction::triggered, commands, [commands] { commands->printAccount(); });

    // The payments button on the screen's form opens the payment list for the shown account.
    QToolButton *payments = screen.form().cmdPayments;
    payments->setEnabled(true);
    QObject::connect(payments, &QToolButton::clicked, commands, [commands] { commands->showPayments(); });

    // These two items are added, not looked up, so the single install guarded above is what keeps
    // them from appearing twice.
    commands->m_placed = menus.mnuSupervisor->addAction(QObject::tr("&Placed Accounts"));
    commands->m_placed->setObjectName(QStringLiteral("mnuPlacedAccounts"));
    QObject::connect(commands->m_placed, &QAction::triggered, commands,
                     [commands] { commands->placedAccounts(); });
    commands->m_adjustments = menus.mnuBookKeeper->addAction(QObject::tr("A&djustments"));
    commands->m_adjustments->setObjectName(QStringLiteral("mnuAdjustments"));
    QObject::connect(commands->m_adjustments, &QAction::triggered, commands,
                     [commands] { commands->adjustments(); });
    return commands;
}

} // namespace torvale
