/*
 * Turns the two settings into data sources and opens them. placementRegister() and adjustments()
 * take a raw setting value. A value holding '=' is used as a connection string. Any other value is
 * read as a file path, and with no value a default applies. Each source carries a location for
 * messages that never repeats the text of a connection string. Both open() overloads rewrap an
 * open failure so its message names the source and its location.
 */
#include "reports/ReportSources.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/platform/FailureLog.h"
#include "core/db/Schema.h"
#include "core/platform/AppContext.h"

#include <QDir>
#include <QFileInfo>

namespace torvale {
namespace ReportSources {

namespace {

// Trims the text and removes one pair of surrounding double quotes. For example "\"reg.db\""
// becomes "reg.db", while a lone "\"" is kept because its size is below 2.
QString unquoted(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

// The connection string gets the cleaned path with forward slashes, and the message location gets
// the same path with the platform's separators.
DataSource fileSource(const QString &path)
{
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    return {ConnectionString::forSqliteFile(QDir::cleanPath(path)), native};
}

// A connection string is named by what it reaches, never by its text: a
// password pasted into it must not appear in a message.
QString describe(const QString &connectionString, const QString &key)
{
    try {
        const ConnectionString cs = ConnectionString::parse(connectionString);
        if (cs.provider() == Provider::Sqlite)
            return QDir::toNativeSeparators(cs.dataSource());
        return QStringLiteral("database %1 on %2").arg(cs.database(), cs.host());
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Reading the connection string of %1").arg(key), e);
        return QStringLiteral("the connection string of %1 in torvale.ini").arg(key);
    }
}

} // namespace

QString registerKey()
{
    return QStringLiteral("Placements/Register");
}

QString adjustmentsKey()
{
    return QStringLiteral("Adjustments/Source");
}

DataSource placementRegister(const QString &setting, const QString &mainConnectionString,
                             const QString &dataFolder)
{
    // With folder /data and a setting of "reg.db", the result is /data/reg.db.
    const QString value = unquoted(setting);
    if (value.contains(QLatin1Char('=')))
        return {value, describe(value, registerKey())};
    const QDir folder(dataFolder.isEmpty() ? QDir::currentPath() : dataFolder);
    if (!value.isEmpty())
        return fileSource(folder.absoluteFilePath(value));
    // Beside the program's database file; a database on a server has no folder, the data folder serves.
    try {
        const ConnectionString main = ConnectionString::parse(mainConnectionString);
        // A main file such as sub/main.db, relative to the data folder, puts the register in the
        // folder /data/sub.
        if (main.provider() == Provider::Sqlite && !main.dataSource().isEmpty()) {
            const QFileInfo database(folder, main.dataSource());
            return fileSource(database.absoluteDir().filePath(Schema::placementFileName()));
        }
    } catch (const DbError &e) {
        // A main connection string that does not parse names no folder; the data folder serves.
        logIgnoredFailure(QStringLiteral("Finding the folder of the program's database"), e);
    }
    return fileSource(folder.filePath(Schema::placementFileName()));
}

DataSource adjustments(const QString &setting, const QString &mainConnectionString)
{
    const QString value = unquoted(setting);
    if (value.isEmpty())
        return {mainConnectionString, describe(mainConnectionString, QStringLiteral("the program"))};
    return {value, describe(value, adjustmentsKey())};
}

std::shared_ptr<Connection> open(const DataSource &source, const QString &what)
{
    try {
        // The error number is kept when the message is rewrapped, so callers that test the number
        // see the original one.
        return Connection::open(source.connectionString, Connection::OpenMode::Existing);
    } catch (const DbError &e) {
        throw DbError(
            QStringLiteral("The %1 (%2) cannot be opened: %3").arg(what, source.location, e.description()),
            e.number());
    }
}

std::shared_ptr<Connection> open(const AppContext &context, const DataSource &source, const QString &what)
{
    try {
        return context.openConnection(source.connectionString);
    } catch (const DbError &e) {
        throw DbError(
            QStringLiteral("The %1 (%2) cannot be opened: %3").arg(what, source.location, e.description()),
            e.number());
    }
}

} // namespace ReportSources
} // namespace torvale
