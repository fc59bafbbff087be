#pragma once

class QWidget;

namespace torvale {

// Places a window in the middle of its screen (the primary screen when it
// has none yet); windows call it when they are shown.
void centreOnScreen(QWidget *window);

} // namespace torvale
