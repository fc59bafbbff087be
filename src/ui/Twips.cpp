/*
 * Converts twips to pixels and back through one factor: the screen's logical dots per inch over
 * 1440, times how much wider the font's average letter is than the design letter at that
 * resolution. For example, at 96 dpi a font averaging 6.6 pixels a letter gives a ratio of 6.6 /
 * 5.5 = 1.2, so 0.08 pixels per twip, and 1500 twips become 120 pixels.
 */
#include "ui/Twips.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace torvale {

namespace {

// The design font: its letters average 5.5 dots at 96 dots to the inch.
constexpr double designLetterWidth = 5.5;
constexpr double designDpi = 96.0;

const QString &alphabet()
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return letters;
}

double logicalDpi(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the design resolution of 96 is used.
    return screen ? screen->logicalDotsPerInchX() : designDpi;
}

double pixelsPerTwipOf(const QWidget *widget)
{
    return pixelsPerTwip(widget ? widget->font() : QApplication::font(), logicalDpi(widget));
}

} // namespace

double pixelsPerTwip(const QFont &font, double dpi)
{
    const QFontMetricsF metrics(font);
    // The average advance over the 52 letters of the alphabet.
    const double letter = metrics.horizontalAdvance(alphabet()) / alphabet().size();
    const double designLetter = designLetterWidth * dpi / designDpi;
    // A font that measures no width falls back to a ratio of 1, so the factor stays finite.
    const double fontRatio = letter > 0 ? letter / designLetter : 1.0;
    return dpi / 1440.0 * fontRatio;
}

int twipsToPixels(double twips, const QWidget *widget)
{
    // Rounded to the nearest pixel, halves away from zero.
    return int(std::lround(twips * pixelsPerTwipOf(widget)));
}

double pixelsToTwips(int pixels, const QWidget *widget)
{
    return pixels / pixelsPerTwipOf(widget);
}

} // namespace torvale
