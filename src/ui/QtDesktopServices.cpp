/*
 * Carries out the program's desktop requests with Qt widgets and Qt's desktop services. Every
 * dialog opens over the application's active window and uses the program's name when given no
 * title. Message and question boxes share showBox, which maps the program's icon, button and
 * answer values to QMessageBox ones, widens the box to its title, and maps the clicked button
 * back. The busy pointer keeps one override cursor, tracked in m_busy, which the destructor
 * restores. Reports are previewed in a modal dialog or printed directly, each stamped with a print
 * time.
 */
#include "ui/QtDesktopServices.h"
#include <QFileDialog>

#include "core/files/ReportDocument.h"
#include "core/platform/Clock.h"
#include "ui/ReportOutput.h"
#include "ui/ReportPreviewDialog.h"
#include "ui/ReportRenderer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QSystemTrayIcon>

namespace torvale {

namespace {

QString titleOrProgramName(const QString &title)
{
    // An empty title falls back to the program's name, so no dialog opens with a blank title bar.
    return title.isEmpty() ? DesktopServices::programName() : title;
}

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    // A value the switch does not list gets no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton toQt(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Ok:
        return QMessageBox::Ok;
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    }
    // NoButton makes box.button() return null, so showBox sets no default.
    return QMessageBox::NoButton;
}

MessageAnswer showBox(MessageIcon icon, const QString &title, const QString &text, MessageButtons buttons,
                      std::optional<MessageAnswer> defaultAnswer)
{
    QMessageBox box(toQt(icon), titleOrProgramName(title), text, toQt(buttons), QApplication::activeWindow());
    // A default answer whose button the box lacks, such as No on an OK/Cancel box, leaves Qt's own
    // default in place.
    if (defaultAnswer) {
        if (QAbstractButton *button = box.button(toQt(*defaultAnswer)))
            box.setDefaultButton(qobject_cast<QPushButton *>(button));
    }
    QtDesktopServices::fitTitle(box);
    box.exec();
    // Closing the box counts as its escape button (No for Yes/No, else Cancel or OK).
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        return MessageAnswer::Cancel;
    }
}

} // namespace

int QtDesktopServices::titleWidth(const QWidget &window)
{
    // Title bars mostly draw the title in bold, beside the window icon and
    // the close button, with margins; eight lines' height leaves room for them.
    QFont font = window.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // For example, a title 200 pixels wide in a bold font 15 pixels high needs 200 + 8 × 15 = 320
    // pixels.
    return metrics.horizontalAdvance(window.windowTitle()) + 8 * metrics.height();
}

void QtDesktopServices::fitTitle(QMessageBox &box)
{
    // A message box sizes itself to its text; a blank row as wide as the
    // title keeps a short text from cutting the title ("To… e").
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // The spacer fills a new last row across every column and has no height, so only the box's
    // width changes.
    grid->addItem(new QSpacerItem(titleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QtDesktopServices::QtDesktopServices(const QString &editorCommand) : m_editorCommand(editorCommand) {}

QtDesktopServices::~QtDesktopServices()
{
    // A pointer still busy when this object is destroyed is restored, provided the application
    // still exists.
    if (m_busy && qApp)
        QApplication::restoreOverrideCursor();
}

MessageAnswer QtDesktopServices::message(const QString &text, const QString &title, MessageIcon icon,
                                         MessageButtons buttons)
{
    return showBox(icon, title, text, buttons, std::nullopt);
}

MessageAnswer QtDesktopServices::question(const QString &text, const QString &title, MessageButtons buttons,
                                          MessageAnswer defaultAnswer, MessageIcon icon)
{
    return showBox(icon, title, text, buttons, defaultAnswer);
}

std::optional<QString> QtDesktopServices::input(const QString &prompt, const QString &title,
                                                const QString &defaultText)
{
    // A cancelled prompt gives no value, which keeps it apart from an accepted empty text.
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), titleOrProgramName(title),
                                               prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtDesktopServices::saveFileName(const QString &title, const QString &suggestedPath,
                                                       const QString &filter)
{
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), titleOrProgramName(title),
                                                      suggestedPath, filter);
    // The dialog gives an empty path when it is cancelled.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void QtDesktopServices::beep()
{
    QApplication::beep();
}

void QtDesktopServices::notify(const QString &title, const QString &text)
{
    // Without a tray or tray messages, the notice is only a beep.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
        beep();
        return;
    }
    if (!m_tray) {
        // The icon lives as long as the program; it is only there to carry the messages.
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
        m_tray->setToolTip(QApplication::applicationDisplayName());
        m_tray->show();
    }
    m_tray->showMessage(title, text, QSystemTrayIcon::Information);
}

void QtDesktopServices::setBusyPointer(bool busy)
{
    // One override cursor at most, so a single "not busy" always restores the arrow.
    if (busy == m_busy)
        return;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    m_busy = busy;
}

void QtDesktopServices::processEvents()
{
    // Handles the events waiting at the moment once and returns.
    QCoreApplication::processEvents();
}

std::optional<QtDesktopServices::EditorLaunch> QtDesktopServices::editorLaunch(const QString &command,
                                                                               const QString &filePath)
{
    // splitCommand applies Qt's quoting rules: "editor -n" gives the program editor, then the
    // argument -n, then the file path.
    QStringList arguments = QProcess::splitCommand(command);
    // An empty or blank command, or one whose first part is empty (a lone pair of quotes), counts
    // as no editor.
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return std::nullopt;
    EditorLaunch launch;
    launch.program = arguments.takeFirst();
    launch.arguments = arguments;
    launch.arguments.append(filePath);
    return launch;
}

bool QtDesktopServices::openInEditor(const QString &filePath)
{
    // The file path travels as one argument of its own, never through a shell.
    if (const auto launch = editorLaunch(m_editorCommand, filePath))
        return QProcess::startDetached(launch->program, launch->arguments);
    // With no editor command, the file goes to the desktop's handler for its type.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}

bool QtDesktopServices::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QString QtDesktopServices::previewReport(const ReportDocument &report)
{
    // A report without its own print time is stamped with the present moment.
    const QDateTime printedAt = report.printedAt.isValid() ? report.printedAt : SystemClock().now();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.title);
    ReportRenderer::preparePage(&printer, report.landscape);
    ReportPreviewDialog preview(report, printedAt, &printer, *this, QApplication::activeWindow());
    // exec() is modal, so this returns only after the preview closes, always with an empty text.
    preview.exec();
    return QString();
}

PrintOutcome QtDesktopServices::printReport(const ReportDocument &report)
{
    const QDateTime printedAt = report.printedAt.isValid() ? report.printedAt : SystemClock().now();
    // printDirect is given the current directory. Its error text always comes back, and its PDF
    // path comes back as savedAs only when it succeeded.
    const ReportOutput::PrintResult result =
        ReportOutput::printDirect(report, printedAt, QDir::currentPath());
    PrintOutcome outcome;
    outcome.error = result.error;
    if (result.ok())
        outcome.savedAs = result.pdfPath;
    return outcome;
}

} // namespace torvale
