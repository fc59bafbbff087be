#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace torvale {

// The server address typed into the download window: a host name or an IP
// address, optionally followed by ":port".
struct ServerAddress
{
    QString host;
    int port = 21;
};

namespace ExchangeRules {

// The address typed by the user; none when it is not a host name or IP
// address with an optional port from 1 to 65535.
std::optional<ServerAddress> parseAddress(const QString &text);

// The name a dropped file is sent under: the part of its path after the last
// slash, backslash or colon, with every blank replaced by "_".
QString sendName(const QString &path);

// A name from the server's listing as a name in the inbox: the same name when
// it is one plain file name; none when it holds a folder part (a slash or a
// backslash), is "." or "..", is empty, or holds a control character.
std::optional<QString> inboxName(const QString &serverName);

// The names of a name-only listing (one per line, CR LF or LF), blank lines left out.
QStringList listingNames(const QByteArray &listing);

// Whether plain (unencrypted) FTP is allowed for `host`: the comma- or
// blank-separated host list of the settings names it (in any letter case).
bool plainAllowed(const QString &host, const QString &plainHosts);

// The ftp:// address of the server's folder (empty: the login folder), ending
// in "/", and of a file in it. Every part is percent-encoded; a folder that
// starts with "/" is taken from the server's root.
QByteArray folderUrl(const ServerAddress &address, const QString &folder);
QByteArray fileUrl(const ServerAddress &address, const QString &folder, const QString &name);

} // namespace ExchangeRules
} // namespace torvale
