/*
 * Holds the fixed list of note status codes. It is built once, on the first call, as a
 * function-local static and returned by reference, so every caller shares one list in the order
 * written.
 */
#include "core/values/NoteCodes.h"

namespace torvale {

const QStringList &noteCodes()
{
    static const QStringList list{
        QStringLiteral("Active Account"),     QStringLiteral("Aging Required"),
        QStringLiteral("No Responce"),        QStringLiteral("Out of Business"),
        QStringLiteral("Paid in Full"),       QStringLiteral("Partial Payment"),
        QStringLiteral("Reassigned Account"), QStringLiteral("Rebill Account"),
        QStringLiteral("Received Payment"),   QStringLiteral("Review Account"),
        QStringLiteral("Wrong Tax"),          QStringLiteral("Wrong Rate"),
    };
    return list;
}

} // namespace torvale
