#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace torvale {

enum class Provider { Sqlite, Postgres };

// "PROVIDER=SQLite;Data Source=/srv/agency/TORVALE.db;" or
// "PROVIDER=PostgreSQL;Host=127.0.0.1;Port=5432;Database=torvale;User ID=agency;".
// Keys are matched without regard to case; values may be quoted with double
// quotes (a doubled quote inside stands for one). A password never belongs in
// the string: it comes from the password file, the service file or PGPASSWORD.
// The keys: PROVIDER, Data Source (SQLite); Host (Server), Port, Database
// (DBName, Initial Catalog), User ID (UID, User, UserName), SSLMode, Search
// Path, Statement Timeout, Keepalive, Target Session Attrs and Application
// Name (PostgreSQL). Any other key is refused, and no value may hold a
// control character. Host may list several servers, tried in their order
// ("Host=db1,db2"), with one Port for all or one for each ("Port=5432,5433");
// Target Session Attrs says which of them will do (libpq's
// target_session_attrs: "read-write" finds the primary after a failover).
class ConnectionString
{
public:
    // Throws DbError(BadConnectionString) naming the position and the kind of
    // the fault, never the text there.
    static ConnectionString parse(const QString &text);
    // The values SSLMode may take (as libpq's sslmode).
    static const QStringList &sslModes();
    // The values Target Session Attrs may take (as libpq's target_session_attrs).
    static const QStringList &targetSessionAttrs();
    // A value as libpq's conninfo string holds it: in single quotes, with a
    // backslash before every backslash and single quote.
    static QString conninfoValue(const QString &value);
    // The embedded database of a data folder: one separator between the
    // folder and the file name, whatever the folder ends with.
    static QString forDataFolder(const QString &folder);
    // The connection string of the SQLite database file at `path`.
    static QString forSqliteFile(const QString &path);
    static QString databaseFileName() { return QStringLiteral("TORVALE.db"); }

    Provider provider() const { return m_provider; }
    QString value(const QString &key) const { return m_values.value(key.toLower()); }
    bool has(const QString &key) const { return m_values.contains(key.toLower()); }

    // SQLite: the database file.
    QString dataSource() const { return value(QStringLiteral("data source")); }
    // PostgreSQL. host() names every host ("db1,db2"), 127.0.0.1 when none
    // is given; port() is the first port, ports() all of them as libpq
    // takes them ("5432,5433").
    QString host() const;
    QStringList hosts() const;
    int port() const;
    QString ports() const;
    // The name the server shows for the session: the Application Name
    // given, else "Torvale on " and this computer's host name.
    QString applicationName() const;
    QString database() const { return value(QStringLiteral("database")); }
    QString user() const { return value(QStringLiteral("user id")); }

    QString text() const { return m_text; }

private:
    Provider m_provider = Provider::Sqlite;
    QMap<QString, QString> m_values; // lower-case keys
    QString m_text;
};

} // namespace torvale
