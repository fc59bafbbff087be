/*
 * Puts each ledger window through one typical action and captures it, all on the shared connection
 * and the clock's date. One sample check feeds the searches and the update window: the check
 * entered most often, with the latest receipt date among ties. The cash-receipt report covers the
 * thirty days up to today and is saved twice, as a PDF and as a picture of its preview. A failed
 * shot only lowers the result and later windows still run, but a DbError ends the page at once.
 */
#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "ledger/DatesWindow.h"
#include "ledger/FindCheckWindow.h"
#include "ledger/LedgerRules.h"
#include "ledger/LedgerStore.h"
#include "ledger/LedgerWidgets.h"
#include "ledger/LedgerWindow.h"
#include "ledger/SearchCheckWindow.h"
#include "ledger/CheckResultsWindow.h"
#include "ledger/UpdateCheckWindow.h"
#include "ui/FlexGrid.h"
#include "ui/ReportOutput.h"
#include "ui/ReportPreviewDialog.h"

#include <QDir>
#include <QLineEdit>
#include <QPrinter>

#include <cstdio>

namespace torvale {

// The ledger book's windows on the demo database: the ledger at its first
// entry, the searches with what they found, the update window with a row
// chosen, the dates window and the cash-receipt report of the month.
bool galleryLedger(const GalleryPage &page)
{
    AppContext &context = page.context;
    QWidget *parent = &page.screen;
    bool ok = true;
    try {
        Connection &c = *context.sharedConnection();
        const QDate today = context.clock().now().date();
        // A check of the book to look for: one that was entered twice, if any.
        const QueryResult checks =
            c.query(QStringLiteral("SELECT checkno, datereceived, accountnumber, checkamount FROM greenbook "
                                   "GROUP BY checkno, datereceived, accountnumber, checkamount "
                                   "ORDER BY count(*) DESC, datereceived DESC"));
        // With an empty book the sample is an empty list, so checkNo becomes an empty string and
        // the received date falls back to today.
        const QVariantList sample = checks.rows.empty() ? QVariantList() : checks.rows.front();
        const QString checkNo = sample.value(0).toString();
        const QDate received = checks.rows.empty() ? today : sample.value(1).toDate();

        LedgerWindow ledger(context, parent);
        // Both ledger shots need loaded data; when load fails they are skipped without lowering
        // ok.
        if (ledger.load()) {
            ok = saveGalleryShot(&ledger, page.folder) && ok;
            ledger.addNew();
            // saveGalleryShot names the file after objectName, so the rename gives the adding
            // state its own file, frmLedger_Adding.png.
            ledger.setObjectName(QStringLiteral("frmLedger_Adding"));
            ok = saveGalleryShot(&ledger, page.folder) && ok;
            ledger.cancelAdd();
        }

        SearchCheckWindow search(context, parent);
        search.mskSearchDt()->setText(LedgerRules::maskedDateText(received));
        search.search();
        ok = saveGalleryShot(&search, page.folder) && ok;

        FindCheckWindow find(parent);
        ok = saveGalleryShot(&find, page.folder) && ok;

        // The results window searches by account number, using the sample check's account from
        // column 2 of the query.
        CheckResultsWindow show(context, QStringLiteral("Account Number"), parent);
        show.txtSearch()->setText(sample.value(2).toString());
        show.findChecks();
        ok = saveGalleryShot(&show, page.folder) && ok;

        UpdateCheckWindow update(context, parent);
        // The update shot is taken only when load succeeds, after finding the sample check by
        // number and received date.
        if (update.load()) {
            update.txtCheckNo()->setText(checkNo);
            update.mskRDate()->setText(LedgerRules::maskedDateText(received));
            update.find();
            update.chooseRow(1);
            ok = saveGalleryShot(&update, page.folder) && ok;
        }

        DatesWindow dates(context, parent);
        dates.setWindowTitle(DatesWindow::cashReceiptCaption());
        ok = saveGalleryShot(&dates, page.folder) && ok;

        // The report range runs from thirty days before today through today, with both ends passed
        // to the store and the report.
        const QDate first = today.addDays(-30);
        const ReportDocument report = LedgerRules::cashReceiptReport(
            LedgerStore::cashReceipts(c, first, today), first, today, context.clock().now());
        // The report as it prints, beside the preview's picture.
        QString pdfError;
        const QString pdf = QDir(page.folder).filePath(QStringLiteral("rptCashReceipts.pdf"));
        // writePdf returns the number of pages written; zero counts as a failure, and its reason
        // comes back in pdfError.
        if (ReportOutput::writePdf(report, context.clock().now(), pdf, &pdfError) == 0) {
            std::fprintf(stderr, "Could not write %s: %s\n", qPrintable(pdf), qPrintable(pdfError));
            ok = false;
        }
        QPrinter printer;
        ReportPreviewDialog preview(report, context.clock().now(), &printer, context.services(), parent);
        preview.setObjectName(QStringLiteral("rptCashReceipts"));
        // A fixed size gives the preview picture the same dimensions on every run.
        preview.resize(1100, 800);
        ok = saveGalleryShot(&preview, page.folder) && ok;
    } catch (const DbError &e) {
        std::fprintf(stderr, "The ledger's gallery pages failed: %s\n", qPrintable(e.description()));
        return false;
    }
    return ok;
}

} // namespace torvale
