#pragma once

#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace torvale {

// The names of the top-level windows still visible: a GUI test checks after
// each case that it left none open.
inline QStringList visibleTopLevelWindows()
{
    QApplication::processEvents();
    QStringList open;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            open << w->objectName();
    }
    return open;
}

} // namespace torvale
