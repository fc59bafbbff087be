/*
 * Builds a DbError whose what() text is its description, and the message shown when the server
 * refuses work.
 */
#include "core/db/DbError.h"

namespace torvale {

DbError::DbError(const QString &description, int code)
    : std::runtime_error(description.toStdString()), m_description(description), m_code(code)
{
}

QString permissionDeniedMessage(const QString &work)
{
    return QStringLiteral("Your sign-on does not allow %1.")
        .arg(work.isEmpty() ? QStringLiteral("this work") : work);
}

} // namespace torvale
