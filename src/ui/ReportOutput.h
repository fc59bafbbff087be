#pragma once

#include "core/files/ReportDocument.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace torvale {

// Where a report goes: the default printer, a PDF file, or its rows as CSV.
class ReportOutput
{
public:
    struct PrintResult
    {
        // The printer the report was sent to; empty when it went to a file.
        QString printerName;
        // The PDF written because the machine has no printer.
        QString pdfPath;
        // Why nothing was printed or written; empty on success.
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    // Prints on the default printer. A machine without a printer gets the
    // report as a PDF file in `pdfFolder` instead, named after the title and
    // the date printed.
    static PrintResult printDirect(const ReportDocument &report, const QDateTime &printedAt,
                                   const QString &pdfFolder);

    // Writes the report as a PDF file, whole or not at all. Returns the number
    // of pages, 0 on failure with the reason in *error.
    static int writePdf(const ReportDocument &report, const QDateTime &printedAt, const QString &path,
                        QString *error = nullptr);

    // "Notes report 2026-01-05 09-00.pdf" in folder, numbered " (2)", " (3)" ...
    // when a file of that name exists.
    static QString pdfPathFor(const QString &folder, const QString &title, const QDateTime &printedAt);

    // The column titles and rows as comma-separated lines (fields with commas,
    // quotes or line breaks quoted); amounts with two decimals and no grouping.
    // A text starting with =, +, -, @, a tab or a carriage return gets a
    // leading apostrophe, so a spreadsheet never runs it as a formula;
    // numbers stay as they are.
    static QStringList csvLines(const ReportDocument &report);
    // One text field as csvLines() writes it.
    static QString csvCell(QString text);
    // Writes csvLines() in UTF-8 with a byte-order mark, each line ended by
    // CR LF, whole or not at all.
    static bool writeCsv(const ReportDocument &report, const QString &path, QString *error = nullptr);
};

} // namespace torvale
