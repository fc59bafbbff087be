/*
 * Helpers shared by the torvale-admin commands: console printing, choosing the data folder and
 * connection string, and opening a database with its schema brought up to date. Each value comes
 * from an option first, then an environment variable, then a default. openAndInit ties the rest
 * together: it resolves and parses the connection string, makes the SQLite folder in Create mode,
 * opens the connection, names the database through describe, and runs Schema::init, passing any
 * change to reportInit.
 */
#include "AdminTool.h"

#include "core/db/DbError.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace torvale::admin {

void printOut(const QString &text)
{
    // The flush after each line keeps stdout in step with stderr, which is unbuffered by default
    // and so is not flushed in printErr.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printErr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

QString dataFolder(const Options &options)
{
    // An empty value counts as not given, so "--data=" falls through to TORVALE_HOME and then the
    // working directory.
    const QString data = options.value("--data");
    if (!data.isEmpty())
        return data;
    const QString home = qEnvironmentVariable("TORVALE_HOME");
    if (!home.isEmpty())
        return home;
    return QDir::currentPath();
}

QString connectionString(const Options &options)
{
    const QString connection = options.value("--connection");
    if (!connection.isEmpty())
        return connection;
    const QString fromEnv = qEnvironmentVariable("TORVALE_CONNECTION");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // The data folder only matters when neither --connection nor TORVALE_CONNECTION is set.
    return ConnectionString::forDataFolder(dataFolder(options));
}

QString describe(const ConnectionString &cs)
{
    // SQLite is named by the absolute path of its file with native separators; every other
    // provider is described as PostgreSQL by database, host and port.
    if (cs.provider() == Provider::Sqlite)
        return QDir::toNativeSeparators(QFileInfo(cs.dataSource()).absoluteFilePath());
    return QStringLiteral("the PostgreSQL database %1 on %2:%3").arg(cs.database(), cs.host()).arg(cs.port());
}

void makeFolderFor(const ConnectionString &cs)
{
    if (cs.provider() != Provider::Sqlite)
        return;
    const QDir folder = QFileInfo(cs.dataSource()).absoluteDir();
    // mkpath also creates missing parents; when it fails, a DbError of kind NotFound is thrown
    // before any open is tried.
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        throw DbError(
            QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder.path())),
            DbError::NotFound);
}

void reportInit(Schema::InitOutcome outcome, const QString &where, const QStringList &added)
{
    switch (outcome) {
    case Schema::InitOutcome::Repaired:
        printOut(QStringLiteral("Repaired the schema (version %1) in %2; added what was missing: %3.")
                     .arg(Schema::currentVersion)
                     .arg(where, added.join(QStringLiteral(", "))));
        break;
    case Schema::InitOutcome::Created:
        printOut(
            QStringLiteral("Created the schema (version %1) in %2.").arg(Schema::currentVersion).arg(where));
        break;
    case Schema::InitOutcome::Upgraded:
        printOut(QStringLiteral("Upgraded the schema to version %1 in %2.")
                     .arg(Schema::currentVersion)
                     .arg(where));
        break;
    case Schema::InitOutcome::AlreadyCurrent:
        printOut(QStringLiteral("The schema is already at version %1 in %2; nothing to do.")
                     .arg(Schema::currentVersion)
                     .arg(where));
        break;
    }
}

std::shared_ptr<Connection> openAndInit(const Options &options, QString *where, Connection::OpenMode mode)
{
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    // Only Create mode makes folders, so opening an existing database never creates a directory.
    if (mode == Connection::OpenMode::Create)
        makeFolderFor(cs);
    const auto conn = Connection::open(text, mode);
    *where = describe(cs);
    QStringList added;
    const Schema::InitOutcome outcome = Schema::init(*conn, &added);
    // AlreadyCurrent prints nothing, which keeps routine commands quiet; every other outcome
    // announces what init changed.
    if (outcome != Schema::InitOutcome::AlreadyCurrent)
        reportInit(outcome, *where, added);
    return conn;
}

} // namespace torvale::admin
