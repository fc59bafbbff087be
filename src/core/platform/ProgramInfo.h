#pragma once

#include <QString>
#include <QVector>

namespace torvale {

class Connection;

// A library the program is built with: its name, the version it runs with
// (empty when the library does not tell) and its licence.
struct LibraryNotice
{
    QString name;
    QString version;
    QString licence;
};

// What the About window shows, as texts.
struct ProgramInfo
{
    QString name;    // "Torvale"
    QString version; // the project's version, "0.1.0"
    // Where the data is: "SQLite" with the database file, or "PostgreSQL"
    // with the host, port and database name. Never a user name, a password
    // or the connection string itself.
    QString databaseKind;
    QString databaseLocation;
    // The schema version the database records, and what that means when it
    // is not this program's.
    QString schemaVersion;
    // Qt first, then the database libraries, then those the areas added.
    QVector<LibraryNotice> libraries;
};

// The libraries that the core links (Qt, SQLite, libpq), with the versions
// they run with.
QVector<LibraryNotice> coreLibraries();

// A library an area links beyond the core (libcurl for the file exchange):
// added once at start-up, before the first About; a second notice of the same
// name takes the first one's place.
void addLibraryNotice(const LibraryNotice &notice);

// The program's information for the database of `connectionString`; the
// schema version is read from `connection` (the open connection to that
// database), or left as not known when there is none.
ProgramInfo programInfo(const QString &connectionString, Connection *connection);

// libpq's PQlibVersion() number as people write it: 150005 -> "15.5",
// 90624 -> "9.6.24".
QString postgresVersionText(int number);

} // namespace torvale
