// The gallery pictures of the account reports and browsers.

#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/FailureLog.h"
#include "reports/ReportCommands.h"
#include "reports/ReportWindows.h"
#include "ui/ReportOutput.h"
#include "ui/ReportPreviewDialog.h"
#include "ui/ReportRenderer.h"

#include <QDir>
#include <QPrinter>

#include <cstdio>

namespace torvale {

// Captures the account reports for the screen's shown collector. Each report sits in its own
// block, so its window is destroyed before the next one is built. Every shot and every written
// file counts toward the result, but a failure only lowers ok and the later reports still run.
bool galleryReports(const GalleryPage &page)
{
    AccountScreen &screen = page.screen;
    AppContext &context = page.context;
    ReportCommands *commands = installReports(screen);
    const QString collector = screen.session().shownCollector();
    bool ok = true;

    // A report as it prints: the PDF written on a machine without a printer,
    // and its first page as a picture.
    auto printed = [&](const ReportDocument &report, const QString &name) {
        const QString pdf = QDir(page.folder).filePath(name + QStringLiteral(".pdf"));
        QString error;
        // writePdf returns the page count, and a positive count means success; the message goes to
        // standard output on success and to standard error otherwise.
        const int pages = ReportOutput::writePdf(report, context.clock().now(), pdf, &error);
        std::fprintf(pages > 0 ? stdout : stderr, "%s %s (%d pages)\n",
                     pages > 0 ? "Wrote" : "Could not write", qPrintable(QDir::toNativeSeparators(pdf)),
                     pages);
        // Only page 1 is pictured, at 96 dots per inch and landscape when the report is, then
        // saved as a PNG named like the PDF.
        const QImage image = ReportRenderer(report, context.clock().now()).pageImage(1, report.landscape, 96);
        const QString png = QDir(page.folder).filePath(name + QStringLiteral(".png"));
        const bool saved = image.save(png);
        std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "Wrote" : "Could not write",
                     qPrintable(QDir::toNativeSeparators(png)));
        // ok is captured by reference, so one report missing either its PDF or its PNG lowers the
        // whole function's result.
        ok = pages > 0 && saved && ok;
    };
    auto preview = [&](const ReportDocument &report, const QString &name) {
        QPrinter printer;
        // The printer page is set up for the report's orientation before the dialog is built on
        // it.
        ReportRenderer::preparePage(&printer, report.landscape);
        ReportPreviewDialog window(report, context.clock().now(), &printer, context.services(), &screen);
        window.setObjectName(name);
        window.resize(1100, 800);
        ok = saveGalleryShot(&window, page.folder) && ok;
    };

    {
        CollectorReportWindow balance(context, ReportStore::CollectorReport::Balance, collector, &screen);
        balance.load();
        ok = saveGalleryShot(&balance, page.folder) && ok;
        // The preview uses a different name from the printed files, so rptBalanceReportPreview.png
        // does not overwrite the page picture rptBalanceReport.png.
        preview(balance.reportDocument(), QStringLiteral("rptBalanceReportPreview"));
        printed(balance.reportDocument(), QStringLiteral("rptBalanceReport"));
    }
    {
        CollectorReportWindow debtor(context, ReportStore::CollectorReport::Debtor, collector, &screen);
        debtor.load();
        ok = saveGalleryShot(&debtor, page.folder) && ok;
        printed(debtor.reportDocument(), QStringLiteral("rptDebtorReport"));
    }
    {
        LastWorkedWindow lastWorked(context, collector, &screen);
        lastWorked.load();
        ok = saveGalleryShot(&lastWorked, page.folder) && ok;
        printed(lastWorked.reportDocument(), QStringLiteral("rptLastWorked"));
    }
    {
        QString account = screen.shownAccount();
        try {
            // An account with payments is preferred so the list has rows; when none is found or
            // the query throws, the shown account is kept.
            if (const auto paid = ReportStore::firstAccountWithPayments(*context.sharedConnection()))
                account = QString::number(*paid);
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Finding an account with payments"), e);
        }
        PaymentListWindow paid(context, &screen);
        paid.setAccount(account);
        paid.load();
        ok = saveGalleryShot(&paid, page.folder) && ok;
        printed(paid.reportDocument(), QStringLiteral("rptPayments"));
    }
    {
        PlacedAccountsWindow placed(context, commands->placementRegister(), &screen);
        placed.load();
        // The window is widened to 1300 by 600 before the grab.
        placed.resize(1300, 600);
        ok = saveGalleryShot(&placed, page.folder) && ok;
    }
    {
        AdjustmentsWindow adjustments(context, commands->adjustmentsSource(), &screen);
        adjustments.load();
        ok = saveGalleryShot(&adjustments, page.folder) && ok;
    }
    {
        // The account print.
        printed(windowPictureReport(&screen, screen.shownAccount(), context.clock().now()),
                QStringLiteral("rptAccountPrint"));
    }
    // The account print has no window of its own: it is a report built from the screen's picture
    // for the shown account, and it only goes through printed.
    return ok;
}

} // namespace torvale
