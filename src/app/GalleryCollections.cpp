#include "Subsystems.h"

#include "accounts/AccountScreen.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "reports/CollectionsWindow.h"

namespace torvale {

// The collections of the demo's last twelve months, with their chart.
bool galleryCollections(const GalleryPage &page)
{
    AppContext &context = page.context;
    CollectionsWindow window(context, context.connectionString(),
                             Collections::Query::lastTwelveMonths(context.clock().today()), &page.screen);
    return saveComputedReportShot(window, "The collections have no rows", page.folder);
}

} // namespace torvale
