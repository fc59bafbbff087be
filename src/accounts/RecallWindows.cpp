#include "accounts/RecallWindows.h"

#include <QScreen>
#include <QWidget>

namespace torvale::RecallWindows {

void setFixedDialogFlags(QWidget *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void centreOnScreen(QWidget *dialog)
{
    const QScreen *screen = dialog->screen();
    if (!screen)
        return;
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog->move(frame.topLeft());
}

} // namespace torvale::RecallWindows
