#pragma once

class QFont;
class QWidget;

namespace torvale {

// Widths and positions given in twips (1440 to the inch), as the windows were
// designed: on a screen of 96 dots to the inch with an 8-point system font
// whose letters average 5.5 dots. They become pixels at the screen's logical
// resolution (of the widget's screen, else the primary one), scaled by how
// much wider this program's font (the widget's, else the application's) is
// than that design font, so that the proportions hold and text fits.
int twipsToPixels(double twips, const QWidget *widget = nullptr);
double pixelsToTwips(int pixels, const QWidget *widget = nullptr);

// Pixels per twip for a font on a screen of `logicalDpi` dots to the inch.
double pixelsPerTwip(const QFont &font, double logicalDpi);

} // namespace torvale
