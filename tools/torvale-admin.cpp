// torvale-admin: creates and upgrades the database, fills a demo one, and
// loads the client's CSV files.

#include "accounts/LocalFiles.h"
#include "core/platform/Clock.h"
#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "demo/DemoData.h"
#include "core/db/Schema.h"
#include "core/files/TextFile.h"
#include "load/CsvLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cstdio>

using namespace torvale;

namespace {

// A command-line tool that reads its arguments into an Options record, checks that each option
// fits the chosen command, then hands control to one of four runners: init, demo, load or loads.
// Each runner works out the data folder and the connection string in the same order: the option
// first, then an environment variable, then a default. It then opens the database and runs
// Schema::init before its own work. A DbError thrown inside any runner is caught once in main,
// printed, and turned into exit code 1. The load runner takes its files one by one and builds a
// running report, which is written at the end and, with --report, also before each commit.
const char kUsage[] = "Usage: torvale-admin <command> [arguments] [options]\n"
                      "\n"
                      "Commands:\n"
                      "  init    Create the tables in a new database, or bring an older database\n"
                      "          up to date (nothing is dropped).\n"
                      "  demo    Create the database if needed and fill it with demo data; it must\n"
                      "          not hold any accounts yet. Also creates the placement register\n"
                      "          (Register.db) beside an SQLite database, or in the current folder\n"
                      "          for PostgreSQL, and writes Settings.ini and HVDATA.INI into the\n"
                      "          data folder unless they exist.\n"
                      "  load TABLE FILE...\n"
                      "          Load CSV files into TABLE (Invoice, Paid, ContainerInvoice,\n"
                      "          AdjustmentTable, Account or GreenBook). The header row names the\n"
                      "          columns; UTF-8 or Windows-1252; commas or semicolons. Each file is\n"
                      "          loaded whole or not at all; a file loaded before is refused.\n"
                      "          Exit code 0 when every file was loaded, 1 when one was refused,\n"
                      "          2 for a usage error.\n"
                      "  loads   List the files loaded so far.\n"
                      "\n"
                      "Options:\n"
                      "  --data DIR          The data folder. Default: $TORVALE_HOME, else the\n"
                      "                      current folder.\n"
                      "  --connection STR    The connection string. Default: $TORVALE_CONNECTION,\n"
                      "                      else the SQLite database TORVALE.db in the data folder.\n"
                      "  --size SIZE         demo only: small (about 200 accounts, the default),\n"
                      "                      large (100,000 accounts) or a number of accounts.\n"
                      "  --again             load only: load a file even if it was loaded before.\n"
                      "  --report FILE       load only: check every row and write each bad row\n"
                      "                      with its reason to FILE instead of stopping at the\n"
                      "                      first (a refused file still loads nothing).\n"
                      "  --user NAME         load only: who loads, for the load log. Default: the\n"
                      "                      first line of Settings.ini in the data folder.\n"
                      "  -h, --help          Show this help.\n"
                      "  -v, --version       Show the program's version.\n";

// The user the demo data is made for: a collector with recalls due today.
const char kDemoUser[] = "Dana Whitfield";
// The collector who works the high-value accounts.
const char kHighValueCollector[] = "TRV";
// The number of placement rows demo writes into an empty placement register; a register that
// already holds rows is kept as it is.
constexpr int kDemoPlacements = 25;

// Converts the text to the local 8-bit encoding and flushes after each line, so progress lines
// from long loads show at once even when stdout goes to a pipe.
void printOut(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// No flush is needed here because C leaves stderr unbuffered by default.
void printErr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// Filled by parseArguments; main then checks which options fit the command before any runner sees
// them. An empty string means the option was not given, so the runners fall back to environment
// variables or defaults.
struct Options
{
    QString command;
    QString data;
    QString connection;
    QString size;
    QString report;
    QString user;
    QStringList arguments; // after the command
    bool again = false;
    bool help = false;
    bool version = false;
};

// Reads the arguments; returns false after printing what is wrong.
bool parseArguments(const QStringList &args, Options *options)
{
    // Starts at 1 to skip the program name. Options may come before or after the command in any
    // order, and a later repeat of a valued option overwrites the earlier one.
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            options->help = true;
            continue;
        }
        if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            options->version = true;
            continue;
        }
        if (arg == QLatin1String("--again")) {
            options->again = true;
            continue;
        }
        // A valued option takes its value after '=' in the same argument or from the next
        // argument. For example, "--user=Ann Lee" gives the name --user and the value "Ann Lee".
        // "--data=" gives an empty value, which the resolvers later treat as not given.
        if (arg.startsWith(QLatin1String("--"))) {
            QString name = arg;
            QString value;
            bool hasValue = false;
            const int eq = int(arg.indexOf(QLatin1Char('=')));
            if (eq > 0) {
                name = arg.left(eq);
                value = arg.mid(eq + 1);
                hasValue = true;
            }
            QString *target = nullptr;
            if (name == QLatin1String("--data"))
                target = &options->data;
            else if (name == QLatin1String("--connection"))
                target = &options->connection;
            else if (name == QLatin1String("--size"))
                target = &options->size;
            else if (name == QLatin1String("--report"))
                target = &options->report;
            else if (name == QLatin1String("--user"))
                target = &options->user;
            // An unknown name stops the parse. A command that comes after the bad option is never
            // read, so main returns 1 rather than 2 in that case.
            if (!target) {
                printErr(QStringLiteral("Unknown option %1. See torvale-admin --help.").arg(name));
                return false;
            }
            if (!hasValue) {
                // A next argument that starts with -- is taken as the next option, so only the '='
                // form can pass a value beginning with --. A single-dash word such as -h is still
                // taken as a value.
                if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--"))) {
                    printErr(
                        QStringLiteral("The option %1 needs a value. See torvale-admin --help.").arg(name));
                    return false;
                }
                value = args.at(++i);
            }
            *target = value;
            continue;
        }
        // The first word that is not an option becomes the command. Every later one goes into
        // arguments, which only load and loads accept.
        if (!options->command.isEmpty()) {
            options->arguments << arg;
            continue;
        }
        options->command = arg;
    }
    return true;
}

