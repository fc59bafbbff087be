#pragma once

class QWidget;

namespace torvale::RecallWindows {

// What the recall windows share: a fixed dialog without minimise and
// maximise buttons (kept out of the task bar by its owner), placed in the
// middle of its screen when shown (centreOnScreen, ui/WindowPlacement.h).
void setFixedDialogFlags(QWidget *dialog);

} // namespace torvale::RecallWindows
