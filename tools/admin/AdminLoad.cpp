// load and loads: the client's CSV files into their tables, and the list of
// what was loaded.

#include "AdminTool.h"

#include "accounts/LocalFiles.h"
#include "core/files/TextFile.h"
#include "core/platform/Clock.h"
#include "load/CsvLoad.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

namespace torvale::admin {

namespace {

QString separatorName(char separator)
{
    // Any separator other than ';' is reported as commas.
    return separator == ';' ? QStringLiteral("semicolons") : QStringLiteral("commas");
}

// Runs the `load` command. It checks the arguments and the table, then works out the user. A
// backup is taken before the database is opened, and then each file is loaded in turn. The
// optional report is written at the end, and the command returns 0 only when every file loaded.
int runLoad(const Options &options)
{
    if (options.arguments.size() < 2) {
        printErr(
            QStringLiteral("load needs a table and at least one file: torvale-admin load TABLE FILE..."));
        return kUsageError;
    }
    // `loadableTable` gives an empty name for any argument that is not one of the loadable tables.
    const QString table = CsvLoad::loadableTable(options.arguments.first());
    if (table.isEmpty()) {
        printErr(QStringLiteral("\"%1\" is not a table files are loaded into; the tables are %2.")
                     .arg(options.arguments.first(), CsvLoad::loadableTables().join(QStringLiteral(", "))));
        return kUsageError;
    }
    const QString reportPath = options.value("--report");
    QString user = options.value("--user");
    // Without `--user`, the name comes from the data folder. If it cannot be read, the command is
    // refused before any backup is made.
    if (user.isEmpty()) {
        const LocalFiles::UserName name = LocalFiles::loadUserName(dataFolder(options));
        if (!name.ok) {
            printErr(name.error);
            return kRefused;
        }
        user = name.name;
    }
    if (!backupBeforeLoad(options))
        return kRefused;
    QString where;
    const auto conn = openAndInit(options, &where);
    const SystemClock clock;
    const QLocale c = QLocale::c();
    QStringList report;
    int loaded = 0;
    qint64 rows = 0;
    const QStringList files = options.arguments.mid(1);
    for (const QString &path : files) {
        const QString shown = QDir::toNativeSeparators(path);
        QElapsedTimer timer;
        timer.start();
        // The timer and the time of the last progress line are reset for each file, so rates are
        // per file.
        qint64 lastShown = 0;
        CsvLoad::Options load;
        load.table = table;
        load.again = options.flag("--again");
        load.allProblems = !reportPath.isEmpty();
        load.user = user;
        // The rate is rows read per elapsed millisecond, times 1000. For example, 50,000 rows at
        // 2,000 ms prints 25,000 rows/s. The first print needs at least 1000 ms, so `ms` is never
        // zero here.
        load.progress = [&](qint64 read, qint64) {
            const qint64 ms = timer.elapsed();
            if (ms - lastShown < 1000)
                return;
            lastShown = ms;
            printOut(
                QStringLiteral("  %1: %2 rows read (%3 rows/s)")
                    .arg(shown, c.toString(read), c.toString(qint64(double(read) * 1000.0 / double(ms)))));
        };
        const auto loadedLine = [&](qint64 count) {
            return QStringLiteral("%1: loaded %2 rows into %3.").arg(shown).arg(count).arg(table);
        };
        if (!reportPath.isEmpty()) {
            // The report says what was loaded: it is written before the rows
            // are committed, and a report that cannot be written loads nothing.
            load.beforeCommit = [&](qint64 count) {
                QString error;
                // The hook returns an empty string on success. Otherwise it returns the reason,
                // which becomes the file's refusal. The report it writes holds the earlier files
                // plus this one.
                if (TextFile::writeText(reportPath, report + QStringList{loadedLine(count)}, &error))
                    return QString();
                return QStringLiteral("the report was not written (%1)").arg(error);
            };
        }
        const CsvLoad::Result result = CsvLoad::loadFile(*conn, clock, path, load);
        const double seconds = double(timer.elapsed()) / 1000.0;
        if (result.loaded) {
            ++loaded;
            rows += result.rows;
            printOut(QStringLiteral("Loaded %1 rows from %2 into %3 in %4 s (%5, %6).")
                         .arg(c.toString(result.rows), shown, table)
                         .arg(seconds, 0, 'f', 1)
                         .arg(result.encoding, separatorName(result.separator)));
            // Lines accumulate across files. The final write below rewrites the whole report,
            // including refusals.
            report << loadedLine(result.rows);
            continue;
        }
        QString line =
            QStringLiteral("Refused %1: %2. Nothing was loaded from it.").arg(shown, result.refusal());
        if (result.alreadyLoaded)
            line += QStringLiteral(" Give --again to load it once more.");
        printErr(line);
        QStringList lines = CsvLoad::reportLines(shown, result);
        // The first line from `reportLines` is replaced by a heading that states the problem count
        // and that nothing was loaded.
        lines.first() = QStringLiteral("%1: refused, %2 problem(s); nothing was loaded from it.")
                            .arg(shown)
                            .arg(result.problems.size());
        report << lines;
    }
    // The report is written once more after all files. A failure here returns `kRefused` even when
    // every file loaded.
    if (!reportPath.isEmpty()) {
        QString error;
        if (!TextFile::writeText(reportPath, report, &error)) {
            printErr(QStringLiteral("The report %1 was not written: %2")
                         .arg(QDir::toNativeSeparators(reportPath), error));
            return kRefused;
        }
        printOut(QStringLiteral("Wrote the report %1.").arg(QDir::toNativeSeparators(reportPath)));
    }
    // The closing total is printed only for more than one file.
    if (files.size() > 1)
        printOut(QStringLiteral("Loaded %1 of %2 files (%3 rows) into %4.")
                     .arg(loaded)
                     .arg(files.size())
                     .arg(c.toString(rows), where));
    return loaded == files.size() ? 0 : kRefused;
}

// Lists the load log in the order `loadLog` returns it.
int runLoads(const Options &options)
{
    if (!options.arguments.isEmpty()) {
        printErr(QStringLiteral("loads takes no arguments."));
        return kUsageError;
    }
    QString where;
    const auto conn = openAndInit(options, &where);
    const QVector<CsvLoad::LogEntry> entries = CsvLoad::loadLog(*conn);
    if (entries.isEmpty()) {
        printOut(QStringLiteral("No files have been loaded into %1.").arg(where));
        return 0;
    }
    const QLocale c = QLocale::c();
    // A negative field width pads on the right (left-aligned) and a positive one on the left. The
    // header uses the same widths as the rows below, so the columns line up unless a value is
    // longer than its width, which is not cut.
    printOut(QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                 .arg(QStringLiteral("Loaded at"), -16)
                 .arg(QStringLiteral("By"), -16)
                 .arg(QStringLiteral("Table"), -16)
                 .arg(QStringLiteral("Rows"), 10)
                 .arg(QStringLiteral("Bytes"), 12)
                 .arg(QStringLiteral("SHA-256"), -64)
                 .arg(QStringLiteral("File")));
    for (const CsvLoad::LogEntry &e : entries) {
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

QVector<Command> loadCommands()
{
    Command load{"load",
                 "  load TABLE FILE...\n"
                 "          Load CSV files into TABLE (Invoice, Paid, ContainerInvoice,\n"
                 "          AdjustmentTable, Account or GreenBook). The header row names the\n"
                 "          columns; UTF-8 or Windows-1252; commas or semicolons. Each file is\n"
                 "          loaded whole or not at all; a file loaded before is refused.\n"
                 "          Exit code 0 when every file was loaded, 1 when one was refused,\n"
                 "          2 for a usage error.\n",
                 "  --again             load only: load a file even if it was loaded before.\n"
                 "  --report FILE       load only: check every row and write each bad row\n"
                 "                      with its reason to FILE instead of stopping at the\n"
                 "                      first (a refused file still loads nothing).\n"
                 "  --user NAME         load only: who loads, for the load log. Default: the\n"
                 "                      first line of Settings.ini in the data folder.\n",
                 {{"--again", false}, {"--report", true}, {"--user", true}},
                 true,
                 kUsageError,
                 runLoad};
    Command loads{"loads", "  loads   List the files loaded so far.\n", "", {}, true, kUsageError, runLoads};
    return {load, loads};
}

} // namespace torvale::admin
