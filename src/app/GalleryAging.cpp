/*
 * Renders two aging windows for the gallery from a GalleryPage, which carries the context, the
 * parent screen and the output folder. galleryAging finds an account through a demo invoice, reads
 * its company and runs the aging on it for the clock's day, and only then builds the window, so
 * the window's tables show freshly aged rows. galleryPortfolioAging builds a window that computes
 * its own report and hands it to saveComputedReportShot, which waits for rows before the grab.
 */
#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "aging/AgingStore.h"
#include "aging/AgingWindow.h"
#include "aging/PortfolioAgingWindow.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "demo/DemoData.h"

#include <cstdio>

namespace torvale {

// The aging window of the demo account whose lines lie on every bucket
// boundary, aged on the clock's day.
bool galleryAging(const GalleryPage &page)
{
    AppContext &context = page.context;
    qlonglong account = 0;
    QString company;
    try {
        const std::shared_ptr<Connection> connection = context.openConnection();
        // The account comes from the invoice the demo numbers as boundary 0; when no such row
        // exists the QVariant is invalid and the page fails with a message.
        const QVariant found =
            connection->scalar(QStringLiteral("SELECT Account FROM Invoice WHERE InvoiceNumber = ?"),
                               {QString::number(DemoData::boundaryInvoiceNumber(0))});
        if (!found.isValid()) {
            std::fprintf(stderr, "The aging window needs the demo's boundary account.\n");
            return false;
        }
        account = found.toLongLong();
        company =
            connection->scalar(QStringLiteral("SELECT Company FROM Account WHERE Account = ?"), {account})
                .toString();
        // Aging runs inside the try and before the window exists, so a DbError here ends the page
        // before anything is shown.
        AgingRun(*connection).run(account, context.clock().today());
    } catch (const DbError &e) {
        std::fprintf(stderr, "Aging for the gallery: %s\n", qPrintable(e.description()));
        return false;
    }
    AgingWindow window(
        context, account, [&context] { return context.openConnection(); }, &page.screen);
    window.setPanelText(2, QString::number(account));
    window.setPanelText(3, company);
    // The window is visible while LoadAgingTables fills it and hidden afterwards; saveGalleryShot
    // shows it again for the grab.
    window.show();
    window.LoadAgingTables();
    window.hide();
    return saveGalleryShot(&window, page.folder);
}

// The portfolio aging of the demo, as of the clock's day by collector.
bool galleryPortfolioAging(const GalleryPage &page)
{
    AppContext &context = page.context;
    PortfolioAging::Query query;
    query.asOf = context.clock().today();
    PortfolioAgingWindow window(context, context.connectionString(), query, &page.screen);
    return saveComputedReportShot(window, "The portfolio aging has no rows", page.folder);
}

} // namespace torvale
