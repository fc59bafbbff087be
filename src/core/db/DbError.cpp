#include "core/db/DbError.h"

namespace torvale {

DbError::DbError(const QString &description, int code)
    : std::runtime_error(description.toStdString()), m_description(description), m_code(code)
{
}

} // namespace torvale