// Order: --data, then TORVALE_HOME, then the current folder; an empty variable counts as unset.
QString dataFolder(const Options &options)
{
    if (!options.data.isEmpty())
        return options.data;
    const QString home = qEnvironmentVariable("TORVALE_HOME");
    if (!home.isEmpty())
        return home;
    return QDir::currentPath();
}

// Same order for the connection: --connection, then TORVALE_CONNECTION, then a string built from
// the data folder. So --data alone also moves the default database.
QString connectionString(const Options &options)
{
    if (!options.connection.isEmpty())
        return options.connection;
    const QString fromEnv = qEnvironmentVariable("TORVALE_CONNECTION");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return ConnectionString::forDataFolder(dataFolder(options));
}

// How the messages name the database.
QString describe(const ConnectionString &cs)
{
    // SQLite is named by the absolute path of its data source, so a relative path is shown as it
    // resolves against the current folder.
    if (cs.provider() == Provider::Sqlite)
        return QDir::toNativeSeparators(QFileInfo(cs.dataSource()).absoluteFilePath());
    return QStringLiteral("the PostgreSQL database %1 on %2:%3").arg(cs.database(), cs.host()).arg(cs.port());
}

// An SQLite database goes into a folder that may not exist yet.
void makeFolderFor(const ConnectionString &cs)
{
    // Only SQLite needs a folder; other providers return at once. A folder that cannot be made is
    // thrown as DbError, so main prints it and exits with 1.
    if (cs.provider() != Provider::Sqlite)
        return;
    const QDir folder = QFileInfo(cs.dataSource()).absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        throw DbError(
            QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder.path())),
            DbError::NotFound);
}

// Only the Repaired message lists the added items; for the other outcomes the added list is not
// used.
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

