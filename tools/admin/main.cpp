// torvale-admin: creates and upgrades the database, fills a demo one, and
// loads the client's CSV files. Each command lives in a file of its own and
// is listed in commands(); this file reads the command line and runs one.

#include "AdminTool.h"
#include "core/db/SchemaAudit.h"

#include "core/db/DbError.h"
#include "core/platform/Clock.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

#include <cstdio>

using namespace torvale;
using namespace torvale::admin;

namespace torvale::admin {

// This order is the order of the help, and also the order in which find and ownerOf search, so the
// first command here to declare an option owns it.
QVector<Command> commands()
{
    QVector<Command> all;
    all << databaseCommands() << loadCommands() << userCommands() << backupCommands() << reportCommands();
    return all;
}

} // namespace torvale::admin

namespace {

const char kGlobalOptions[] =
    "  --data DIR          The data folder. Default: $TORVALE_HOME, else the\n"
    "                      current folder.\n"
    "  --connection STR    The connection string. Default: $TORVALE_CONNECTION,\n"
    "                      else the SQLite database TORVALE.db in the data folder.\n";

const char kHelpOptions[] = "  -h, --help          Show this help.\n"
                            "  -v, --version       Show the program's version.\n";

// Command help lines come first, then the global options, each command's option lines (an empty
// one adds nothing), and last -h and -v.
QString usage(const QVector<Command> &all)
{
    QString text = QStringLiteral("Usage: torvale-admin <command> [arguments] [options]\n\nCommands:\n");
    for (const Command &c : all)
        text += QString::fromUtf8(c.help);
    text += QStringLiteral("\nOptions:\n") + QString::fromUtf8(kGlobalOptions);
    for (const Command &c : all)
        text += QString::fromUtf8(c.optionsHelp);
    return text + QString::fromUtf8(kHelpOptions);
}

bool isGlobal(const QString &name)
{
    // The two global options belong to no command and always take a value.
    return name == QLatin1String("--data") || name == QLatin1String("--connection");
}

// The command that declares an option, or nullptr.
const Command *ownerOf(const QVector<Command> &all, const QString &name, bool *takesValue)
{
    // The first match wins; its takesValue is the one reported back.
    for (const Command &c : all) {
        for (const OptionSpec &o : c.options) {
            if (name == QLatin1String(o.name)) {
                *takesValue = o.takesValue;
                return &c;
            }
        }
    }
    return nullptr;
}

// Reads the arguments; returns false after printing what is wrong.
bool parseArguments(const QVector<Command> &all, const QStringList &args, Options *options)
{
    // Index 0 is the program path. -h and -v are accepted anywhere and only set flags.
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
        if (arg.startsWith(QLatin1String("--"))) {
            QString name = arg;
            QString value;
            bool hasValue = false;
            // Splits the "--name=value" form at its first "=", so "--name=a=b" gives the value
            // "a=b".
            const int eq = int(arg.indexOf(QLatin1Char('=')));
            if (eq > 0) {
                name = arg.left(eq);
                value = arg.mid(eq + 1);
                hasValue = true;
            }
            // Globals take a value; otherwise the declaring command's spec decides, and a name no
            // command declares is refused before the command is even known.
            bool takesValue = isGlobal(name);
            if (!takesValue && !ownerOf(all, name, &takesValue)) {
                printErr(QStringLiteral("Unknown option %1. See torvale-admin --help.").arg(name));
                return false;
            }
            if (!takesValue) {
                if (hasValue) {
                    printErr(
                        QStringLiteral("The option %1 takes no value. See torvale-admin --help.").arg(name));
                    return false;
                }
                options->flags.insert(name);
                continue;
            }
            if (!hasValue) {
                // A following word that starts with "--" is not taken as the value: "--name --role
                // x" is refused, while "--name=--x" still works.
                if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--"))) {
                    printErr(
                        QStringLiteral("The option %1 needs a value. See torvale-admin --help.").arg(name));
                    return false;
                }
                value = args.at(++i);
            }
            options->values.insert(name, value);
            continue;
        }
        // The first bare word is the command and every later one an argument; words with a single
        // dash, such as "-x", count as bare words.
        if (!options->command.isEmpty()) {
            options->arguments << arg;
            continue;
        }
        options->command = arg;
    }
    return true;
}

const Command *find(const QVector<Command> &all, const QString &name)
{
    for (const Command &c : all) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

// An option the command does not take is named with the command it belongs to.
bool optionsBelongTo(const QVector<Command> &all, const Options &options, const Command &command)
{
    QStringList given = options.values.keys();
    given += options.flags.values();
    for (const QString &name : std::as_const(given)) {
        if (isGlobal(name))
            continue;
        bool takesValue = false;
        // Every non-global name here passed ownerOf in parseArguments, so owner is never null.
        const Command *owner = ownerOf(all, name, &takesValue);
        bool own = false;
        // Checked against this command's own specs, so an option that two commands declare is
        // accepted by either.
        for (const OptionSpec &o : command.options)
            own = own || name == QLatin1String(o.name);
        if (own)
            continue;
        printErr(QStringLiteral("%1 belongs to the %2 command.").arg(name, QLatin1String(owner->name)));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    torvale::pinLocalTimeZone();
    // A report draws its PDF with fonts and its chart with the chart
    // widgets, which take the window system's services; without a display
    // they are drawn off screen.
    const bool drawsReports = argc > 1 && qstrcmp(argv[1], "report") == 0;
    // Forces the offscreen platform only when none is chosen and neither an X11 nor a Wayland
    // display is set; it must be set before the QApplication is made.
    if (drawsReports && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only report gets a QApplication for its fonts and widgets; every other command runs on a
    // QCoreApplication.
    const std::unique_ptr<QCoreApplication> app(drawsReports ? new QApplication(argc, argv)
                                                             : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("torvale-admin"));
    // On SQLite the audit trail records the system user for this tool's changes.
    SchemaAudit::setProgramUser(QString());
    QCoreApplication::setApplicationVersion(QStringLiteral(TORVALE_VERSION));

    const QVector<Command> all = commands();
    Options options;
    // The command is looked up even when parsing fails, so a bad option after a known command
    // exits with its usageExit, and one with no known command exits 1.
    const bool parsed = parseArguments(all, QCoreApplication::arguments(), &options);
    const Command *command = find(all, options.command);
    if (!parsed)
        return command ? command->usageExit : 1;
    // Help is checked before the version and before the command is checked, so "torvale-admin load
    // --help" prints the whole usage and exits 0.
    if (options.help) {
        std::fputs(usage(all).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.version) {
        printOut(QCoreApplication::applicationName() + QLatin1Char(' ') +
                 QCoreApplication::applicationVersion());
        return 0;
    }
    // With no command, the usage goes to stderr and the exit code is 1.
    if (options.command.isEmpty()) {
        std::fputs(usage(all).toLocal8Bit().constData(), stderr);
        return 1;
    }
    if (!command) {
        printErr(QStringLiteral("Unknown command \"%1\". See torvale-admin --help.").arg(options.command));
        return 1;
    }
    if (!optionsBelongTo(all, options, *command))
        return command->usageExit;
    // Extra words are refused for commands that take none, naming the first of them.
    if (!options.arguments.isEmpty() && !command->takesArguments) {
        printErr(QStringLiteral("Unexpected argument \"%1\". See torvale-admin --help.")
                     .arg(options.arguments.first()));
        return command->usageExit;
    }
    // Only DbError is caught here: its description is printed and the exit code is kRefused.
    try {
        return command->run(options);
    } catch (const DbError &e) {
        printErr(e.description());
        return kRefused;
    }
}
