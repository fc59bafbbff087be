#include "ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace torvale {

namespace {

double logicalDpi(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

} // namespace

int twipsToPixels(double twips, const QWidget *widget)
{
    return int(std::lround(twips * logicalDpi(widget) / 1440.0));
}

double pixelsToTwips(int pixels, const QWidget *widget)
{
    return pixels * 1440.0 / logicalDpi(widget);
}

} // namespace torvale
