// The audit trail's windows in the gallery: the six Tracking logs and the
// shown account's history, over a few changes made for the pictures and
// taken back afterwards.
#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "accounts/AccountSession.h"
#include "accounts/AuditTrailWindow.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/FailureLog.h"
#include "reports/TrackingWindows.h"

namespace torvale {

// Makes sample changes inside the Transaction sample: the shown account's phone and contact, a new
// note, its first invoice, a remittance posting and the first GreenBook row. It then captures each
// log listed by AuditStore::logs() and the account history while those changes stand. Any DbError,
// including one raised while a window opens, is logged as ignored and fails the page.
bool galleryTracking(const GalleryPage &page)
{
    bool ok = true;
    try {
        Connection &db = *page.context.sharedConnection();
        Transaction sample(db);
        // With no shown account the statements target account 0.
        const QVariant account = page.screen.session().shownAccountNumber().value_or(0);
        db.exec(QStringLiteral(
                    "UPDATE Account SET Phone = '(713) 555-0142', Contact = 'Pat Lee' WHERE Account = ?"),
                {account});
        db.exec(QStringLiteral(
                    "INSERT INTO Notes (Account, Note, Code) VALUES (?, 'Promised a check by Friday.', "
                    "'PP')"),
                {account});
        db.exec(
            QStringLiteral("UPDATE Invoice SET ContactName = 'Accounts Payable', Phone1 = '(713) 555-0199' "
                           "WHERE RecId = (SELECT min(RecId) FROM Invoice WHERE Account = ?)"),
            {account});
        // The posting copies the lowest-serial invoice with a charge over 20 and pays 15 less than
        // that charge, for example 25 on a charge of 40; with no such invoice the insert is
        // skipped.
        const QVariant serial = db.scalar(QStringLiteral(
            "SELECT ItemSerialNumber FROM Invoice WHERE TotalCharge > 20 ORDER BY ItemSerialNumber LIMIT 1"));
        if (serial.isValid())
            db.exec(QStringLiteral(
                        "INSERT INTO APAYTARVIN (Account, Invoice, Airline, Origin, Destination, AirBill, "
                        "Payment, Page) SELECT CAST(Account AS TEXT), InvoiceNumber, '001', 'ORD', 'LAX', "
                        "CAST(ItemSerialNumber AS TEXT), TotalCharge - 15, 1 FROM Invoice WHERE "
                        "ItemSerialNumber = ? LIMIT 1"),
                    {serial});
        // The GreenBook row with the lowest RecId gets 10 added to its check amount.
        db.exec(QStringLiteral(
            "UPDATE GreenBook SET CheckAmount = CheckAmount + 10 WHERE RecId = (SELECT min(RecId) "
            "FROM GreenBook)"));
        for (const AuditStore::Log log : AuditStore::logs()) {
            TrackingLogWindow *window = openTrackingLog(page.screen, log);
            ok = saveGalleryShot(window, page.folder) && ok;
            // Each log window is deleted right after its shot, so only one is open at a time.
            delete window;
        }
        AccountHistoryWindow *history = openAccountHistory(page.screen);
        ok = saveGalleryShot(history, page.folder) && ok;
        delete history;
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("gallery: the audit trail's windows"), e);
        return false;
    }
    return ok;
}

} // namespace torvale