// The parsed form is used only to make the SQLite folder and to name the database;
// Connection::open gets the raw text. The runner returns 0 once it gets through, and any DbError
// raised on the way is handled in main.
int runInit(const Options &options)
{
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    // This must come before the Create open so that a new SQLite file has a folder to go into.
    makeFolderFor(cs);
    const auto conn = Connection::open(text, Connection::OpenMode::Create);
    QStringList added;
    const Schema::InitOutcome outcome = Schema::init(*conn, &added);
    reportInit(outcome, describe(cs), added);
    return 0;
}

// An empty text means --size was not given and selects small. A number must parse as an int from 1
// to 1,000,000. "250" scales to 250 accounts, while "0", "-5", "1e3" and "1,000" are all refused.
bool parseSize(const QString &text, DemoSize *size)
{
    if (text.isEmpty() || text == QLatin1String("small")) {
        *size = DemoSize::small();
        return true;
    }
    if (text == QLatin1String("large")) {
        *size = DemoSize::large();
        return true;
    }
    bool ok = false;
    const int accounts = text.toInt(&ok);
    if (!ok || accounts <= 0 || accounts > 1000000)
        return false;
    *size = DemoSize::scaled(accounts);
    return true;
}

// Writes a one-line settings file into the current folder unless it is there.
bool writeSettingFile(const QString &folder, const QString &name, const QString &line)
{
    // An existing file is left untouched and counts as success, so a second demo run never
    // overwrites settings already in place.
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo::exists(path)) {
        printOut(QStringLiteral("Kept the existing %1.").arg(QDir::toNativeSeparators(path)));
        return true;
    }
    QString error;
    // The line goes in as a one-item list, and the writer's error text is printed as is.
    if (!TextFile::writeText(path, {line}, &error)) {
        printErr(error);
        return false;
    }
    printOut(QStringLiteral("Wrote %1 (%2).").arg(QDir::toNativeSeparators(path), line));
    return true;
}

int runDemo(const Options &options)
{
    DemoSize size;
    // The size is checked before anything is opened, so a bad --size leaves no new folder or
    // database behind.
    if (!parseSize(options.size, &size)) {
        printErr(
            QStringLiteral("The size \"%1\" is not small, large or a number of accounts (at most 1,000,000).")
                .arg(options.size));
        return 1;
    }
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    makeFolderFor(cs);
    const auto conn = Connection::open(text, Connection::OpenMode::Create);
    const QString where = describe(cs);
    QStringList added;
    const Schema::InitOutcome outcome = Schema::init(*conn, &added);
    // Unlike init, demo stays quiet when the schema is already current.
    if (outcome != Schema::InitOutcome::AlreadyCurrent)
        reportInit(outcome, where, added);
    // Refuses a database with even one account row. The schema changes made just above have
    // already happened by this point.
    const qlonglong existing = conn->scalar(QStringLiteral("SELECT count(*) FROM account")).toLongLong();
    if (existing > 0) {
        printErr(QStringLiteral("%1 already holds %2 accounts. Demo data goes into an empty database only; "
                                "choose another data folder or database.")
                     .arg(where)
                     .arg(existing));
        return 1;
    }

    // Both fills get this one date, so they agree even if the run crosses midnight.
    const QDate today = SystemClock().today();
    printOut(QStringLiteral("Filling %1 with demo data (%2 accounts)...").arg(where).arg(size.accounts));
    QElapsedTimer timer;
    timer.start();
    // DemoData's progress lines are printed indented by two spaces.
    DemoData::fill(*conn, size, today, [](const QString &line) { printOut(QStringLiteral("  ") + line); });
    // Milliseconds become seconds with one decimal place: 12345 ms prints as 12.3 s.
    printOut(
        QStringLiteral("Filled %1 in %2 s.").arg(where).arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));

    // The register goes beside an SQLite database file; for any other provider it goes into the
    // current folder.
    const QString registerPath =
        cs.provider() == Provider::Sqlite
            ? QFileInfo(cs.dataSource()).absoluteDir().filePath(Schema::placementFileName())
            : QDir::current().filePath(Schema::placementFileName());
    const auto reg =
        Connection::open(ConnectionString::forSqliteFile(registerPath), Connection::OpenMode::Create);
    Schema::initPlacementRegister(*reg);
    // The table name is quoted through the register's own dialect before it goes into the SQL
    // text.
    const qlonglong placed = reg->scalar(QStringLiteral("SELECT count(*) FROM %1")
                                             .arg(reg->dialect().ident(Schema::placementTable().name)))
                                 .toLongLong();
    // A register that already has placements is kept, so placements are never added twice to one
    // register.
    if (placed > 0) {
        printOut(QStringLiteral("Kept the placement register %1 (%2 placements).")
                     .arg(QDir::toNativeSeparators(registerPath))
                     .arg(placed));
    } else {
        DemoData::fillPlacements(*reg, kDemoPlacements, today);
        printOut(QStringLiteral("Wrote %1 placements to %2.")
                     .arg(kDemoPlacements)
                     .arg(QDir::toNativeSeparators(registerPath)));
    }

    // The program reads them from its data folder, whatever the current folder is.
    const QString folder = dataFolder(options);
    // mkpath also returns true when the folder already exists, so this fails only when the folder
    // is missing and cannot be made.
    if (!QDir().mkpath(folder)) {
        printErr(QStringLiteral("The data folder %1 could not be made.").arg(QDir::toNativeSeparators(folder)));
        return 1;
    }
    // Short-circuit: if Settings.ini cannot be written, HVDATA.INI is not tried and demo exits
    // with 1.
    if (!writeSettingFile(folder, QStringLiteral("Settings.ini"), QString::fromLatin1(kDemoUser)) ||
        !writeSettingFile(folder, QStringLiteral("HVDATA.INI"), QString::fromLatin1(kHighValueCollector)))
        return 1;
    return 0;
}

