/*
 * Loads, shows, adds, deletes and prints an account's notes over the shared connection. LoadNotes
 * opens m_notes with notesSql (newest first), empties the grid and copies each record into three
 * cells. addNote runs a code list dialog and then the note editor through m_runDialog, passing
 * each step's outcome through the DialogResults status and values; AddNoteToGrid then inserts the
 * note signed with the user name. Failures while loading or showing are logged and skipped, while
 * those of adding, deleting and printing are shown to the user.
 */
#include "accounts/Notes.h"
#include "core/platform/FailureLog.h"
#include "core/values/ValueText.h"

#include "accounts/CodeListDialog.h"
#include "accounts/DialogResults.h"
#include "accounts/EditNoteDialog.h"
#include "accounts/ZoomNotesWindow.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/platform/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/DesktopServices.h"
#include "core/values/NoteCodes.h"
#include "core/values/TextHelpers.h"
#include "ui/FlexGrid.h"
#include "ui/ReportSource.h"

#include <QDir>
#include <QHeaderView>

namespace torvale {

namespace {

// The status word that marks a completed dialog step between the two dialogs of addNote.
const QString addNoteWord = QStringLiteral("add note");

} // namespace

Notes::Notes(AppContext &context) : m_context(context) {}

Notes::~Notes() = default;

const QStringList &Notes::codes()
{
    return noteCodes();
}

QVariant Notes::accountValue(const QString &account)
{
    bool ok = false;
    const qlonglong number = account.trimmed().toLongLong(&ok);
    // For example " 1042 " is bound as the number 1042, while "A-17" stays text.
    return ok ? QVariant(number) : QVariant(account);
}

void Notes::run(QDialog &dialog)
{
    // Every dialog of this class runs through m_runDialog.
    m_runDialog(dialog);
}

void Notes::SetmsfNoteTitles(FlexGrid &grid)
{
    // Three left-aligned columns with the header hidden; the widths are in twips.
    grid.setFormatString(QStringLiteral("<|<|<"));
    grid.horizontalHeader()->setVisible(false);
    grid.setColumnWidthTwips(0, 1600);
    grid.setColumnWidthTwips(1, 1600);
    grid.setColumnWidthTwips(2, 8524);
}

void Notes::LoadNotes(FlexGrid &grid, const QString &account)
{
    LoadNoteData(account);
    ClearNoteGrid(grid);
    ShowNoteData(grid);
}

QString Notes::notesSql(const Dialect &dialect)
{
    // The Date column name goes through the dialect's ident; rows come newest first, then by code
    // and note.
    return QStringLiteral("select %1, Code, Note from Notes where Account = ? order by %1 desc, Code, Note")
        .arg(dialect.ident(QStringLiteral("Date")));
}

void Notes::prefetch(Connection &connection, const QString &account)
{
    // Uses the same query, parameters, lock type and name that LoadNoteData opens.
    RecordSet::prefetch(connection, notesSql(connection.dialect()), {accountValue(account)},
                        LockType::Optimistic, QStringLiteral("Notes"));
}

bool Notes::LoadNoteData(const QString &account)
{
    m_notes.close();
    m_context.services().processEvents();
    try {
        const auto connection = m_context.sharedConnection();
        const Dialect &d = connection->dialect();
        m_notes.open(connection, notesSql(d), {accountValue(account)}, LockType::Optimistic,
                     QStringLiteral("Notes"));
        return true;
    } catch (const DbError &e) {
        // The set stays closed on failure; ShowNoteData checks isOpen, so the grid is left empty.
        logIgnoredFailure(QStringLiteral("Loading the notes"), e);
        return false;
    }
}

void Notes::ClearNoteGrid(FlexGrid &grid)
{
    grid.clearRows();
}

void Notes::ShowNoteData(FlexGrid &grid)
{
    try {
        // An empty set returns here, leaving the grid as ClearNoteGrid left it.
        if (!m_notes.isOpen() || m_notes.recordCount() == 0)
            return;
        m_notes.moveFirst();
        while (!m_notes.eof()) {
            // Cells are set one by one so a tab in a note stays in its cell.
            grid.addItem(QString());
            const int row = grid.rows() - 1;
            for (int c = 0; c < 3; ++c)
                grid.setTextMatrix(row, c, fieldText(m_notes.value(c)));
            m_notes.moveNext();
        }
    } catch (const DbError &e) {
        logIgnoredFailure(QStringLiteral("Showing the notes"), e);
    }
}

bool Notes::addNote(QWidget *parent, const QString &account, const QString &userName, DialogResults &results)
{
    {
        // Nothing left by an earlier window (a collector chosen for a
        // report) may become the note's code.
        results.clear();
        CodeListDialog codeList(parent);
        run(codeList);
        // Only a choice goes on to the note; "&Cancel", Escape and the close
        // box all cancel it.
        if (codeList.outcome() == CodeListDialog::Outcome::Chosen) {
            // The status is set only on a choice; the check below ends addNote otherwise.
            results.setStatus(addNoteWord);
            results.setValue(0, codeList.code());
        }
    }
    if (results.status() != addNoteWord)
        return false;

    {
        EditNoteDialog editNote(parent);
        results.setStatus(QString()); // as the note window becomes active
        run(editNote);
        if (editNote.saved()) {
            results.setStatus(addNoteWord);
            // Only a saved note marks the step done; any other way out leaves the status empty.
            results.setValue(1, editNote.text());
        }
    }
    if (results.status() != addNoteWord)
        return false;
    return AddNoteToGrid(account, userName, results);
}

bool Notes::AddNoteToGrid(const QString &account, const QString &userName, const DialogResults &results)
{
    DesktopServices &services = m_context.services();
    const QString code = results.value(0);
    const QString typed = CheckStringOnApostroph(results.value(1));
    // An empty note or code shows the message and inserts nothing.
    if (typed.isEmpty() || code.isEmpty()) {
        services.message(QStringLiteral("Sorry, you didn't enter Notes for ") + account +
                             QStringLiteral(" Account!"),
                         QStringLiteral("No Notes entered"), MessageIcon::Critical);
        return false;
    }
    // For example user "Ann" typing "called back" stores "Ann - called back".
    const QString note = userName + QStringLiteral(" - ") + typed;
    QDateTime now = m_context.clock().now();
    // Seconds and milliseconds are dropped, so 14:07:39 is stored as 14:07.
    now.setTime(QTime(now.time().hour(), now.time().minute()));
    try {
        const auto connection = m_context.sharedConnection();
        asWork(QStringLiteral("writing notes"), [&] {
            connection->exec(QStringLiteral("INSERT INTO Notes (Account, Note, Code, %1) VALUES (?, ?, ?, ?)")
                                 .arg(connection->dialect().ident(QStringLiteral("Date"))),
                             {accountValue(account), note, code, now});
        });
    } catch (const DbError &e) {
        services.message(e.description());
        return false;
    }
    return true;
}

void Notes::zoomNotes(QWidget *parent, const QString &account)
{
    ZoomNotesWindow window(m_context, account, parent);
    run(window);
}

bool Notes::deleteNotes(const QString &account)
{
    // A blank account returns false with no message and no delete.
    if (account.trimmed().isEmpty())
        return false;
    DesktopServices &services = m_context.services();
    try {
        asWork(QStringLiteral("deleting notes"), [&] {
            m_context.sharedConnection()->exec(QStringLiteral("DELETE FROM Notes WHERE Account = ?"),
                                               {accountValue(account)});
        });
    } catch (const DbError &e) {
        services.message(e.description());
        return false;
    }
    services.message(QStringLiteral("Notes Deleted!"));
    return true;
}

bool Notes::printNotes(const QString &account)
{
    DesktopServices &services = m_context.services();
    // The busy pointer is cleared below on the success and DbError paths alike, before any message
    // appears.
    services.setBusyPointer(true);
    QString failure;
    QString savedAs;
    try {
        RecordSet accountRow;
        accountRow.open(
            m_context.sharedConnection(),
            QStringLiteral("select Collector, Account, Company, Notes from Account where Account = ?"),
            {accountValue(account)}, LockType::ReadOnly);
        const ReportDocument report =
            reportFromRecordSet(accountRow, QStringLiteral("Account Notes"), m_context.clock().now());
        // The record set is closed once the report has been built from it.
        accountRow.close();
        const PrintOutcome outcome = services.printReport(report);
        failure = outcome.error;
        savedAs = outcome.savedAs;
    } catch (const DbError &e) {
        failure = e.description();
    }
    services.setBusyPointer(false);
    if (!failure.isEmpty()) {
        services.message(failure);
        return false;
    }
    // One message: where the report went.
    if (savedAs.isEmpty())
        services.message(QStringLiteral("Report was sent to the printer..."),
                         QStringLiteral("Printing the report..."), MessageIcon::Information);
    else
        services.message(QStringLiteral("There is no printer on this computer. The report was saved as\n%1")
                             .arg(QDir::toNativeSeparators(savedAs)),
                         QStringLiteral("Printing the report..."), MessageIcon::Information);
    return true;
}

} // namespace torvale
