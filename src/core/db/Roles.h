#pragma once

#include <QString>
#include <QStringList>

// The jobs of the agency's people, and the PostgreSQL group role of each.
// The program and `torvale-admin user --role` name a job ("collector"); the
// server knows it as a group role made by `torvale-admin init`
// ("torvale_collector"), which each person's login role is a member of.
namespace torvale::Roles {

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
