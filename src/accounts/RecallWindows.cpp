/*
 * Gives every recall window one set of flags: a fixed-size dialog with only title, system menu and
 * close box.
 */
#include "accounts/RecallWindows.h"

#include <QScreen>
#include <QWidget>

namespace torvale::RecallWindows {

void setFixedDialogFlags(QWidget *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

} // namespace torvale::RecallWindows
