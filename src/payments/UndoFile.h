#pragma once

#include "core/files/TextFile.h"
#include "core/values/Money.h"
#include "payments/RemitFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace torvale {

// The day's undo file (mmddyy.bak): what New Batch appends for each batch,
// and a reader that tells the batches it holds apart.
//
// Each work-table row is seven lines, the values of its first seven columns
// (RemitFiles::undoLines), then an empty line, as the file has always held
// them. Around the rows of a batch New Batch writes two lines of its own:
//
//   ==== NEW BATCH, ARCHIVE TABLE 121404-09:00TRV
//   (the rows)
//   ==== BATCH CLOSED: 3 ROWS, TOTAL 119.55, ARCHIVE TABLE 121404-09:00TRV
//
// The opening line and the rows are appended inside the transaction that
// closes the batch, before its commit; the closing line only after the
// commit. A batch whose closing line is missing was therefore not closed
// (the program was stopped, the database refused, the disk filled), or its
// close could not be recorded; either way it never reads as closed. A
// closing line closes the last block opened with the same archive table
// whose rows it counts and totals exactly; a torn block (the disk filled
// half-way) never does. New Batch refuses rows of which a value holds a line
// end or starts with "====" (see rowsProblem), so no row value can be taken
// for one of these lines.
//
// A retry after an unclosed block appends a new block of its own (first
// ending the torn last line, if any): the earlier block stays in the file,
// unclosed, and the reader reports it as such. So the rows of a batch are
// in the file as closed once at most, however many times it was tried.
//
// Files written before these lines existed hold rows only; the reader takes
// such rows for closed batches (it cannot tell two batches of one day apart
// there). A torn row at their end is an unclosed remnant of its own.
namespace UndoFile {

// The first characters of every line New Batch writes around the rows.
QString markerPrefix(); // "===="
QString openingLine(const QString &archiveTable);
QString closingLine(const QString &archiveTable, qsizetype rows, Money total);
// The sum of the rows' payments; nothing past what Money holds (such a
// batch's closing line never matches its rows).
std::optional<Money> totalOf(const QVector<RemitRow> &rows);
// The opening line, then each row's seven values and an empty line.
QStringList openingLines(const QString &archiveTable, const QVector<RemitRow> &rows);
// What keeps the rows out of the undo file: one message naming the air
// bills of the rows of which a value holds a line end or starts with
// markerPrefix(); empty when every row can be written.
QString rowsProblem(const QVector<RemitRow> &rows);
// Appends the lines as TextFile::appendText does, first ending the file's
// last line when a torn append left it without its line end.
bool append(const QString &path, const QStringList &lines, QString *error = nullptr);

enum class BatchState {
    Closed,    // its closing line is there and counts and totals its rows
    Unclosed,  // no closing line that matches: never closed, torn, or not recorded
    OldFormat, // rows written before the batch lines existed: taken as closed
};

struct Batch
{
    BatchState state = BatchState::Unclosed;
    // The archive table its opening line names; empty for OldFormat and for
    // a torn remnant of rows without an opening line.
    QString archiveTable;
    // Its complete rows, in the file's order.
    QVector<RemitRow> rows;
    // The line (from 1) where it starts.
    int firstLine = 0;
    // Why it is not closed: empty for Closed and OldFormat.
    QString problem;

    bool isClosed() const { return state != BatchState::Unclosed; }
    Money total() const;
};

// The batches of an undo file's bytes, in the order they start.
QVector<Batch> parse(const QByteArray &bytes);

struct Contents
{
    TextFile::Status status = TextFile::Status::Missing;
    QString error;
    QVector<Batch> batches;
    bool ok() const { return status == TextFile::Status::Ok; }
    // The rows of every closed batch (Closed and OldFormat), in file order.
    QVector<RemitRow> closedRows() const;
};
// Reads an undo file; a missing file has no batches.
Contents read(const QString &path);

} // namespace UndoFile
} // namespace torvale
