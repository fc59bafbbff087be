#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace torvale {

// What a window manager does when the active window has closed and nobody
// took the activation back (a message box and its window closing one after
// the other): it looks for another window to give the focus to and takes
// any visible one that accepts it, the ones kept on top first. A window
// that must never take the keyboard says so (Qt::WindowDoesNotAcceptFocus)
// and is passed over. Returns the window activated, or none.
inline QWidget *windowManagerFocusFallback()
{
    QWidget *chosen = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip ||
            w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
            continue;
        const bool onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (!chosen || (onTop && !chosen->windowFlags().testFlag(Qt::WindowStaysOnTopHint)))
            chosen = w;
    }
    if (chosen) {
        chosen->activateWindow();
        if (!QTest::qWaitFor([chosen] { return chosen->isActiveWindow(); }, 1000))
            QApplication::setActiveWindow(chosen);
    }
    return chosen;
}

} // namespace torvale
