/*
 * Wraps Qt's print preview around a copy of one ReportDocument and its printed time. Each time the
 * preview asks for pages, paintRequested renders them afresh with ReportRenderer into the
 * preview's printer. Three actions, placed on the preview's tool bar, ask DesktopServices for a
 * file name and then save the report as PDF, CSV or xlsx through ReportOutput or
 * ReportSpreadsheet, showing any failure as a message. The public save functions write to a given
 * path without asking.
 */
#include "ui/ReportPreviewDialog.h"

#include "core/platform/DesktopServices.h"
#include "ui/ReportOutput.h"
#include "ui/ReportRenderer.h"
#include "ui/ReportSpreadsheet.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace torvale {

ReportPreviewDialog::ReportPreviewDialog(const ReportDocument &report, const QDateTime &printedAt,
                                         QPrinter *printer, DesktopServices &services, QWidget *parent)
    : QPrintPreviewDialog(printer, parent), m_report(report), m_printedAt(printedAt), m_services(services)
{
    setObjectName(QStringLiteral("frmReportPreview"));
    // The preview shows the pages in the report's own orientation.
    if (printer)
        ReportRenderer::preparePage(printer, report.landscape);
    // An untitled report gets the window title "Report".
    setWindowTitle(report.title.isEmpty() ? tr("Report") : report.title);
    // The lambda uses the dialog's own copies, so the pages can be drawn again for as long as the
    // dialog lives.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { ReportRenderer(m_report, m_printedAt).render(target); });

    m_savePdf = new QAction(tr("Save as &PDF..."), this);
    m_savePdf->setObjectName(QStringLiteral("mnuSavePdf"));
    m_savePdf->setToolTip(tr("Save the report as a PDF file"));
    connect(m_savePdf, &QAction::triggered, this, &ReportPreviewDialog::askAndSavePdf);
    m_exportCsv = new QAction(tr("Export &CSV..."), this);
    m_exportCsv->setObjectName(QStringLiteral("mnuExportCsv"));
    m_exportCsv->setToolTip(tr("Export the report's rows as a CSV file"));
    connect(m_exportCsv, &QAction::triggered, this, &ReportPreviewDialog::askAndExportCsv);
    m_exportXlsx = new QAction(tr("Export &Spreadsheet..."), this);
    m_exportXlsx->setObjectName(QStringLiteral("mnuExportXlsx"));
    m_exportXlsx->setToolTip(tr("Export the report as an Excel spreadsheet (.xlsx)"));
    connect(m_exportXlsx, &QAction::triggered, this, &ReportPreviewDialog::askAndExportSpreadsheet);
    // The preview's own page box and page view, named for screen readers.
    for (QLineEdit *box : findChildren<QLineEdit *>()) {
        // A line edit whose parent is a combo box is that box's editor and is left alone; only
        // unnamed line edits are named.
        if (box->accessibleName().isEmpty() && !qobject_cast<QComboBox *>(box->parentWidget()))
            box->setAccessibleName(tr("Page number"));
    }
    if (auto *pages = findChild<QPrintPreviewWidget *>()) {
        for (QGraphicsView *view : pages->findChildren<QGraphicsView *>())
            view->setAccessibleName(tr("Report pages"));
    }
    // The preview's own tool bar gets the three commands at its end.
    if (QToolBar *bar = findChild<QToolBar *>()) {
        bar->addSeparator();
        bar->addAction(m_savePdf);
        bar->addAction(m_exportCsv);
        bar->addAction(m_exportXlsx);
    } else {
        addAction(m_savePdf);
        addAction(m_exportCsv);
        addAction(m_exportXlsx);
    }
}

QString ReportPreviewDialog::suggestedName(const QString &suffix) const
{
    // The name comes from pdfPathFor in the current folder with ".pdf" (four characters) cut off
    // and the suffix added. Its " (2)" numbering follows existing PDF files only, not files with
    // the given suffix.
    QString path = ReportOutput::pdfPathFor(QDir::currentPath(), m_report.title, m_printedAt);
    path.chop(4);
    return path + suffix;
}

void ReportPreviewDialog::askAndSavePdf()
{
    // When saveFileName gives no path, nothing is written.
    if (const auto path = m_services.saveFileName(tr("Save as PDF"), suggestedName(QStringLiteral(".pdf")),
                                                  tr("PDF files (*.pdf)")))
        savePdf(*path);
}

void ReportPreviewDialog::askAndExportCsv()
{
    if (const auto path = m_services.saveFileName(tr("Export CSV"), suggestedName(QStringLiteral(".csv")),
                                                  tr("CSV files (*.csv)")))
        exportCsv(*path);
}

void ReportPreviewDialog::askAndExportSpreadsheet()
{
    if (const auto path = m_services.saveFileName(
            tr("Export Spreadsheet"), suggestedName(QStringLiteral(".xlsx")), tr("Excel workbooks (*.xlsx)")))
        exportSpreadsheet(*path);
}

bool ReportPreviewDialog::savePdf(const QString &path)
{
    QString error;
    if (ReportOutput::writePdf(m_report, m_printedAt, path, &error) > 0)
        return true;
    // The message carries the error text returned by the writer, with an empty second text and a
    // critical icon.
    m_services.message(error, QString(), MessageIcon::Critical);
    return false;
}

bool ReportPreviewDialog::exportCsv(const QString &path)
{
    QString error;
    if (ReportOutput::writeCsv(m_report, path, &error))
        return true;
    // As with the PDF, the failure reaches the user as the writer's error text.
    m_services.message(error, QString(), MessageIcon::Critical);
    return false;
}

bool ReportPreviewDialog::exportSpreadsheet(const QString &path)
{
    QString error;
    // ReportSpreadsheet::write fills error on failure, and it is shown like the other two.
    if (ReportSpreadsheet::write(m_report, path, &error))
        return true;
    m_services.message(error, QString(), MessageIcon::Critical);
    return false;
}

} // namespace torvale
