#pragma once

#include <QString>

class QWidget;

namespace torvale {

class AccountScreen;
class AppContext;

// Registers, once, the installers that wire every area's commands into the
// account screen (see accounts/AccountScreenExtensions.h). main() and the
// gallery call it before the first account screen is built.
void registerSubsystems();

// Shows a window, saves its picture as <folder>/<objectName>.png, hides it;
// false (and a line on standard error) when the picture was not written.
bool saveGalleryShot(QWidget *window, const QString &folder);

class ComputedReportWindow;
// Waits (two minutes at the most) for a report window's figures and saves
// its picture; false (and `noRows` with the status line on standard error)
// when no rows came.
bool saveComputedReportShot(ComputedReportWindow &window, const char *noRows, const QString &folder);

// Each area's gallery pages: its windows in a typical state on the demo
// database, drawn over the loaded account screen. False when a picture was
// not written.
struct GalleryPage
{
    AccountScreen &screen;
    AppContext &context;
    QString folder;
};

bool galleryPayments(const GalleryPage &page);
bool galleryRemit(const GalleryPage &page);
bool galleryExchange(const GalleryPage &page);
bool galleryLedger(const GalleryPage &page);
bool galleryTracking(const GalleryPage &page);

} // namespace torvale
