#pragma once

#include "accounts/AuditStore.h"
#include "accounts/AuditTrailWindow.h"

class QAction;

namespace torvale {

class AccountScreen;

// The Tracking menu's windows (frmDownloadLog, frmInvoiceLog, frmPaidLog,
// frmAdjustmentLog, frmCheckDepositLog, frmShortPayLog): one log of the
// audit trail each, one row per entry, newest first, with the filters,
// print and export of every audit window.
class TrackingLogWindow : public AuditTrailWindow
{
    Q_OBJECT

public:
    TrackingLogWindow(AppContext &context, AuditStore::Log log, QWidget *parent = nullptr);
    AuditStore::Log log() const { return m_log; }

private:
    AuditStore::Log m_log;
};

// Shows the Tracking menu and enables its six items (once; a second call
// changes nothing); each opens its log's window, or brings the open one
// forward, and reads it.
void installTracking(AccountScreen &screen);
// What an item does; returns the window.
TrackingLogWindow *openTrackingLog(AccountScreen &screen, AuditStore::Log log);
// The menu item of a log ("mnuDownloadLog", ...).
QString trackingItemName(AuditStore::Log log);

} // namespace torvale
