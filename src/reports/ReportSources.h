#pragma once

#include <QString>

#include <memory>

namespace torvale {

class AppContext;
class Connection;

// Where the placement register and the adjustments live. The settings file
// (torvale.ini) names them:
//
//   [Placements]
//   Register=<file path or connection string>
//   [Adjustments]
//   Source=<connection string>
//
// A register given as a path is an embedded database file; a relative path
// is taken from the data folder. Without the setting the register is
// Register.db beside the program's database (in the data folder when the
// program's database is on a server). Without an adjustments source the
// program's own database serves (it holds AdjustmentTable). Neither setting
// carries a password: a connection string holding one is refused, as for the
// program's own connection.
struct DataSource
{
    // The connection string to open.
    QString connectionString;
    // What a message names when the source cannot be opened: the file path,
    // or the connection string as configured.
    QString location;
};

namespace ReportSources {

// The settings' keys.
QString registerKey();    // "Placements/Register"
QString adjustmentsKey(); // "Adjustments/Source"

// `setting` is the raw value of the key (empty when absent).
DataSource placementRegister(const QString &setting, const QString &mainConnectionString,
                             const QString &dataFolder);
DataSource adjustments(const QString &setting, const QString &mainConnectionString);

// Opens an existing source; throws DbError whose description names the
// location and the reason.
std::shared_ptr<Connection> open(const DataSource &source, const QString &what);
// The same through `context`, so the program's own database is opened with
// the user name and password typed at sign-on.
std::shared_ptr<Connection> open(const AppContext &context, const DataSource &source, const QString &what);

} // namespace ReportSources

} // namespace torvale
