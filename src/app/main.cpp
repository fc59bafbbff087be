// torvale: the collector's workbench. Starts with the splash window; with
// --gallery it renders the program's windows to PNG files instead.

#include "Gallery.h"
#include "Subsystems.h"

#include "accounts/ProgramHelp.h"
#include "accounts/ProgramSettings.h"
#include "accounts/ProgramShell.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "ui/QtDesktopServices.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

using namespace torvale;

// Starts the program. It settles the data folder and the connection string, registers the
// subsystems, and then takes one of two branches. With --gallery it returns the gallery's result.
// Otherwise it builds the settings, desktop services, clock and context, and runs the event loop
// until the program shell reports that it has finished.
int main(int argc, char **argv)
{
    torvale::pinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(DesktopServices::programName());
    QApplication::setApplicationVersion(QStringLiteral(TORVALE_VERSION));
    // The program ends when the account screen closes (or the splash is left),
    // not when its last window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The collector's workbench for an air-cargo client's receivables."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("The data folder. Default: $TORVALE_HOME, else the current folder."),
        QStringLiteral("DIR"));
    const QCommandLineOption connectionOption(
        QStringLiteral("connection"),
        QStringLiteral(
            "The connection string. Default: $TORVALE_CONNECTION, else TORVALE.db in the data folder."),
        QStringLiteral("STR"));
    const QCommandLineOption galleryOption(
        QStringLiteral("gallery"), QStringLiteral("Render every window to DIR/<window>.png and exit."),
        QStringLiteral("DIR"));
    parser.addOption(dataOption);
    parser.addOption(connectionOption);
    parser.addOption(galleryOption);
    // process() handles --help and --version itself and ends the program on an unknown option, so
    // the values below are only read after a good parse.
    parser.process(app);

    // Each setting takes the first non-empty value of option, environment variable and default, so
    // an empty --data= counts as not given. The connection string has no default here; an empty
    // one is passed on as it is.
    QString dataFolder = parser.value(dataOption);
    if (dataFolder.isEmpty())
        dataFolder = qEnvironmentVariable("TORVALE_HOME");
    if (dataFolder.isEmpty())
        dataFolder = QDir::currentPath();
    QString connection = parser.value(connectionOption);
    if (connection.isEmpty())
        connection = qEnvironmentVariable("TORVALE_CONNECTION");

    // Made absolute once, so a relative --data or $TORVALE_HOME is resolved against the start-up
    // folder before anything else uses it.
    dataFolder = QDir(dataFolder).absolutePath();
    registerSubsystems();
    if (parser.isSet(galleryOption))
        return renderGallery(dataFolder, connection, parser.value(galleryOption));

    // The settings file lives in the data folder, and its editor command is what the desktop
    // services use.
    const ProgramSettings settings(QDir(dataFolder).filePath(QStringLiteral("torvale.ini")));
    QtDesktopServices services(settings.editorCommand());
    SystemClock clock;
    AppContext context(services, clock, dataFolder, connection);
    // The Help menu and F1 in every window, modal dialogs included.
    ProgramHelp help(context);

    ProgramShell shell(context);
    // Queued, so quit() runs from the event loop after the shell's signal has returned, not inside
    // the shell's own handler.
    QObject::connect(&shell, &ProgramShell::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    shell.start();
    return app.exec();
}