// Exit codes used by load and loads, as the usage text gives them. The other commands use 1 for
// every failure.
constexpr int kRefused = 1;
constexpr int kUsageError = 2;

// Decides which exit code a usage error gets in main: 2 for these two commands, 1 for the rest.
bool isLoadCommand(const QString &command)
{
    return command == QLatin1String("load") || command == QLatin1String("loads");
}

// Opens the database of the options and adds what its schema lacks (the
// load log of an older database, say).
std::shared_ptr<Connection> openForLoad(const Options &options, QString *where)
{
    // Unlike init and demo, no folder is made and Connection::open is called without an OpenMode.
    const QString text = connectionString(options);
    const ConnectionString cs = ConnectionString::parse(text);
    const auto conn = Connection::open(text);
    *where = describe(cs);
    QStringList added;
    // Schema::init still runs, so an older database gains what it lacks before its load log is
    // read or written.
    const Schema::InitOutcome outcome = Schema::init(*conn, &added);
    if (outcome != Schema::InitOutcome::AlreadyCurrent)
        reportInit(outcome, *where, added);
    return conn;
}

// Any separator other than ';' is reported as commas.
QString separatorName(char separator)
{
    return separator == ';' ? QStringLiteral("semicolons") : QStringLiteral("commas");
}

int runLoad(const Options &options)
{
    // arguments holds TABLE followed by the files, so fewer than two items is a usage error.
    if (options.arguments.size() < 2) {
        printErr(
            QStringLiteral("load needs a table and at least one file: torvale-admin load TABLE FILE..."));
        return kUsageError;
    }
    const QString table = CsvLoad::loadableTable(options.arguments.first());
    // An empty result means the argument names none of the loadable tables; the message lists
    // them.
    if (table.isEmpty()) {
        printErr(QStringLiteral("\"%1\" is not a table files are loaded into; the tables are %2.")
                     .arg(options.arguments.first(), CsvLoad::loadableTables().join(QStringLiteral(", "))));
        return kUsageError;
    }
    // --user wins; otherwise the name comes from Settings.ini in the data folder. If that fails,
    // the command exits with 1 before the database is opened.
    QString user = options.user;
    if (user.isEmpty()) {
        const LocalFiles::UserName name = LocalFiles::loadUserName(dataFolder(options));
        if (!name.ok) {
            printErr(name.error);
            return kRefused;
        }
        user = name.name;
    }
    QString where;
    const auto conn = openForLoad(options, &where);
    const SystemClock clock;
    // The C locale makes counts print the same way whatever the user's locale is.
    const QLocale c = QLocale::c();
    QStringList report;
    int loaded = 0;
    qint64 rows = 0;
    const QStringList files = options.arguments.mid(1);
    for (const QString &path : files) {
        const QString shown = QDir::toNativeSeparators(path);
        QElapsedTimer timer;
        timer.start();
        // The timer and throttle are per file. Since lastShown starts at 0, the first progress
        // line appears after one second and later lines at most once a second.
        qint64 lastShown = 0;
        CsvLoad::Options load;
        load.table = table;
        load.again = options.again;
        // A full list of problems is asked for only with --report.
        load.allProblems = !options.report.isEmpty();
        load.user = user;
        // The second argument is ignored. The rate uses the file's own timer: 5000 rows read after
        // 2000 ms print as 2500 rows/s. ms is at least 1000 here, so the division never sees zero.
        load.progress = [&](qint64 read, qint64) {
            const qint64 ms = timer.elapsed();
            if (ms - lastShown < 1000)
                return;
            lastShown = ms;
            printOut(
                QStringLiteral("  %1: %2 rows read (%3 rows/s)")
                    .arg(shown, c.toString(read), c.toString(qint64(double(read) * 1000.0 / double(ms)))));
        };
        // One wording serves both the pre-commit report and the final report, so the two agree.
        const auto loadedLine = [&](qint64 count) {
            return QStringLiteral("%1: loaded %2 rows into %3.").arg(shown).arg(count).arg(table);
        };
        if (!options.report.isEmpty()) {
            // The report says what was loaded: it is written before the rows
            // are committed, and a report that cannot be written loads nothing.
            load.beforeCommit = [&](qint64 count) {
                QString error;
                // The report written here holds everything gathered from earlier files plus this
                // file's loaded line. If the run stops after the commit, the report on disk
                // already records this file.
                if (TextFile::writeText(options.report, report + QStringList{loadedLine(count)}, &error))
                    return QString();
                return QStringLiteral("the report was not written (%1)").arg(error);
            };
        }
        // Each file is loaded on its own; a refused file does not stop the later ones.
        const CsvLoad::Result result = CsvLoad::loadFile(*conn, clock, path, load);
        const double seconds = double(timer.elapsed()) / 1000.0;
        if (result.loaded) {
            ++loaded;
            rows += result.rows;
            printOut(QStringLiteral("Loaded %1 rows from %2 into %3 in %4 s (%5, %6).")
                         .arg(c.toString(result.rows), shown, table)
                         .arg(seconds, 0, 'f', 1)
                         .arg(result.encoding, separatorName(result.separator)));
            // A loaded file adds one line to the report; a refused file adds its block of problem
            // lines instead.
            report << loadedLine(result.rows);
            continue;
        }
        QString line =
            QStringLiteral("Refused %1: %2. Nothing was loaded from it.").arg(shown, result.refusal());
        if (result.alreadyLoaded)
            line += QStringLiteral(" Give --again to load it once more.");
        printErr(line);
        QStringList lines = CsvLoad::reportLines(shown, result);
        // The first report line is replaced by a summary that counts the problems: a file with 3
        // bad rows opens its block with "refused, 3 problem(s)".
        lines.first() = QStringLiteral("%1: refused, %2 problem(s); nothing was loaded from it.")
                            .arg(shown)
                            .arg(result.problems.size());
        report << lines;
    }
    // The final report overwrites any written before a commit and adds the refused files' blocks.
    // If it cannot be written, the command exits with 1 even when every file loaded.
    if (!options.report.isEmpty()) {
        QString error;
        if (!TextFile::writeText(options.report, report, &error)) {
            printErr(QStringLiteral("The report %1 was not written: %2")
                         .arg(QDir::toNativeSeparators(options.report), error));
            return kRefused;
        }
        printOut(QStringLiteral("Wrote the report %1.").arg(QDir::toNativeSeparators(options.report)));
    }
    // The summary appears only for several files, since a single file's own line already gives its
    // count.
    if (files.size() > 1)
        printOut(QStringLiteral("Loaded %1 of %2 files (%3 rows) into %4.")
                     .arg(loaded)
                     .arg(files.size())
                     .arg(c.toString(rows), where));
    // Exit 0 only when every file loaded; one refusal is enough for exit 1.
    return loaded == files.size() ? 0 : kRefused;
}

