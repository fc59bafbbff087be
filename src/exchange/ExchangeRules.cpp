#include "ExchangeRules.h"

#include "core/files/TextFile.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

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
    // The port group may hold up to five digits, so 99999 can match; the range check then refuses
    // ":70000" and ":0".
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

namespace {

// The name's text and whether its bytes are valid UTF-8.
QString nameText(const QByteArray &serverName, bool *utf8)
{
    // A byte-order mark is kept as a character (and so refused), not dropped.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(serverName);
    *utf8 = !decoder.hasError();
    // A decode error anywhere in the bytes makes the whole name fall back to Windows-1252, so no
    // name is read partly in one encoding and partly in the other.
    return *utf8 ? text : TextFile::decodeCp1252(serverName);
}

bool invisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

InboxName inboxFileName(const QByteArray &serverName)
{
    InboxName result;
    result.name = nameText(serverName, &result.utf8);
    const QString &text = result.name;
    // The checks run in this order and the first that fails sets the refusal, so an empty name is
    // NotPlain, never TooLong.
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..") ||
        text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'))) {
        result.refusal = NameRefusal::NotPlain;
        return result;
    }
    const QList<uint> codePoints = text.toUcs4();
    if (std::any_of(codePoints.cbegin(), codePoints.cend(), [](uint c) { return invisible(char32_t(c)); })) {
        result.refusal = NameRefusal::Invisible;
        return result;
    }
    // The limit counts the UTF-8 bytes of the decoded text. A Windows-1252 name can therefore
    // grow: "\xFC" is one byte on the server but "ü" is two here.
    if (text.toUtf8().size() > maxInboxNameBytes) {
        result.refusal = NameRefusal::TooLong;
        return result;
    }
    return result;
}

std::optional<QString> inboxName(const QString &serverName)
{
    // The text is re-encoded as UTF-8 and judged by the same rules; any refusal reason is reduced
    // to none.
    const InboxName result = inboxFileName(serverName.toUtf8());
    if (result.refusal != NameRefusal::None)
        return std::nullopt;
    return result.name;
}

QString shownName(const QByteArray &serverName)
{
    bool utf8 = true;
    const QString text = nameText(serverName, &utf8);
    QString shown;
    shown.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        if (invisible(char32_t(c)))
            shown += QStringLiteral("<U+%1>").arg(
                QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        else
            shown += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
    if (!utf8)
        shown += QStringLiteral(" (not UTF-8)");
    return shown;
}

QList<QByteArray> listingNames(const QByteArray &listing)
{
    // One terminator is chosen for the whole listing: a single CR LF anywhere makes a lone LF part
    // of a name.
    const QByteArray end = listing.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> names;
    qsizetype from = 0;
    while (from < listing.size()) {
        qsizetype to = listing.indexOf(end, from);
        if (to < 0)
            to = listing.size();
        // Empty pieces are skipped, so "a\r\n\r\nb" gives "a" and "b". A final piece without a
        // terminator is still kept, and from then passes size, which ends the loop.
        if (to > from)
            names << listing.mid(from, to - from);
        from = to + end.size();
    }
    return names;
}

bool plainAllowed(const QString &host, const QString &plainHosts)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList hosts = plainHosts.split(separators, Qt::SkipEmptyParts);
    // Each host must match an entry whole, ignoring letter case: "ftp.a.example, ftp.b.example"
    // splits into two entries, and "a.example" matches neither.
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

QByteArray fileUrl(const ServerAddress &address, const QString &folder, const QByteArray &name)
{
    // The name's bytes are escaped as they are, so a non-UTF-8 byte 0xFC goes out as "%FC", and
    // the server receives its own bytes back.
    return folderUrl(address, folder) + name.toPercentEncoding();
}

QByteArray fileUrl(const ServerAddress &address, const QString &folder, const QString &name)
{
    return fileUrl(address, folder, name.toUtf8());
}

} // namespace torvale::ExchangeRules
