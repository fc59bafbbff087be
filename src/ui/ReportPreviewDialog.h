#pragma once

#include "core/files/ReportDocument.h"

#include <QDateTime>
#include <QPrintPreviewDialog>

class QAction;
class QPrinter;

namespace torvale {

class DesktopServices;

// The report shown for preview: the pages as they will print, the print
// command of the preview, and three more: save the report as a PDF file,
// export its rows as a CSV file or as a spreadsheet (.xlsx).
class ReportPreviewDialog : public QPrintPreviewDialog
{
    Q_OBJECT

public:
    ReportPreviewDialog(const ReportDocument &report, const QDateTime &printedAt, QPrinter *printer,
                        DesktopServices &services, QWidget *parent = nullptr);

    // Write the files the two commands ask a name for; failures are shown.
    bool savePdf(const QString &path);
    bool exportCsv(const QString &path);
    bool exportSpreadsheet(const QString &path);

    QAction *savePdfAction() const { return m_savePdf; }
    QAction *exportCsvAction() const { return m_exportCsv; }
    QAction *exportSpreadsheetAction() const { return m_exportXlsx; }

private:
    void askAndSavePdf();
    void askAndExportCsv();
    void askAndExportSpreadsheet();
    QString suggestedName(const QString &suffix) const;

    ReportDocument m_report;
    QDateTime m_printedAt;
    DesktopServices &m_services;
    QAction *m_savePdf = nullptr;
    QAction *m_exportCsv = nullptr;
    QAction *m_exportXlsx = nullptr;
};

} // namespace torvale
