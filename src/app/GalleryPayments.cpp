#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "core/platform/AppContext.h"
#include "payments/PaymentScreen.h"
#include "payments/InvoiceViewer.h"
#include "payments/PaymentCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

#include <cstdio>

namespace torvale {

bool galleryPayments(const GalleryPage &page)
{
    PaymentCommands *commands = installPayments(page.screen);
    bool ok = true;

    // The payment screen with the demo database's shared invoice found and
    // its first line tagged.
    if (PaymentScreen *payment = commands->openPaymentScreen()) {
        // The demo's shared invoice, typed with its leading zeros.
        if (auto *box = payment->findChild<QLineEdit *>(QStringLiteral("txtInvoice")))
            box->setText(QStringLiteral("00047110"));
        payment->findInvoice();
        if (auto *grid = payment->findChild<QTableWidget *>(QStringLiteral("MSFlexGrid1"));
            grid && grid->rowCount())
            emit grid->cellClicked(0, 8); // tag the first line
        ok = saveGalleryShot(payment, page.folder) && ok;
        payment->close();
    } else {
        std::fprintf(stderr, "The payment screen could not be opened\n");
        ok = false;
    }

    // The invoice viewer on the shown account.
    if (InvoiceViewer *viewer = commands->openViewer()) {
        viewer->search();
        if (viewer->isVisible() || !viewer->panelText(2).isEmpty())
            ok = saveGalleryShot(viewer, page.folder) && ok;
        viewer->close();
    }
    QApplication::processEvents();
    return ok;
}

} // namespace torvale
