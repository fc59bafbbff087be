// The pieces every torvale-admin command shares: the parsed command line,
// the database it names, and how it prints.
#pragma once

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/Schema.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace torvale::admin {

constexpr int kRefused = 1;
constexpr int kUsageError = 2;

struct Options
{
    QString command;
    QStringList arguments;         // after the command
    QMap<QString, QString> values; // "--data" -> "DIR"
    QSet<QString> flags;           // "--again"
    bool help = false;
    bool version = false;

    QString value(const char *name) const { return values.value(QLatin1String(name)); }
    bool flag(const char *name) const { return flags.contains(QLatin1String(name)); }
};

// An option one command takes ("--again" takes no value, "--report" does).
struct OptionSpec
{
    const char *name;
    bool takesValue;
};

struct Command
{
    const char *name;
    // Its lines under "Commands:" in the help, each indented by two spaces.
    const char *help;
    // Its options' lines under "Options:" in the help; empty when it has none.
    const char *optionsHelp;
    QVector<OptionSpec> options;
    // Whether words after the command are its arguments; when not, one is
    // an error before the command runs.
    bool takesArguments;
    // The exit code of a usage error (the load commands promise 2).
    int usageExit;
    std::function<int(const Options &)> run;
};

// Every command, in the order the help lists them.
QVector<Command> commands();

// The commands of each file.
QVector<Command> databaseCommands(); // init, demo
QVector<Command> loadCommands();     // load, loads
QVector<Command> reportCommands();   // report
QVector<Command> backupCommands();   // backup, restore, check

// Copies an SQLite database before a load, unless [Backup] BeforeLoad is
// off; false (after printing why) when the copy failed and the load must
// not go on.
bool backupBeforeLoad(const Options &options);
QVector<Command> userCommands();     // user add, list, role, disable

void printOut(const QString &text);
void printErr(const QString &text);

QString dataFolder(const Options &options);
QString connectionString(const Options &options);
// How the messages name the database.
QString describe(const ConnectionString &cs);
// An SQLite database goes into a folder that may not exist yet.
void makeFolderFor(const ConnectionString &cs);
void reportInit(Schema::InitOutcome outcome, const QString &where, const QStringList &added);
// Opens the database of the options and adds what its schema lacks (the
// load log of an older database, say); *where names it for messages.
std::shared_ptr<Connection> openAndInit(const Options &options, QString *where,
                                        Connection::OpenMode mode = Connection::OpenMode::Existing);

} // namespace torvale::admin
