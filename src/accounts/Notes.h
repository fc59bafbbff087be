#pragma once

#include "core/db/RecordSet.h"
#include "ui/DialogRunner.h"

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace torvale {

class AppContext;
class Connection;
class Dialect;
class DialogResults;
class FlexGrid;

// The collection notes of the account screen: the note list msfNotes and its
// loading, the "Add &Note" command with frmCodeList and frmEditNote, the
// full-screen list frmZoomNotes, "Delete &Notes" and "Print &Notes". The
// account screen owns one and calls it with the shown account number.
class Notes
{
public:
    explicit Notes(AppContext &context);
    ~Notes();
    Notes(const Notes &) = delete;
    Notes &operator=(const Notes &) = delete;

    // How a modal window of the notes is run; exec() unless a test drives it.
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // The note codes in list order.
    static const QStringList &codes();

    // Three left-aligned columns of 1600, 1600 and 8524 twips; no title row.
    static void SetmsfNoteTitles(FlexGrid &grid);
    // LoadNoteData, ClearNoteGrid, ShowNoteData; failures leave what was
    // loaded so far.
    void LoadNotes(FlexGrid &grid, const QString &account);
    // Reopens adoNotesRS on the account's notes, newest first, then by code
    // and text. False when it could not be opened.
    bool LoadNoteData(const QString &account);
    static void ClearNoteGrid(FlexGrid &grid);
    // One row per note: the date, the code, the text.
    void ShowNoteData(FlexGrid &grid);
    const RecordSet &adoNotesRS() const { return m_notes; }

    // "Add &Note": frmCodeList, then frmEditNote, then AddNoteToGrid, with the
    // dialog results in the account screen's slots. True when a note was
    // stored; the account screen then reloads the notes and the risk summary.
    bool addNote(QWidget *parent, const QString &account, const QString &userName, DialogResults &results);
    // Stores the note of the dialog results: the code in value 0, the typed
    // text in value 1. Shows "No Notes entered" when either is empty and the
    // failure's description when the insert fails; true when stored.
    bool AddNoteToGrid(const QString &account, const QString &userName, const DialogResults &results);

    // Opens frmZoomNotes on the account.
    void zoomNotes(QWidget *parent, const QString &account);

    // "Delete &Notes": deletes every note of the account and says so. False
    // (and nothing done) for a blank account number or after a failure,
    // which has been shown; on true the account screen reloads its data.
    bool deleteNotes(const QString &account);

    // "Print &Notes": the account's Collector, Account, Company and Notes on
    // the printer. False after a failure, which has been shown.
    bool printNotes(const QString &account);

    // The account number as the statements bind it.
    static QVariant accountValue(const QString &account);
    // The notes of one account (the parameter), newest first: date, code, note.
    static QString notesSql(const Dialect &dialect);
    // Asks the connection for LoadNoteData's rows ahead of time.
    static void prefetch(Connection &connection, const QString &account);

private:
    void run(QDialog &dialog);

    AppContext &m_context;
    RecordSet m_notes; // adoNotesRS
    DialogRunner m_runDialog;
};

} // namespace torvale
