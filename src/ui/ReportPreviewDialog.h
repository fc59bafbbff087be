#pragma once

#include "core/files/ReportDocument.h"

#include <QDateTime>
#include <QPrintPreviewDialog>

class QAction;
class QPrinter;

namespace torvale {

class DesktopServices;

// The report shown for preview: the pages as they will print, the print
// command of the preview, and two more: save the report as a PDF file and
// export its rows as a CSV file.
class ReportPreviewDialog : public QPrintPreviewDialog
{
    Q_OBJECT

public:
    ReportPreviewDialog(const ReportDocument &report, const QDateTime &printedAt, QPrinter *printer,
                        DesktopServices &services, QWidget *parent = nullptr);

    // Write the files the two commands ask a name for; failures are shown.
    bool savePdf(const QString &path);
    bool exportCsv(const QString &path);

    QAction *savePdfAction() const { return m_savePdf; }
    QAction *exportCsvAction() const { return m_exportCsv; }

private:
    void askAndSavePdf();
    void askAndExportCsv();
    QString suggestedName(const QString &suffix) const;

    ReportDocument m_report;
    QDateTime m_printedAt;
    DesktopServices &m_services;
    QAction *m_savePdf = nullptr;
    QAction *m_exportCsv = nullptr;
};

} // namespace torvale
