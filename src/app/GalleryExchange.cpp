#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "core/platform/AppContext.h"
#include "core/platform/DesktopServices.h"
#include "exchange/DownloadWindow.h"
#include "exchange/ExchangeSettings.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>

namespace torvale {

// The download window after a listing and a fetch, and while dropped files
// wait to be sent over a host configured for plain FTP. (The invoice e-mail
// has no window of its own: it hands the message to the mail program.)
bool galleryExchange(const GalleryPage &page)
{
    bool ok = true;
    ExchangeSettings settings = ExchangeSettings::read(page.context);
    settings.address = QStringLiteral("192.0.2.10:2121");
    settings.loginName = QStringLiteral("agency");
    {
        DownloadWindow window(page.context, settings, &page.screen);
        window.lstData->addItems({QStringLiteral("NEWACCTS.DAT"), QStringLiteral("INVOICES 0309.CSV"),
                                  QStringLiteral("PAYMENTS.DAT"), QStringLiteral("README.TXT")});
        window.lstData->item(0)->setSelected(true);
        window.lstData->item(1)->setSelected(true);
        window.lblGET->setText(QStringLiteral("Receiving:\nINVOICES 0309.CSV"));
        window.lblBR->setText(QStringLiteral("1,482,310"));
        window.sbrPanel[3]->setText(QStringLiteral("Fetched 2 file(s) into ") +
                                    QDir::toNativeSeparators(settings.inbox));
        ok = saveGalleryShot(&window, page.folder) && ok;
    }
    {
        settings.plainHosts = QStringLiteral("192.0.2.10");
        DownloadWindow window(page.context, settings, &page.screen);
        window.setObjectName(QStringLiteral("frmDownload_Sending"));
        window.queueFiles({QDir(page.context.dataFolder()).filePath(QStringLiteral("Remit Report.txt")),
                           QDir(page.context.dataFolder()).filePath(QStringLiteral("Done.dat"))});
        ok = saveGalleryShot(&window, page.folder) && ok;
        page.context.services().setBusyPointer(false);
    }
    return ok;
}

} // namespace torvale
