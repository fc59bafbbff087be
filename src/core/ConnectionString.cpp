/*
 * Parses and builds the semicolon-separated key=value strings that choose between SQLite and
 * PostgreSQL. parse() reads the pairs, folding key aliases and letter case into one canonical key,
 * and accepts double-quoted values with doubled quotes inside. It then checks the provider and the
 * fields that provider needs, throwing DbError with BadConnectionString on any problem.
 * forDataFolder() builds the SQLite string for a folder, quoting the path when parse() would
 * otherwise read it differently, and host() and port() supply defaults.
 */
#include "core/ConnectionString.h"

#include "core/DbError.h"

#include <QDir>

namespace torvale {

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw DbError(QStringLiteral("Invalid connection string: %1").arg(what), DbError::BadConnectionString);
}

QString canonicalKey(const QString &key)
{
    // Whitespace runs are collapsed and case is dropped, so "Initial  Catalog" and "DBNAME" both
    // become "database".
    const QString k = key.simplified().toLower();
    if (k == QLatin1String("server"))
        return QStringLiteral("host");
    if (k == QLatin1String("uid") || k == QLatin1String("user") || k == QLatin1String("username"))
        return QStringLiteral("user id");
    if (k == QLatin1String("dbname") || k == QLatin1String("initial catalog"))
        return QStringLiteral("database");
    return k;
}

} // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    result.m_text = text;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // Separators and whitespace between pairs are skipped, so empty pairs and a trailing ';'
        // are accepted.
        while (i < n && (text.at(i).isSpace() || text.at(i) == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        // A ';' before the next '=' means this segment has no '='; for example, "foo;a=b" fails on
        // "foo".
        if (eq < 0 || (semi >= 0 && semi < eq))
            fail(QStringLiteral("\"%1\" is not of the form key=value").arg(text.mid(i, semi < 0 ? -1 : semi - i).trimmed()));
        const QString key = canonicalKey(text.mid(i, eq - i));
        if (key.isEmpty())
            fail(QStringLiteral("a value at position %1 has no key").arg(eq + 1));
        i = eq + 1;
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        QString value;
        // Inside quotes a doubled quote stands for one quote and ';' is literal, so the quoted
        // text a""b;c gives the value a"b;c.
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
                fail(QStringLiteral("the quoted value of \"%1\" is not closed").arg(key));
            while (i < n && text.at(i) == QLatin1Char(' '))
                ++i;
            // After the closing quote only spaces may follow before the ';' or the end; the ';'
            // itself is skipped by the outer loop.
            if (i < n && text.at(i) != QLatin1Char(';'))
                fail(QStringLiteral("text follows the quoted value of \"%1\"").arg(key));
        } else {
            const int end = text.indexOf(QLatin1Char(';'), i);
            // An unquoted value runs to the next ';' and is trimmed, so it can hold neither a ';'
            // nor leading or trailing spaces.
            value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end < 0 ? n : end;
        }
        // Duplicates are found after aliasing, so "Server=a;Host=b" fails as well.
        if (result.m_values.contains(key))
            fail(QStringLiteral("the key \"%1\" is given twice").arg(key));
        result.m_values.insert(key, value);
    }

    // Both spellings are refused, since "pwd" is not folded into "password".
    if (result.has(QStringLiteral("password")) || result.has(QStringLiteral("pwd")))
        fail(QStringLiteral("a password does not belong in the connection string; "
                            "use the PostgreSQL password file, a service file or PGPASSWORD"));
    if (!result.has(QStringLiteral("provider")))
        fail(QStringLiteral("no PROVIDER is given"));
    const QString provider = result.value(QStringLiteral("provider")).toLower();
    if (provider == QLatin1String("sqlite")) {
        result.m_provider = Provider::Sqlite;
        if (result.dataSource().isEmpty())
            fail(QStringLiteral("no Data Source is given for SQLite"));
    } else if (provider == QLatin1String("postgresql") || provider == QLatin1String("postgres")) {
        result.m_provider = Provider::Postgres;
        if (result.has(QStringLiteral("port"))) {
            bool ok = false;
            const int port = result.value(QStringLiteral("port")).toInt(&ok);
            // A given port must be a whole number from 1 to 65535.
            if (!ok || port <= 0 || port > 65535)
                fail(QStringLiteral("the port \"%1\" is not a port number").arg(result.value(QStringLiteral("port"))));
        }
    } else {
        fail(QStringLiteral("the provider \"%1\" is not known (SQLite or PostgreSQL)")
                 .arg(result.value(QStringLiteral("provider"))));
    }
    return result;
}

QString ConnectionString::forDataFolder(const QString &folder)
{
    // Trailing slashes are dropped but a lone '/' is kept, so "/data//" gives "/data/" plus the
    // file name and "/" gives "/" plus the file name.
    QString f = QDir::fromNativeSeparators(folder);
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    const QString path = f == QLatin1String("/") ? f + databaseFileName() : f + QLatin1Char('/') + databaseFileName();
    // A path holding a separator or a quote is quoted, so the string parses back to the same path.
    const bool quote = path.contains(QLatin1Char(';')) || path.contains(QLatin1Char('"')) || path != path.trimmed();
    // Leading or trailing spaces also force quotes because parse() trims unquoted values, and any
    // quote inside the path is doubled.
    const QString value = quote ? QLatin1Char('"') + QString(path).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"')
                                : path;
    return QStringLiteral("PROVIDER=SQLite;Data Source=") + value + QLatin1Char(';');
}

QString ConnectionString::host() const
{
    // With no Host, or an empty Host=, the loopback address is used.
    const QString h = value(QStringLiteral("host"));
    return h.isEmpty() ? QStringLiteral("127.0.0.1") : h;
}

int ConnectionString::port() const
{
    // parse() has already checked any given port, so toInt() succeeds here; without one the port
    // is 5432.
    return has(QStringLiteral("port")) ? value(QStringLiteral("port")).toInt() : 5432;
}

} // namespace torvale
