#include "accounts/ProgramSettings.h"

#include <QSettings>

namespace torvale {

ProgramSettings::ProgramSettings(const QString &iniPath) : m_path(iniPath) {}

QString ProgramSettings::defaultAgencyWebHost()
{
    return QStringLiteral("https://www.dravo.example/");
}

QString ProgramSettings::agencyWebHost() const
{
    const QSettings ini(m_path, QSettings::IniFormat);
    const QString host = ini.value(QStringLiteral("Agency/WebHost")).toString().trimmed();
    return host.isEmpty() ? defaultAgencyWebHost() : host;
}

QString ProgramSettings::helpFile() const
{
    const QSettings ini(m_path, QSettings::IniFormat);
    return ini.value(QStringLiteral("Help/File")).toString().trimmed();
}

QString ProgramSettings::editorCommand() const
{
    const QSettings ini(m_path, QSettings::IniFormat);
    return ini.value(QStringLiteral("Editor/Command")).toString().trimmed();
}

QUrl ProgramSettings::agencyPage(const QString &page) const
{
    QString host = agencyWebHost();
    if (!host.contains(QLatin1String("://")))
        host.prepend(QStringLiteral("https://"));
    if (!host.endsWith(QLatin1Char('/')))
        host.append(QLatin1Char('/'));
    return QUrl(host).resolved(QUrl(page));
}

} // namespace torvale
