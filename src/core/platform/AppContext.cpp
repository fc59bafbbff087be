/*
 * Holds what every window is handed and hands out database connections. The shared connection is
 * opened on first request and kept in m_shared until replaced or closed. Connections to the
 * program's own database carry the stored credential.
 */
#include "core/platform/AppContext.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"

#include <QDir>

namespace torvale {

AppContext::AppContext(DesktopServices &services, Clock &clock, const QString &dataFolder,
                       const QString &connectionString)
    : m_services(services), m_clock(clock), m_dataFolder(dataFolder), m_connectionString(connectionString)
{
}

QString AppContext::settingsFile() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("torvale.ini"));
}

QString AppContext::connectionString() const
{
    // An empty string given at start-up falls back to the data folder's embedded database.
    if (!m_connectionString.isEmpty())
        return m_connectionString;
    return ConnectionString::forDataFolder(m_dataFolder);
}

std::shared_ptr<Connection> AppContext::sharedConnection()
{
    if (!m_shared)
        m_shared = openConnection();
    return m_shared;
}

std::shared_ptr<Connection> AppContext::replaceSharedConnection()
{
    m_shared = openConnection();
    return m_shared;
}

std::shared_ptr<Connection> AppContext::openConnection() const
{
    return Connection::open(connectionString(), m_credential);
}

std::shared_ptr<Connection> AppContext::openConnection(const QString &connectionString) const
{
    // The comparison is on the exact text, so a differently written string for the same database
    // opens without the credential.
    if (connectionString == this->connectionString())
        return openConnection();
    return Connection::open(connectionString);
}

void AppContext::closeSharedConnection()
{
    m_shared.reset();
}

} // namespace torvale
