#pragma once

class QWidget;

namespace torvale {

// Widths and positions given in twips (1440 to the inch) in pixels at the
// screen's logical resolution (of the widget's screen, else the primary one).
int twipsToPixels(double twips, const QWidget *widget = nullptr);
double pixelsToTwips(int pixels, const QWidget *widget = nullptr);

} // namespace torvale
