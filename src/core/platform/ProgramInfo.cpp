/*
 * Gathers the About window's texts: name and version, the database kind and location parsed from
 * the connection string, the schema version asked of an open connection, and the library notices.
 * Notices added by areas sit in one process-wide list behind a mutex. addLibraryNotice writes that
 * list, and programInfo appends it after the core libraries. A bad connection string or a failed
 * schema query becomes a descriptive text rather than an exception.
 */
#include "core/platform/ProgramInfo.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/Schema.h"
#include "core/platform/DesktopServices.h"
#include "core/platform/FailureLog.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace torvale {

namespace {

// The process-wide list of added notices; the mutex guards every read and write of it.
struct Notices
{
    QMutex mutex;
    QVector<LibraryNotice> added;
};

Notices &notices()
{
    static Notices all;
    return all;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ProgramInfo", text);
}

void describeDatabase(const QString &connectionString, ProgramInfo &info)
{
    try {
        const ConnectionString parsed = ConnectionString::parse(connectionString);
        if (parsed.provider() == Provider::Sqlite) {
            info.databaseKind = QStringLiteral("SQLite");
            info.databaseLocation = parsed.dataSource();
        } else {
            info.databaseKind = QStringLiteral("PostgreSQL");
            // The first arg call fills %1 and %2 with host and ports. The second fills %3 with the
            // database name, or a note when none is named.
            info.databaseLocation =
                tr("host %1, port %2, database %3")
                    .arg(parsed.host(), parsed.ports())
                    .arg(parsed.database().isEmpty() ? tr("(the user's default)") : parsed.database());
        }
    } catch (const DbError &) {
        // The error names the position of the fault in the string; none of
        // the string is shown.
        info.databaseKind = tr("Unknown");
        info.databaseLocation = tr("The connection string cannot be read.");
    }
}

QString schemaText(Connection *connection)
{
    if (!connection)
        return tr("Not known (no open connection)");
    try {
        const int version = Schema::installedVersion(*connection);
        if (version == 0)
            return tr("None: the database has no tables of the program");
        if (version < 0)
            return tr("Not recorded: the database has tables of the program but no version");
        // An installed 5 against a current 7 reads "5 (this program's is 7)".
        if (version != Schema::currentVersion)
            return tr("%1 (this program's is %2)").arg(version).arg(Schema::currentVersion);
        return QString::number(version);
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("reading the schema version for the About window"), e);
        return tr("Not known (the database could not be asked)");
    }
}

} // namespace

QString postgresVersionText(int number)
{
    if (number <= 0)
        return QString();
    // From version 10 on: major * 10000 + minor; before: major * 10000 +
    // minor * 100 + patch.
    if (number >= 100000)
        return QStringLiteral("%1.%2").arg(number / 10000).arg(number % 10000);
    // For 90624: 9, then 90624/100 % 100 = 6, then 24, giving 9.6.24. A number of 100000 or more,
    // such as 150005, gives 15 and 5.
    return QStringLiteral("%1.%2.%3").arg(number / 10000).arg(number / 100 % 100).arg(number % 100);
}

QVector<LibraryNotice> coreLibraries()
{
    return {
        {QStringLiteral("Qt 6"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0")},
        {QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion()), tr("Public domain")},
        {QStringLiteral("libpq"), postgresVersionText(PQlibVersion()), tr("PostgreSQL Licence")},
    };
}

void addLibraryNotice(const LibraryNotice &notice)
{
    Notices &all = notices();
    QMutexLocker lock(&all.mutex);
    // A notice whose name is already present replaces that entry in place and keeps its position.
    for (LibraryNotice &present : all.added) {
        if (present.name == notice.name) {
            present = notice;
            return;
        }
    }
    all.added.append(notice);
}

ProgramInfo programInfo(const QString &connectionString, Connection *connection)
{
    ProgramInfo info;
    info.name = DesktopServices::programName();
    info.version = QStringLiteral(TORVALE_VERSION);
    describeDatabase(connectionString, info);
    info.schemaVersion = schemaText(connection);
    info.libraries = coreLibraries();
    Notices &all = notices();
    // The lock is held until return, so a concurrent addLibraryNotice cannot change the list while
    // it is copied.
    QMutexLocker lock(&all.mutex);
    info.libraries += all.added;
    return info;
}

} // namespace torvale
