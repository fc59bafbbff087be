/*
 * Supplies the fallbacks for notify and question, each built on calls a subclass must implement.
 */
#include "core/platform/DesktopServices.h"

namespace torvale {

DesktopServices::~DesktopServices() = default;

void DesktopServices::notify(const QString &, const QString &)
{
    beep();
}

QString DesktopServices::programName()
{
    return QStringLiteral("Torvale");
}

MessageAnswer DesktopServices::question(const QString &text, const QString &title, MessageButtons buttons,
                                        MessageAnswer, MessageIcon icon)
{
    // The requested default answer is not passed on.
    return message(text, title, icon, buttons);
}

} // namespace torvale
