#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "reports/CollectionsWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace torvale {

// The collections of the demo's last twelve months, with their chart.
bool galleryCollections(const GalleryPage &page)
{
    AppContext &context = page.context;
    CollectionsWindow window(context, context.connectionString(),
                             Collections::Query::lastTwelveMonths(context.clock().today()), &page.screen);
    QElapsedTimer waited;
    waited.start();
    while (window.isComputing() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (window.isComputing() || window.model()->rowCount() == 0) {
        std::fprintf(stderr, "The collections have no rows: %s\n", qPrintable(window.statusText()));
        return false;
    }
    return saveGalleryShot(&window, page.folder);
}

} // namespace torvale
