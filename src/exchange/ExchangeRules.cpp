#include "ExchangeRules.h"

#include <QRegularExpression>
#include <QUrl>

namespace torvale::ExchangeRules {

std::optional<ServerAddress> parseAddress(const QString &text)
{
    // A host name (labels of letters, digits and hyphens joined by dots) or
    // a dotted IPv4 address, then an optional port.
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-"
                       "9])?)*)(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    ServerAddress address;
    address.host = match.captured(1);
    if (match.hasCaptured(2) && !match.captured(2).isEmpty()) {
        const int port = match.captured(2).toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        address.port = port;
    }
    return address;
}

QString sendName(const QString &path)
{
    qsizetype cut = -1;
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, path.lastIndexOf(separator));
    QString name = path.mid(cut + 1);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

std::optional<QString> inboxName(const QString &serverName)
{
    if (serverName.isEmpty() || serverName == QLatin1String(".") || serverName == QLatin1String(".."))
        return std::nullopt;
    for (const QChar c : serverName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    return serverName;
}

QStringList listingNames(const QByteArray &listing)
{
    QStringList names;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            names << QString::fromUtf8(line);
    }
    return names;
}

bool plainAllowed(const QString &host, const QString &plainHosts)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList hosts = plainHosts.split(separators, Qt::SkipEmptyParts);
    return hosts.contains(host, Qt::CaseInsensitive);
}

QByteArray folderUrl(const ServerAddress &address, const QString &folder)
{
    QByteArray url = "ftp://" + address.host.toLatin1() + ':' + QByteArray::number(address.port) + '/';
    QString path = folder.trimmed();
    if (path.startsWith(QLatin1Char('/'))) {
        // An absolute folder: the first segment of the address is the root.
        url += "%2F";
        path.remove(0, 1);
    }
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += QUrl::toPercentEncoding(segment) + '/';
    return url;
}

QByteArray fileUrl(const ServerAddress &address, const QString &folder, const QString &name)
{
    return folderUrl(address, folder) + QUrl::toPercentEncoding(name);
}

} // namespace torvale::ExchangeRules
