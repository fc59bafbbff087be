/*
 * Carries out the batch commands on the context's shared connection: writing the remittance files
 * and report, showing audit totals, marking air waybills checked, and closing the batch into an
 * archive table. Results reach the user through the desktop services' messages. The object emits
 * statusPanels, workTableChanged and batchClosed after the matching changes. Closing needs four
 * things: the done file from the last report, a backup where one is required, a free archive name,
 * and an undo file written in step with the close.
 */
#include "payments/RemitCommands.h"

#include "accounts/BackupSettings.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/files/TextFile.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "payments/AuditInvoicesWindow.h"
#include "payments/RemitFiles.h"
#include "payments/RemitStore.h"
#include "payments/UndoFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QWidget>

namespace torvale {

namespace {

// Copies an SQLite database before the batch is closed, unless [Backup]
// BeforeBatch is off. False, after saying why, when the copy failed: a batch
// is not closed without one.
bool backupBeforeBatch(AppContext &context)
{
    DesktopServices &ui = context.services();
    // The busy pointer is cleared before any message about the copy is shown.
    ui.setBusyPointer(true);
    const std::optional<Backup::Result> copy =
        backupBeforeStep(BackupStep::NewBatch, context.settingsFile(), context.connectionString(),
                         context.dataFolder(), context.clock().now());
    ui.setBusyPointer(false);
    // No result means no copy was made, and that does not stop the close. Only a result that
    // failed returns false.
    if (!copy || copy->ok)
        return true;
    ui.message(copy->error + QStringLiteral("\nThe batch was not closed; the work table is unchanged."),
               QString(), MessageIcon::Critical);
    return false;
}

} // namespace

RemitCommands::RemitCommands(AppContext &context, QWidget *parent)
    : RemitCommands(context, parent, context.dataFolder())
{
}

RemitCommands::RemitCommands(AppContext &context, QWidget *parent, const QString &folder)
    : QObject(parent), m_context(context), m_parentWidget(parent), m_folder(folder)
{
}

QString RemitCommands::pathOf(const QString &fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

bool RemitCommands::appendUndo(const QString &path, const QStringList &lines, QString *error) const
{
    // When m_undoAppend is set, it replaces the file append; otherwise UndoFile::append writes the
    // file.
    return m_undoAppend ? m_undoAppend(path, lines, error) : UndoFile::append(path, lines, error);
}

QString RemitCommands::dataPathLine() const
{
    // Only the first line of HVDATA.INI in the folder is used. A file that cannot be read gives an
    // empty text, which then goes into the archive name.
    const TextFile::LineResult line = TextFile::readFirstLine(pathOf(QStringLiteral("HVDATA.INI")));
    return line.ok() ? line.text : QString();
}

void RemitCommands::printReport()
{
    DesktopServices &ui = m_context.services();
    try {
        const RemitFiles::DetailRecordBytes records =
            RemitStore::transmissionRecords(*m_context.sharedConnection());
        // An empty batch writes no files; the command stops after the message.
        if (records.count() == 0) {
            ui.message(QStringLiteral("NO Payments"));
            return;
        }
        const RemitFiles::WriteOutcome written =
            RemitFiles::writeRemitFiles(m_folder, records, m_context.clock().today(), QLocale());
        if (!written.ok()) {
            ui.message(written.error, QString(), MessageIcon::Critical);
            return;
        }
        ui.message(written.message);
        emit statusPanels(QString(), QStringLiteral("The files were written to %1")
                                         .arg(QDir::toNativeSeparators(QDir(m_folder).absolutePath())));
        // The files stay written even when no editor starts; that case only warns.
        if (!ui.openInEditor(pathOf(RemitFiles::reportFileName())))
            ui.message(QStringLiteral("%1 was written but no text editor could be started to show it.")
                           .arg(QDir::toNativeSeparators(pathOf(RemitFiles::reportFileName()))),
                       QString(), MessageIcon::Warning);
    } catch (const DbError &e) {
        ui.message(e.description(), QString(), MessageIcon::Critical);
    }
}

void RemitCommands::auditInvoices()
{
    try {
        const QVector<RemitStore::AuditLine> lines = RemitStore::auditTotals(*m_context.sharedConnection());
        // The audit window is created on first use and reused while m_audit still holds it. Later
        // calls refill it and raise it.
        if (!m_audit)
            m_audit = new AuditInvoicesWindow(m_parentWidget);
        m_audit->fill(lines);
        m_audit->show();
        m_audit->raise();
        emit statusPanels(QString(), QStringLiteral("Ready."));
    } catch (const DbError &e) {
        m_context.services().message(e.description(), QString(), MessageIcon::Critical);
    }
}

void RemitCommands::checkRecord()
{
    DesktopServices &ui = m_context.services();
    // The prompt repeats after each air waybill. It ends on a cancel, an empty answer, X in either
    // case, or a database error.
    for (;;) {
        const std::optional<QString> answer = ui.input(QStringLiteral("airbill?"));
        if (!answer)
            return;
        const QString airBill = answer->trimmed();
        if (airBill.isEmpty() || airBill.toUpper() == QLatin1String("X"))
            return;
        try {
            if (!RemitStore::markChecked(*m_context.sharedConnection(), airBill))
                ui.message(QStringLiteral("Not Found!"));
            else
                emit workTableChanged();
        } catch (const DbError &e) {
            ui.message(e.description(), QString(), MessageIcon::Critical);
            return;
        }
    }
}

void RemitCommands::newBatch()
{
    DesktopServices &ui = m_context.services();
    // Any answer but Yes cancels with a message before the database is touched.
    if (ui.message(QStringLiteral("Are you sure you want to process and clear this batch? "), QString(),
                   MessageIcon::None, MessageButtons::YesNo) != MessageAnswer::Yes) {
        ui.message(QStringLiteral("Canceled"));
        return;
    }
    const QString nothingToDo = QStringLiteral("There is nothing to process: the batch is empty.");
    try {
        Connection &connection = *m_context.sharedConnection();
        // This early check answers before the backup and the done-file steps. closeBatch can still
        // report Empty below.
        if (RemitStore::isEmpty(connection)) {
            ui.message(nothingToDo);
            return;
        }
        const QDateTime now = m_context.clock().now();
        // The archive name is built from the current time and the HVDATA.INI line. It is checked
        // before any copy or file is written, and closeBatch can still find it taken.
        const QString archive = RemitFiles::archiveTableName(now, dataPathLine());
        const QString problem = RemitStore::archiveNameProblem(connection, archive);
        if (!problem.isEmpty()) {
            ui.message(problem, QString(), MessageIcon::Critical);
            return;
        }

        // The batch closed is the one the last Print Report wrote.
        QFile done(pathOf(RemitFiles::doneFileName()));
        // Without the done file there is no printed batch to hold the work table against, so
        // nothing is closed.
        if (!done.open(QIODevice::ReadOnly)) {
            ui.message(
                QStringLiteral("The report of this batch has not been printed. Print the report first."),
                QString(), MessageIcon::Warning);
            return;
        }
        // Only the done file's detail records are kept. They go to closeBatch, which answers
        // Changed when the batch no longer matches the printed report.
        const QByteArray printed = RemitFiles::doneDetailRecords(done.readAll());
        done.close();
        // The backup is made after every check above and before the undo file or any table is
        // written.
        if (!backupBeforeBatch(m_context))
            return;

        const QString undoName = RemitFiles::undoFileName(now.date());
        // The name is shown before the close, so the user knows it even if the close then fails.
        ui.message(QStringLiteral("Your undo file is ") + undoName);
        // The undo file is written from the rows read inside the lock that
        // closes them: the batch's opening line and its rows before the
        // commit, its closing line after it, so that a batch stopped on the
        // way never reads as closed (see UndoFile.h).
        QVector<RemitRow> undoRows;
        // Returns an empty text when the rows pass rowsProblem and their opening lines were
        // appended. Otherwise it returns the reason, which closeBatch can pass back through
        // undoError. undoRows is set only on success, for the closing line.
        const auto writeUndo = [this, &undoName, &archive, &undoRows](const QVector<RemitRow> &rows) {
            const QString problem = UndoFile::rowsProblem(rows);
            if (!problem.isEmpty())
                return problem;
            QString error;
            if (!appendUndo(pathOf(undoName), UndoFile::openingLines(archive, rows), &error))
                return error.isEmpty() ? QStringLiteral("The undo file was not written.") : error;
            undoRows = rows;
            return QString();
        };
        QString undoError;
        switch (RemitStore::closeBatch(connection, archive, printed, writeUndo, &undoError)) {
        case RemitStore::CloseOutcome::Closed: {
            QString error;
            // The closing line carries the archive name, the row count and the rows' total. When
            // no total can be formed, a default Money is used.
            const QString closing = UndoFile::closingLine(archive, undoRows.size(),
                                                          UndoFile::totalOf(undoRows).value_or(Money()));
            // A failed closing line only warns, since the database close has already happened.
            // Without that line the undo file does not read the batch as closed.
            if (!appendUndo(pathOf(undoName), {closing}, &error))
                ui.message(
                    QStringLiteral("The batch was closed and is kept in the archive table %1, but the undo "
                                   "file does not say so: %2")
                        .arg(archive, error),
                    QString(), MessageIcon::Warning);
            break;
        }
        case RemitStore::CloseOutcome::Empty:
            ui.message(nothingToDo);
            return;
        case RemitStore::CloseOutcome::NameTaken:
            // The name was free at the earlier check but taken at the close, so the problem text
            // is fetched again for the message.
            ui.message(RemitStore::archiveNameProblem(connection, archive), QString(), MessageIcon::Critical);
            return;
        case RemitStore::CloseOutcome::Changed:
            ui.message(
                QStringLiteral("The batch changed after the report was printed. Print the report again."),
                QString(), MessageIcon::Warning);
            return;
        case RemitStore::CloseOutcome::UndoFailed:
            ui.message(undoError + QStringLiteral("\nThe batch was not closed; the work table is unchanged."),
                       QString(), MessageIcon::Critical);
            return;
        }
    } catch (const DbError &e) {
        ui.message(
            QStringLiteral("The batch was not closed; the work table is unchanged.\n%1").arg(e.description()),
            QString(), MessageIcon::Critical);
        return;
    }
    // Only the Closed outcome reaches this point; batchClosed is emitted after the user dismisses
    // the message.
    ui.message(QStringLiteral("Cleared.  Press Ok to get ready to restart."));
    emit batchClosed();
}

} // namespace torvale
