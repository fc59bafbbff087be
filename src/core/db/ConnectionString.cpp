/*
 * Reads "key=value;" text into a map keyed by canonical lower-case names, mapping aliases to one
 * name and refusing unknown keys, repeated keys, passwords and control characters. It then checks
 * the values the chosen provider needs. parse fills m_values, and every accessor below reads only
 * that map, adding defaults for PostgreSQL's host and port. The static builders go the other way:
 * they make text that parse reads back to the same path or value.
 */
#include "core/db/ConnectionString.h"

#include "core/db/DbError.h"

#include <QDir>
#include <QSysInfo>

#include <algorithm>

namespace torvale {

namespace {

// A message names where the fault is and what kind it is, never the text
// around it: a password pasted into the string must not be shown.
[[noreturn]] void fail(const QString &what)
{
    throw DbError(QStringLiteral("Invalid connection string: %1").arg(what), DbError::BadConnectionString);
}

// simplified() trims and turns each inner run of whitespace into one space, so "User   ID" and "
// uid " both become "user id". Names with no alias come back lower-cased as they are, so
// "password" keeps its own name for parse to refuse.
QString canonicalKey(const QString &key)
{
    const QString k = key.simplified().toLower();
    if (k == QLatin1String("server"))
        return QStringLiteral("host");
    if (k == QLatin1String("uid") || k == QLatin1String("user") || k == QLatin1String("username"))
        return QStringLiteral("user id");
    if (k == QLatin1String("dbname") || k == QLatin1String("initial catalog"))
        return QStringLiteral("database");
    if (k == QLatin1String("ssl mode"))
        return QStringLiteral("sslmode");
    if (k == QLatin1String("target_session_attrs") || k == QLatin1String("targetsessionattrs"))
        return QStringLiteral("target session attrs");
    if (k == QLatin1String("application_name") || k == QLatin1String("applicationname"))
        return QStringLiteral("application name");
    return k;
}

// Expects a canonical key; "password" and "pwd" are not listed, but parse refuses them with their
// own message before it asks here.
bool isKnownKey(const QString &key)
{
    static const QStringList known{QStringLiteral("provider"),
                                   QStringLiteral("data source"),
                                   QStringLiteral("host"),
                                   QStringLiteral("port"),
                                   QStringLiteral("database"),
                                   QStringLiteral("user id"),
                                   QStringLiteral("sslmode"),
                                   QStringLiteral("search path"),
                                   QStringLiteral("statement timeout"),
                                   QStringLiteral("keepalive"),
                                   QStringLiteral("target session attrs"),
                                   QStringLiteral("application name")};
    return known.contains(key);
}

// Refuses characters of Unicode categories Cc and Cf, such as tab, newline or a zero-width space;
// an ordinary space passes.
bool isPrintable(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

} // namespace

const QStringList &ConnectionString::sslModes()
{
    static const QStringList modes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                   QStringLiteral("prefer"),    QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

const QStringList &ConnectionString::targetSessionAttrs()
{
    static const QStringList attrs{QStringLiteral("any"),       QStringLiteral("read-write"),
                                   QStringLiteral("read-only"), QStringLiteral("primary"),
                                   QStringLiteral("standby"),   QStringLiteral("prefer-standby")};
    return attrs;
}

// Backslashes are doubled before quotes are escaped, so the backslash added before a quote is not
// doubled again: O'Brien\x becomes 'O\'Brien\\x'.
QString ConnectionString::conninfoValue(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    result.m_text = text;
    // Positions are 1-based because they are shown to the user in fault messages.
    QMap<QString, int> positions; // key -> 1-based position of its value
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // Skips whitespace and stray semicolons, so ";;" between pairs and a trailing ";" are
        // accepted.
        while (i < n && (text.at(i).isSpace() || text.at(i) == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        // A semicolon before the next '=' means this segment has no '='; in
        // "PROVIDER=SQLite;junk;Host=x" the fault names the position of "junk".
        if (eq < 0 || (semi >= 0 && semi < eq))
            fail(QStringLiteral("the text at position %1 is not of the form key=value").arg(i + 1));
        const int keyPosition = i + 1;
        const QString key = canonicalKey(text.mid(i, eq - i));
        if (key.isEmpty())
            fail(QStringLiteral("a value at position %1 has no key").arg(eq + 1));
        i = eq + 1;
        // Only plain spaces are skipped here, so a value counts as quoted only when its quote
        // follows spaces alone.
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        const int valuePosition = i + 1;
        QString value;
        // Inside quotes a doubled quote stands for one ("a""b" gives a"b), and semicolons belong
        // to the value.
        if (i < n && text.at(i) == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text.at(i++);
                if (c == QLatin1Char('"')) {
                    if (i < n && text.at(i) == QLatin1Char('"')) {
                        value += c;
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += c;
            }
            if (!closed)
                fail(QStringLiteral("the quoted value at position %1 is not closed").arg(valuePosition));
            while (i < n && text.at(i) == QLatin1Char(' '))
                ++i;
            // After the closing quote only spaces, then a ';' or the end of the text, may follow.
            if (i < n && text.at(i) != QLatin1Char(';'))
                fail(QStringLiteral("text follows the quoted value at position %1").arg(i + 1));
        } else {
            // An unquoted value runs to the next ';' and is trimmed; i is left on that ';' for the
            // skip at the top of the loop.
            const int end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end < 0 ? n : end;
        }
        // Checked before isKnownKey so the message says why the key is refused instead of calling
        // it unknown; the value itself is never put into the message.
        if (key == QLatin1String("password") || key == QLatin1String("pwd"))
            fail(QStringLiteral("a password does not belong in the connection string; "
                                "use the PostgreSQL password file, a service file or PGPASSWORD"));
        if (!isKnownKey(key))
            fail(QStringLiteral("the key \"%1\" at position %2 is not known").arg(key).arg(keyPosition));
        // Duplicates are found after aliases are mapped, so "Server=a;Host=b" is a repeated key.
        if (result.m_values.contains(key))
            fail(QStringLiteral("the key \"%1\" at position %2 is given twice").arg(key).arg(keyPosition));
        if (!isPrintable(value))
            fail(QStringLiteral("the value at position %1 holds a control character").arg(valuePosition));
        // Keys are stored canonical and lower-case, matching value() and has(), which lower-case
        // their argument.
        result.m_values.insert(key, value);
        positions.insert(key, valuePosition);
    }

    if (!result.has(QStringLiteral("provider")))
        fail(QStringLiteral("no PROVIDER is given"));
    const QString provider = result.value(QStringLiteral("provider")).toLower();
    if (provider == QLatin1String("sqlite")) {
        result.m_provider = Provider::Sqlite;
        // For SQLite only Data Source is required; other known keys are accepted without a check.
        if (result.dataSource().isEmpty())
            fail(QStringLiteral("no Data Source is given for SQLite"));
    } else if (provider == QLatin1String("postgresql") || provider == QLatin1String("postgres")) {
        result.m_provider = Provider::Postgres;
        // Several hosts are tried in their order ("db1,db2"); Port gives
        // one port for all of them or one for each.
        const int hostPosition = positions.value(QStringLiteral("host"));
        const QStringList hosts = result.hosts();
        if (result.has(QStringLiteral("host")) && hosts.size() > 1) {
            for (const QString &h : hosts) {
                if (h.isEmpty())
                    fail(QStringLiteral("the Host at position %1 names an empty host in its list")
                             .arg(hostPosition));
            }
        }
        if (result.has(QStringLiteral("port"))) {
            const int portPosition = positions.value(QStringLiteral("port"));
            const QStringList ports = result.value(QStringLiteral("port")).split(QLatin1Char(','));
            for (const QString &p : ports) {
                bool ok = false;
                const int port = p.trimmed().toInt(&ok);
                // Each entry is trimmed and must be 1 to 65535, so "5432, 5433" passes and "0" or
                // "70000" fails.
                if (!ok || port <= 0 || port > 65535)
                    fail(QStringLiteral("the Port at position %1 is not a port number (1 to 65535)")
                             .arg(portPosition));
            }
            // hosts() gives one entry when Host is absent, so two ports with no Host fail here, as
            // do three ports for two hosts.
            if (ports.size() > 1 && ports.size() != hosts.size())
                fail(QStringLiteral("the Port at position %1 gives %2 ports for %3 hosts; give one port, "
                                    "or one for each host")
                         .arg(portPosition)
                         .arg(ports.size())
                         .arg(hosts.size()));
        }
        if (result.has(QStringLiteral("target session attrs"))) {
            const QString attrs = result.value(QStringLiteral("target session attrs")).toLower();
            if (!targetSessionAttrs().contains(attrs))
                fail(QStringLiteral("the Target Session Attrs at position %1 is not one of %2")
                         .arg(positions.value(QStringLiteral("target session attrs")))
                         .arg(targetSessionAttrs().join(QStringLiteral(", "))));
            // Stored lower-cased, so later readers get the spelling listed in
            // targetSessionAttrs().
            result.m_values.insert(QStringLiteral("target session attrs"), attrs);
        }
        if (result.has(QStringLiteral("sslmode"))) {
            const QString mode = result.value(QStringLiteral("sslmode")).toLower();
            if (!sslModes().contains(mode))
                fail(QStringLiteral("the SSLMode at position %1 is not one of %2")
                         .arg(positions.value(QStringLiteral("sslmode")))
                         .arg(sslModes().join(QStringLiteral(", "))));
            // Stored lower-cased, so "Require" is read back as "require".
            result.m_values.insert(QStringLiteral("sslmode"), mode);
        }
    } else {
        fail(QStringLiteral("the PROVIDER at position %1 is not known (SQLite or PostgreSQL)")
                 .arg(positions.value(QStringLiteral("provider"))));
    }
    return result;
}

QString ConnectionString::forDataFolder(const QString &folder)
{
    // Trailing separators are dropped but a lone "/" is kept, so "C:\data\" gives
    // "C:/data/TORVALE.db" and "/" gives "/TORVALE.db".
    QString f = QDir::fromNativeSeparators(folder);
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    const QString path =
        f == QLatin1String("/") ? f + databaseFileName() : f + QLatin1Char('/') + databaseFileName();
    return forSqliteFile(path);
}

QString ConnectionString::forSqliteFile(const QString &path)
{
    // A path holding a separator or a quote is quoted, so the string parses back to the same path.
    const bool quote =
        path.contains(QLatin1Char(';')) || path.contains(QLatin1Char('"')) || path != path.trimmed();
    const QString value = quote ? QLatin1Char('"') +
                                      QString(path).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                                      QLatin1Char('"')
                                : path;
    return QStringLiteral("PROVIDER=SQLite;Data Source=") + value + QLatin1Char(';');
}

QString ConnectionString::host() const
{
    return hosts().join(QLatin1Char(','));
}

// Empty entries are kept; parse refuses them when the list has more than one host.
QStringList ConnectionString::hosts() const
{
    const QString h = value(QStringLiteral("host"));
    if (h.trimmed().isEmpty())
        return {QStringLiteral("127.0.0.1")};
    QStringList list = h.split(QLatin1Char(','));
    for (QString &one : list)
        one = one.trimmed();
    return list;
}

int ConnectionString::port() const
{
    // Only the first of the listed ports; 5432 when Port is absent.
    return has(QStringLiteral("port")) ? value(QStringLiteral("port")).section(QLatin1Char(','), 0, 0).toInt()
                                       : 5432;
}

QString ConnectionString::ports() const
{
    if (!has(QStringLiteral("port")))
        return QStringLiteral("5432");
    // Each entry is rewritten as the number it parses to, so " 5432 , 5433" becomes "5432,5433".
    QStringList list = value(QStringLiteral("port")).split(QLatin1Char(','));
    for (QString &one : list)
        one = QString::number(one.trimmed().toInt());
    return list.join(QLatin1Char(','));
}

QString ConnectionString::applicationName() const
{
    const QString given = value(QStringLiteral("application name"));
    if (!given.isEmpty())
        return given;
    const QString machine = QSysInfo::machineHostName();
    return QStringLiteral("Torvale on %1")
        .arg(machine.isEmpty() ? QStringLiteral("an unnamed host") : machine);
}

} // namespace torvale
