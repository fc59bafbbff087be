// The batch commands' window in the gallery: the audit of a batch, per account.
#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "core/platform/AppContext.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/FailureLog.h"
#include "core/values/Money.h"
#include "payments/AuditInvoicesWindow.h"
#include "payments/RemitCommands.h"
#include "payments/RemitStore.h"

#include <QTemporaryDir>

namespace torvale {

// Shows the audit window for a remittance batch. When the work table is empty, four sample
// postings are first added inside the Transaction sample, which stays alive until auditInvoices
// has run. A DbError is logged as ignored and fails the page, and no window is captured.
bool galleryRemit(const GalleryPage &page)
{
    // The temporary folder given to RemitCommands is destroyed after commands, in reverse order of
    // declaration.
    QTemporaryDir folder;
    RemitCommands commands(page.context, &page.screen, folder.path());
    try {
        Connection &db = *page.context.sharedConnection();
        // A batch of a few postings on an empty work table, taken back afterwards.
        Transaction sample(db);
        // Sample rows are added only to an empty table; an existing batch is audited as it is.
        if (RemitStore::isEmpty(db)) {
            const QString insert = QStringLiteral("INSERT INTO APAYTARVIN (Account, Invoice, Airline, "
                                                  "Origin, Destination, AirBill, Payment, Page) "
                                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            const struct
            {
                const char *account, *invoice, *origin, *destination, *airBill;
                // Amounts are in cents: 1250 becomes 12.50 and 12345678 becomes 123,456.78 through
                // Money::fromCents.
                qint64 cents;
            } rows[] = {{"1207", "00123", "ORD", "LAX", "12345675", 1250},
                        {"1207", "00123", "JFK", "MIA", "23456786", 700},
                        {"1300", "00456", "SEA", "ANC", "34567897", 10005},
                        {"104512", "0098811", "DFW", "ORD", "45678908", 12345678}};
            // Every row gets airline 001 and page 0; only the account, invoice, route, air bill
            // and payment differ.
            for (const auto &r : rows)
                db.exec(insert, {QString::fromLatin1(r.account), QString::fromLatin1(r.invoice),
                                 QStringLiteral("001"), QString::fromLatin1(r.origin),
                                 QString::fromLatin1(r.destination), QString::fromLatin1(r.airBill),
                                 Money::fromCents(r.cents).toVariant(), 0});
        }
        // Auditing happens while the sample transaction is still open, so it sees the inserted
        // rows.
        commands.auditInvoices();
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("gallery: the sample batch for the audit window"), e);
        return false;
    }
    AuditInvoicesWindow *audit = commands.auditWindow();
    // With no audit window the page fails without a grab, and deleting the null pointer does
    // nothing.
    const bool ok = audit && saveGalleryShot(audit, page.folder);
    delete audit;
    return ok;
}

} // namespace torvale
