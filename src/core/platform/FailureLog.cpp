/*
 * Writes one warning line per ignored failure to the torvale.failures category. A database error
 * includes its code, and a standard exception its what() text.
 */
#include "core/platform/FailureLog.h"

#include "core/db/DbError.h"

namespace torvale {

Q_LOGGING_CATEGORY(lcFailures, "torvale.failures")

void logIgnoredFailure(const QString &what, const DbError &error)
{
    // noquote() keeps the strings from being printed inside quotation marks.
    qCWarning(lcFailures).noquote() << what << "failed and was ignored:" << error.description()
                                    << QStringLiteral("(code %1)").arg(error.number());
}

void logIgnoredFailure(const QString &what, const std::exception &error)
{
    qCWarning(lcFailures).noquote() << what
                                    << "failed and was ignored:" << QString::fromLocal8Bit(error.what());
}

void logIgnoredFailure(const QString &what)
{
    qCWarning(lcFailures).noquote() << what << "failed and was ignored: an unknown failure";
}

} // namespace torvale
