/*
 * Sends a ReportDocument to the default printer, to a PDF file, or to CSV text. Printer and PDF
 * output both go through ReportRenderer, so they paginate alike; printDirect falls back to
 * writePdf, under a name from pdfPathFor, when there is no default printer. CSV formats each cell
 * with ReportRenderer::cellText, writes amount columns as Money decimal strings and guards text
 * cells with csvCell. Failures come back as message text beside page counts or flags.
 */
#include "ui/ReportOutput.h"
#include "core/values/Money.h"

#include "core/files/TextFile.h"
#include "ui/ReportRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace torvale {

namespace {

// A number stays a number in the export, its sign included.
bool isNumber(const QVariant &value)
{
    // Whole numbers, doubles and Money count as numbers; every other value, bools and dates
    // included, is written as guarded text.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return Money::isMoney(value);
    }
}

} // namespace

ReportOutput::PrintResult ReportOutput::printDirect(const ReportDocument &report, const QDateTime &printedAt,
                                                    const QString &pdfFolder)
{
    PrintResult result;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // A null printer info means there is no default printer.
    if (info.isNull()) {
        const QString path = pdfPathFor(pdfFolder, report.title, printedAt);
        // pdfPath is set only when pages were written; otherwise error holds the reason, so ok()
        // is false.
        if (writePdf(report, printedAt, path, &result.error) > 0)
            result.pdfPath = path;
        return result;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(report.title);
    // Page size, orientation and margins are set before rendering, since the renderer measures the
    // page it is given.
    ReportRenderer::preparePage(&printer, report.landscape);
    result.printerName = info.printerName();
    // The renderer always makes at least one page, so 0 means its painter could not start on the
    // printer.
    if (ReportRenderer(report, printedAt).render(&printer) == 0)
        result.error =
            QStringLiteral("The report could not be sent to the printer %1.").arg(info.printerName());
    return result;
}

int ReportOutput::writePdf(const ReportDocument &report, const QDateTime &printedAt, const QString &path,
                           QString *error)
{
    // The PDF goes to a temporary file beside the target, renamed when complete.
    QSaveFile file(path);
    // If the file cannot be opened, nothing is written and the error gives the reason.
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("The report could not be saved as %1: %2").arg(path, file.errorString());
        return 0;
    }
    int pages = 0;
    {
        // The writer lives only in this block, so it is gone before the file is committed or
        // cancelled.
        QPdfWriter writer(&file);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Torvale"));
        // The renderer measures fonts, padding and page size in this device's 300 dots per inch.
        writer.setResolution(300);
        ReportRenderer::preparePage(&writer, report.landscape);
        pages = ReportRenderer(report, printedAt).render(&writer);
    }
    if (pages == 0) {
        // Cancelling drops the temporary file, so a file already at path stays as it was.
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("The report could not be saved as %1.").arg(path);
        return 0;
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("The report could not be saved as %1: %2").arg(path, file.errorString());
        return 0;
    }
    return pages;
}

QString ReportOutput::pdfPathFor(const QString &folder, const QString &title, const QDateTime &printedAt)
{
    // Backslash, slash, colon, asterisk, question mark, double quote, angle brackets, bar and
    // control characters become "-", and runs of white space collapse; "A/B: totals" becomes "A-B-
    // totals". An empty result becomes "Report".
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString base = QString(title).replace(unsafe, QStringLiteral("-")).simplified();
    if (base.isEmpty())
        base = QStringLiteral("Report");
    // Hours and minutes are joined by a hyphen, since a colon is among the characters replaced
    // above.
    base += QLatin1Char(' ') + printedAt.toString(QStringLiteral("yyyy-MM-dd HH-mm"));
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".pdf"));
    // If "X.pdf" exists, the loop tries "X (2).pdf", "X (3).pdf" and so on until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
    return path;
}

QString ReportOutput::csvCell(QString text)
{
    // A spreadsheet takes a cell starting with one of these for a formula;
    // the apostrophe makes it plain text there.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // For example "-5 fee" becomes "'-5 fee". csvLines sends numbers past this function, so a
    // negative number keeps its plain minus.
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    // Inner quotes are doubled and the field is wrapped in quotes: He said "hi", ok becomes "He
    // said ""hi"", ok".
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QStringList ReportOutput::csvLines(const ReportDocument &report)
{
    // The renderer is used only to format cells, so it needs no printed time.
    const ReportRenderer renderer(report, QDateTime());
    QStringList lines;
    QStringList titles;
    for (const QString &title : report.columnTitles)
        titles << csvCell(title);
    lines << titles.join(QLatin1Char(','));
    for (const QVariantList &row : report.rows) {
        QStringList cells;
        for (int c = 0; c < row.size(); ++c) {
            const QVariant &v = row.at(c);
            // A value in an amount column that Money cannot read falls through to the number and
            // text cases below.
            const auto amount = report.amountColumns.contains(c) ? Money::fromValue(v) : std::nullopt;
            if (amount)
                cells << amount->toDecimalString();
            else if (isNumber(v))
                cells << renderer.cellText(c, v);
            else
                cells << csvCell(renderer.cellText(c, v));
        }
        // Each line has as many cells as its row, so rows of unequal length give lines of unequal
        // length.
        lines << cells.join(QLatin1Char(','));
    }
    return lines;
}

bool ReportOutput::writeCsv(const ReportDocument &report, const QString &path, QString *error)
{
    // UTF-8 with a byte-order mark, so a spreadsheet reads every name as it is.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : csvLines(report))
        bytes += line.toUtf8() + "\r\n";
    // Writing, and any error text, is left to TextFile::writeBytes.
    return TextFile::writeBytes(path, bytes, error);
}

} // namespace torvale
