#include "core/platform/DesktopServices.h"

namespace torvale {

DesktopServices::~DesktopServices() = default;

QString DesktopServices::programName()
{
    return QStringLiteral("Torvale");
}

} // namespace torvale
