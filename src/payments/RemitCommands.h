#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace torvale {

class AppContext;
class AuditInvoicesWindow;
class Connection;

// The batch commands of the payment screen's "&Tools" menu: Print Report,
// Audit Invoices, Check Record and New Batch. They work on the shared
// connection of the context, show everything through its desktop services,
// take the date and time from its clock, and write their files in one folder
// (the current folder unless told otherwise).
class RemitCommands : public QObject
{
    Q_OBJECT

public:
    RemitCommands(AppContext &context, QWidget *parent);
    RemitCommands(AppContext &context, QWidget *parent, const QString &folder);

    void setFolder(const QString &folder) { m_folder = folder; }
    const QString &folder() const { return m_folder; }
    // The first line of HVDATA.INI in the folder, empty when it cannot be read.
    QString dataPathLine() const;
    // How New Batch appends to the undo file (UndoFile::append). A test hands
    // in another to fail as a full disk or a stopped process would; an empty
    // function gives UndoFile::append back.
    using UndoAppend = std::function<bool(const QString &path, const QStringList &lines, QString *error)>;
    void setUndoAppend(UndoAppend append) { m_undoAppend = std::move(append); }
    // The audit window once Audit Invoices has run, else null.
    AuditInvoicesWindow *auditWindow() const { return m_audit; }

public slots:
    // Writes GO.DAT, HEADER.TXT, Done.dat and REPORT.DAT from the work table,
    // shows the total and opens the report in the text editor.
    void printReport();
    // Shows the totals per account in the audit window.
    void auditInvoices();
    // Asks for air bills until a blank or "x" and marks each one found as checked.
    void checkRecord();
    // Appends the batch to the day's undo file, archives and empties the work
    // table in one transaction, marks the batch closed in the undo file once
    // the transaction is committed (see UndoFile.h), and says so.
    void newBatch();

signals:
    // New Batch has emptied the work table; the payment screen unloads.
    void batchClosed();
    // The status panels after a command: record count, status.
    void statusPanels(const QString &panel1, const QString &panel2);
    // A row of the work table changed (Check Record marked it): the
    // payment screen shows the work table again.
    void workTableChanged();

private:
    QString pathOf(const QString &fileName) const;
    bool appendUndo(const QString &path, const QStringList &lines, QString *error) const;

    AppContext &m_context;
    QWidget *m_parentWidget;
    QString m_folder;
    QPointer<AuditInvoicesWindow> m_audit;
    UndoAppend m_undoAppend;
};

} // namespace torvale
