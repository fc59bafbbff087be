// The gallery pictures of the account reports and browsers.

#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/Connection.h"
#include "core/DbError.h"
#include "core/FailureLog.h"
#include "reports/ReportCommands.h"
#include "reports/ReportWindows.h"
#include "ui/ReportPreviewDialog.h"
#include "ui/ReportRenderer.h"

#include <QDir>
#include <QPrinter>

#include <cstdio>

namespace torvale {

bool galleryReports(const GalleryPage &page)
{
    AccountScreen &screen = page.screen;
    AppContext &context = page.context;
    ReportCommands *commands = installReports(screen);
    const QString collector = screen.session().shownCollector();
    bool ok = true;

    auto preview = [&](const ReportDocument &report, const QString &name) {
        QPrinter printer;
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
        preview(balance.reportDocument(), QStringLiteral("rptBalanceReport"));
    }
    {
        CollectorReportWindow debtor(context, ReportStore::CollectorReport::Debtor, collector, &screen);
        debtor.load();
        ok = saveGalleryShot(&debtor, page.folder) && ok;
    }
    {
        LastWorkedWindow lastWorked(context, collector, &screen);
        lastWorked.load();
        ok = saveGalleryShot(&lastWorked, page.folder) && ok;
        preview(lastWorked.reportDocument(), QStringLiteral("rptLastWorked"));
    }
    {
        QString account = screen.shownAccount();
        try {
            if (const auto paid = ReportStore::firstAccountWithPayments(*context.sharedConnection()))
                account = QString::number(*paid);
        } catch (const DbError &e) {
            logIgnoredFailure(QStringLiteral("Finding an account with payments"), e);
        }
        ShowPaidWindow paid(context, &screen);
        paid.setAccount(account);
        ok = saveGalleryShot(&paid, page.folder) && ok;
        preview(paid.reportDocument(), QStringLiteral("rptPayments"));
    }
    {
        PlacedAccountsWindow placed(context, commands->placementRegister(), &screen);
        placed.load();
        placed.resize(1300, 600);
        ok = saveGalleryShot(&placed, page.folder) && ok;
    }
    {
        AdjustmentsWindow adjustments(context, commands->adjustmentsSource(), &screen);
        adjustments.load();
        ok = saveGalleryShot(&adjustments, page.folder) && ok;
    }
    {
        // The account print: the first page as it prints.
        const ReportDocument report = windowPictureReport(&screen, screen.shownAccount(), context.clock().now());
        const QImage image = ReportRenderer(report, context.clock().now()).pageImage(1, true, 96);
        const QString path = QDir(page.folder).filePath(QStringLiteral("rptAccountPrint.png"));
        const bool saved = image.save(path);
        std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "Wrote" : "Could not write",
                     qPrintable(QDir::toNativeSeparators(path)));
        ok = saved && ok;
    }
    return ok;
}

} // namespace torvale
