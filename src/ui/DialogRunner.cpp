#include "ui/DialogRunner.h"

#include <QApplication>
#include <QPointer>

namespace torvale {

int DialogRunner::execModal(QDialog &dialog)
{
    const QPointer<QWidget> owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const int result = dialog.exec();
    if (!owner || !owner->isVisible() || dialog.isVisible())
        return result;
    // Only when the activation is not already elsewhere: a window the
    // dialog opened (a report, the payment screen) keeps it.
    const QWidget *active = QApplication::activeWindow();
    if (!active || active == &dialog || active == owner)
        owner->activateWindow();
    return result;
}

} // namespace torvale
