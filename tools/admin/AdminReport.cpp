// report: writes a manager's report to a file for a job that mails it on:
// the portfolio aging as of a day, the collections of a range of months.
// The file's extension chooses its kind.

#include "AdminTool.h"

#include "aging/PortfolioAging.h"
#include "core/files/TextFile.h"
#include "core/platform/Clock.h"
#include "reports/Collections.h"
#include "ui/ReportOutput.h"
#include "ui/ReportSpreadsheet.h"

#include <QDateTime>
#include <QFileInfo>

#include <functional>
#include <optional>

namespace torvale::admin {

namespace {

int usageError(const QString &text)
{
    printErr(text + QStringLiteral(" See torvale-admin --help."));
    return kUsageError;
}

// What a report writes: the report as printed (`document`, its chart above
// the rows), the figures alone (`table`, for a spreadsheet) and its CSV
// lines.
struct ReportFiles
{
    ReportDocument document;
    ReportDocument table;
    QStringList csvLines;
};

// Writes the report to `path` as its extension says: .csv, .xlsx (the
// figures alone) or .pdf (the report as printed).
int writeFiles(const QString &path, const ReportFiles &files)
{
    const QString kind = QFileInfo(path).suffix().toLower();
    QString error;
    bool ok = false;
    if (kind == QLatin1String("csv")) {
        // UTF-8 with a byte-order mark and CR LF, as every CSV export.
        QByteArray bytes("\xEF\xBB\xBF");
        for (const QString &line : files.csvLines)
            bytes += line.toUtf8() + "\r\n";
        ok = TextFile::writeBytes(path, bytes, &error);
    } else if (kind == QLatin1String("xlsx")) {
        ok = ReportSpreadsheet::write(files.table, path, &error);
    } else if (kind == QLatin1String("pdf")) {
        ok = ReportOutput::writePdf(files.document, files.document.printedAt, path, &error) > 0;
    }
    if (!ok) {
        printErr(error);
        return kRefused;
    }
    printOut(QStringLiteral("Wrote %1.").arg(path));
    return 0;
}

bool knownKind(const QString &path)
{
    const QString kind = QFileInfo(path).suffix().toLower();
    return kind == QLatin1String("csv") || kind == QLatin1String("xlsx") || kind == QLatin1String("pdf");
}

// What every report does once its own options are read: checks --out,
// opens the database, works the report out with `compute` and writes it,
// printed landscape and stamped with the time.
int writeReport(const Options &options, const std::function<ReportFiles(Connection &connection)> &compute)
{
    const QString out = options.value("--out");
    if (out.isEmpty())
        return usageError(QStringLiteral("report needs --out FILE."));
    if (!knownKind(out))
        return usageError(QStringLiteral("The file %1 must end in .csv, .xlsx or .pdf.").arg(out));

    QString where;
    const auto connection = openAndInit(options, &where);
    ReportFiles files = compute(*connection);
    files.document.landscape = true;
    files.document.printedAt = SystemClock().now();
    files.table.printedAt = files.document.printedAt;
    return writeFiles(out, files);
}

// The value of the option `name` that takes one of a few words (`words`),
// `fallback` when it is not given; empty, after saying which words it
// takes, when it is none of them.
template <typename T>
std::optional<T> chosenWord(const Options &options, const char *name, const QString &fallback,
                            const QString &words, std::optional<T> (*fromWord)(const QString &word))
{
    const QString word = options.value(name);
    const std::optional<T> chosen = fromWord(word.isEmpty() ? fallback : word);
    if (!chosen)
        usageError(QStringLiteral("%1 takes %2, not \"%3\".").arg(QLatin1String(name), words, word));
    return chosen;
}

int runPortfolioAging(const Options &options)
{
    PortfolioAging::Query query;
    const QString asOf = options.value("--as-of");
    query.asOf = asOf.isEmpty() ? SystemClock().today() : QDate::fromString(asOf, Qt::ISODate);
    if (!query.asOf.isValid())
        return usageError(QStringLiteral("--as-of takes a day as YYYY-MM-DD, not \"%1\".").arg(asOf));
    const auto grouping =
        chosenWord(options, "--by", QStringLiteral("collector"),
                   QStringLiteral("collector, account or portfolio"), &PortfolioAging::groupingFromWord);
    if (!grouping)
        return kUsageError;
    query.by = *grouping;
    return writeReport(options, [&query](Connection &connection) {
        const QVector<PortfolioAging::Row> rows = PortfolioAging::read(connection, query);
        ReportFiles files{PortfolioAging::reportFor(query, rows, true),
                          PortfolioAging::reportFor(query, rows, false),
                          PortfolioAging::csvLines(query, rows)};
        files.document.chart = PortfolioAging::chartFor(query, rows);
        return files;
    });
}

int runCollections(const Options &options)
{
    const QDate today = SystemClock().today();
    Collections::Query query = Collections::Query::lastTwelveMonths(today);
    for (const auto &[name, end] : {std::pair{"--from", &query.from}, std::pair{"--to", &query.to}}) {
        const QString text = options.value(name);
        if (text.isEmpty())
            continue;
        const std::optional<QDate> month = Collections::monthFromText(text);
        if (!month)
            return usageError(
                QStringLiteral("%1 takes a month as YYYY-MM, not \"%2\".").arg(QLatin1String(name), text));
        *end = *month;
    }
    // A range given only by its last month is the twelve months up to it.
    if (!options.value("--to").isEmpty() && options.value("--from").isEmpty())
        query.from = query.to.addMonths(-11);
    if (!query.isValid())
        return usageError(QStringLiteral("--from %1 comes after --to %2.")
                              .arg(Collections::monthText(query.from), Collections::monthText(query.to)));
    const auto series = chosenWord(options, "--series", QStringLiteral("both"),
                                   QStringLiteral("both, checks or payments"), &Collections::seriesFromWord);
    if (!series)
        return kUsageError;
    query.series = *series;
    return writeReport(options, [&query](Connection &connection) {
        const Collections::Table table(query, Collections::read(connection, query));
        ReportFiles files{Collections::reportFor(query, table), ReportDocument(),
                          Collections::csvLines(query, table)};
        // The figures as printed, landscape, without the chart.
        files.table = files.document;
        files.table.landscape = true;
        files.table.chart = ReportChart();
        return files;
    });
}

// The options that belong to one report only.
const char *const kAgingOptions[] = {"--as-of", "--by"};
const char *const kCollectionsOptions[] = {"--from", "--to", "--series"};

template <std::size_t N>
int refuseOptions(const Options &options, const QString &report, const char *const (&names)[N])
{
    for (const char *name : names) {
        if (!options.value(name).isEmpty())
            return usageError(QStringLiteral("%1 does not take %2.").arg(report, QLatin1String(name)));
    }
    return 0;
}

int runReport(const Options &options)
{
    if (options.arguments.size() != 1)
        return usageError(QStringLiteral("report takes one report: portfolio-aging or collections."));
    const QString report = options.arguments.first();
    if (report == QLatin1String("portfolio-aging")) {
        if (const int refused = refuseOptions(options, report, kCollectionsOptions))
            return refused;
        return runPortfolioAging(options);
    }
    if (report == QLatin1String("collections")) {
        if (const int refused = refuseOptions(options, report, kAgingOptions))
            return refused;
        return runCollections(options);
    }
    return usageError(QStringLiteral("Unknown report \"%1\".").arg(report));
}

} // namespace

QVector<Command> reportCommands()
{
    return {
        {"report",
         "  report portfolio-aging --out FILE [--as-of YYYY-MM-DD] [--by collector|account|portfolio]\n"
         "                      Writes the portfolio aging as of a day (default today),\n"
         "                      grouped by collector (default), account or portfolio,\n"
         "                      to FILE: .csv, .xlsx or .pdf by its extension. Exit 0 written,\n"
         "                      1 failed, 2 usage.\n"
         "  report collections --out FILE [--from YYYY-MM] [--to YYYY-MM] [--series both|checks|payments]\n"
         "                      Writes the money collected per collector and month from the\n"
         "                      first to the last month (default the twelve months up to this\n"
         "                      one): the ledger's checks and the client's payments together\n"
         "                      (default) or one of them, to FILE as above.\n",
         "  --out FILE          report: the file to write.\n"
         "  --as-of DAY         report: the day of the aging.\n"
         "  --by GROUPING       report: collector, account or portfolio.\n"
         "  --from MONTH        report: the first month of the collections.\n"
         "  --to MONTH          report: the last month of the collections.\n"
         "  --series SERIES     report: both, checks or payments.\n",
         {{"--out", true},
          {"--as-of", true},
          {"--by", true},
          {"--from", true},
          {"--to", true},
          {"--series", true}},
         true,
         kUsageError,
         runReport},
    };
}

} // namespace torvale::admin
