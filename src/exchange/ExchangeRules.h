#pragma once

#include <QByteArray>
#include <QList>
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

// Names from the server are bytes: the listing and RETR carry them as the
// server stores them, and only the server's bytes fetch the file. A name
// that is valid UTF-8 is read as UTF-8; any other is read as Windows-1252
// (what the older servers that send such names use, and the code page of
// the program's own files), so "Z\xFCrich.csv" reads as "Zürich.csv".

// Why a name from the server is not fetched.
enum class NameRefusal {
    None,
    NotPlain,  // empty, "." or "..", or holds a folder part (a slash or a backslash)
    Invisible, // holds a control character (a line break among them), a format mark
               // (direction marks and overrides, zero-width characters, a byte-order
               // mark, a soft hyphen), a line or paragraph separator or an unassigned
               // code point: it could break the list or pass for another name
    TooLong    // longer than a name the inbox can hold (maxInboxNameBytes)
};

// The most bytes (UTF-8) of a name in the inbox: a file system name holds at
// most 255 bytes, and a fetched file is first written beside its name with
// seven more (".XXXXXX").
constexpr int maxInboxNameBytes = 248;

struct InboxName
{
    QString name; // the file's name in the inbox (the name's text, also when refused)
    NameRefusal refusal = NameRefusal::None;
    bool utf8 = true; // whether the server's name is valid UTF-8
};

// A name from the server's listing as a name in the inbox: its text (see
// above), refused for the reasons of NameRefusal. A name that is not UTF-8
// is stored under its Windows-1252 reading written in UTF-8, the name the list
// shows without its mark: not under the server's bytes, which would give the
// inbox a name that the program, the loader and the file manager (all UTF-8)
// can neither show nor type, nor under an escaped form ("Z%FCrich.csv"),
// safe but unreadable. The reading holds no byte that could reach another
// folder, and it is checked by the same rules as every other name.
InboxName inboxFileName(const QByteArray &serverName);
// The same for a name in UTF-8: the name when it is accepted.
std::optional<QString> inboxName(const QString &serverName);

// A name from the server as the list and the messages show it: its text, every
// character that NameRefusal::Invisible counts written as "<U+XXXX>" (so a
// line break or a direction mark is seen, and a name cannot pass for another),
// and " (not UTF-8)" after a name that is not UTF-8.
QString shownName(const QByteArray &serverName);

// The names of a name-only listing, as the server's bytes, blank lines left
// out. The server ends each name with CR LF, so when the listing holds a CR LF
// only CR LF ends a name (a line feed alone is part of the name, which is then
// refused); a listing without any CR LF is split at each line feed.
QList<QByteArray> listingNames(const QByteArray &listing);

// Whether plain (unencrypted) FTP is allowed for `host`: the comma- or
// blank-separated host list of the settings names it (in any letter case).
bool plainAllowed(const QString &host, const QString &plainHosts);

// The ftp:// address of the server's folder (empty: the login folder), ending
// in "/", and of a file in it. Every part is percent-encoded; a folder that
// starts with "/" is taken from the server's root.
QByteArray folderUrl(const ServerAddress &address, const QString &folder);
// A file's name is sent as its bytes (a name in text as UTF-8).
QByteArray fileUrl(const ServerAddress &address, const QString &folder, const QByteArray &name);
QByteArray fileUrl(const ServerAddress &address, const QString &folder, const QString &name);

} // namespace ExchangeRules
} // namespace torvale
