#pragma once

#include <QString>
#include <QStringList>

namespace torvale::Roles {

// The four jobs as the program and `torvale-admin user --role` name them.
inline QString collector()
{
    return QStringLiteral("collector");
}
inline QString supervisor()
{
    return QStringLiteral("supervisor");
}
inline QString bookkeeper()
{
    return QStringLiteral("bookkeeper");
}
inline QString administrator()
{
    return QStringLiteral("administrator");
}

// The four jobs in that order.
inline QStringList jobs()
{
    return {collector(), supervisor(), bookkeeper(), administrator()};
}

// The server's group role of a job ("collector" -> "torvale_collector"); empty
// for a name that is not one of the four jobs.
inline QString groupRole(const QString &job)
{
    const QString name = job.trimmed().toLower();
    return jobs().contains(name) ? QStringLiteral("torvale_") + name : QString();
}

} // namespace torvale::Roles
