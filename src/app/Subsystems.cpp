/*
 * Adds each program area's commands to the account screen and provides the helpers the gallery
 * pages use to save a window as a PNG. registerSubsystems adds one named extension per area, plus
 * the FTP library notice for the About window. saveGalleryShot shows a window, lets pending events
 * run, grabs it and hides it again, naming the file after objectName, so two shots of one window
 * need different object names. saveComputedReportShot first waits for a computing report.
 */
#include "Subsystems.h"

#include "accounts/AccountScreenExtensions.h"
#include "accounts/AuditTrailWindow.h"
#include "aging/AgingCommands.h"
#include "aging/PortfolioAgingCommands.h"
#include "core/platform/ProgramInfo.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/FtpSession.h"
#include "ledger/LedgerCommands.h"
#include "mail/MailCommands.h"
#include "payments/PaymentCommands.h"
#include "reports/CollectionsCommands.h"
#include "reports/ReportCommands.h"
#include "reports/TrackingWindows.h"
#include "ui/ComputedReportWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>
#include <QWidget>

#include <cstdio>

namespace torvale {

void registerSubsystems()
{
    // One line per area; each adds its commands to the account screen.
    addAccountScreenExtension("payments", &installPayments);
    addAccountScreenExtension("reports", [](AccountScreen &screen) { installReports(screen); });
    addAccountScreenExtension("tracking", [](AccountScreen &screen) { installTracking(screen); });
    addAccountScreenExtension("history", [](AccountScreen &screen) { installAccountHistory(screen); });
    addAccountScreenExtension("aging", [](AccountScreen &screen) { installAging(screen); });
    addAccountScreenExtension("portfolio aging",
                              [](AccountScreen &screen) { installPortfolioAging(screen); });
    addAccountScreenExtension("collections", [](AccountScreen &screen) { installCollections(screen); });
    addAccountScreenExtension("mail", [](AccountScreen &screen) { installMail(screen); });
    addAccountScreenExtension("exchange", [](AccountScreen &screen) { installExchange(screen); });
    addAccountScreenExtension("ledger", &installLedger);
    // The libraries the areas link beyond the core, for the About window.
    addLibraryNotice(FtpSession::libraryNotice());
}

bool saveComputedReportShot(ComputedReportWindow &window, const char *noRows, const QString &folder)
{
    QElapsedTimer waited;
    waited.start();
    // Waits at most 120000 ms, two minutes, processing events for up to 50 ms at a time so the
    // computation's results can arrive.
    while (window.isComputing() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Still computing at the limit and an empty table both fail, and the window's status text goes
    // to standard error.
    if (window.isComputing() || window.table()->model()->rowCount() == 0) {
        std::fprintf(stderr, "%s: %s\n", noRows, qPrintable(window.statusText()));
        return false;
    }
    return saveGalleryShot(&window, folder);
}

bool saveGalleryShot(QWidget *window, const QString &folder)
{
    window->show();
    // Events run between show and grab so the window can lay itself out and paint before it is
    // captured.
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(window->objectName() + QStringLiteral(".png"));
    const bool ok = window->grab().save(path);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "Wrote" : "Could not write",
                 qPrintable(QDir::toNativeSeparators(path)));
    // The window is hidden again so later pages start without it on screen; a failed save still
    // hides it and returns false.
    window->hide();
    return ok;
}

} // namespace torvale