// A negative field width in arg() pads on the right, so the text columns line up on the left,
// while the positive widths right-align the Rows and Bytes numbers.
int runLoads(const Options &options)
{
    if (!options.arguments.isEmpty()) {
        printErr(QStringLiteral("loads takes no arguments."));
        return kUsageError;
    }
    QString where;
    const auto conn = openForLoad(options, &where);
    const QVector<CsvLoad::LogEntry> entries = CsvLoad::loadLog(*conn);
    // An empty log is not an error: a sentence is printed and the exit code is 0.
    if (entries.isEmpty()) {
        printOut(QStringLiteral("No files have been loaded into %1.").arg(where));
        return 0;
    }
    const QLocale c = QLocale::c();
    printOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                 .arg(QStringLiteral("Loaded at"), -16)
                 .arg(QStringLiteral("By"), -16)
                 .arg(QStringLiteral("Table"), -16)
                 .arg(QStringLiteral("Rows"), 10)
                 .arg(QStringLiteral("Bytes"), 12)
                 .arg(QStringLiteral("SHA-256"), -64)
                 .arg(QStringLiteral("File")));
    for (const CsvLoad::LogEntry &e : entries) {
        // Times are shown to the minute. The hash column is 64 wide, the length of a hex SHA-256
        // digest, so the File column lines up.
        printOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                     .arg(e.loadedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), -16)
                     .arg(e.loadedBy, -16)
                     .arg(e.table, -16)
                     .arg(c.toString(e.rows), 10)
                     .arg(c.toString(e.fileSize), 12)
                     .arg(e.sha256, -64)
                     .arg(e.fileName));
    }
    printOut(QStringLiteral("%1 file(s) loaded into %2.").arg(entries.size()).arg(where));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    torvale::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torvale-admin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORVALE_VERSION));

    Options options;
    // A parse error exits with 2 only when the command read before the bad option is load or
    // loads.
    if (!parseArguments(QCoreApplication::arguments(), &options))
        return isLoadCommand(options.command) ? kUsageError : 1;
    // Help comes before every later check, so "torvale-admin load -h" prints the usage and exits 0
    // without touching a database.
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        printOut(QCoreApplication::applicationName() + QLatin1Char(' ') +
                 QCoreApplication::applicationVersion());
        return 0;
    }
    // With no command, the usage goes to stderr and the exit code is 1.
    if (options.command.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // --size with load is a usage error (exit 2); with init it gives 1.
    if (!options.size.isEmpty() && options.command != QLatin1String("demo")) {
        printErr(QStringLiteral("--size belongs to the demo command."));
        return isLoadCommand(options.command) ? kUsageError : 1;
    }
    if ((options.again || !options.report.isEmpty() || !options.user.isEmpty()) &&
        options.command != QLatin1String("load")) {
        printErr(QStringLiteral("--again, --report and --user belong to the load command."));
        return isLoadCommand(options.command) ? kUsageError : 1;
    }
    // init and demo take no extra words; load and loads check their own arguments.
    if (!options.arguments.isEmpty() && !isLoadCommand(options.command)) {
        printErr(QStringLiteral("Unexpected argument \"%1\". See torvale-admin --help.")
                     .arg(options.arguments.first()));
        return 1;
    }
    // Only DbError is caught here, and it gives exit code 1 whatever the command.
    try {
        if (options.command == QLatin1String("init"))
            return runInit(options);
        if (options.command == QLatin1String("demo"))
            return runDemo(options);
        if (options.command == QLatin1String("load"))
            return runLoad(options);
        if (options.command == QLatin1String("loads"))
            return runLoads(options);
    } catch (const DbError &e) {
        printErr(e.description());
        return kRefused;
    }
    // Reached only when the command matches none of the four names.
    printErr(QStringLiteral("Unknown command \"%1\". See torvale-admin --help.").arg(options.command));
    return 1;
}
