#pragma once

#include <QString>
#include <QStringList>

namespace torvale {

class Connection;

// Whether the undo files of a folder and the archive tables New Batch made
// tell the same story (torvale-admin check): each batch an undo file names
// is compared with the archive table of that name, row by row (the seven
// values the undo file keeps, in any order).
namespace UndoCheck {

// One line per disagreement, naming the undo file, the line its batch starts
// on and the archive table; empty when they agree. A batch the file records
// as closed whose archive table is missing or holds other rows is a finding;
// so is an archive table whose batch the file holds but never records as
// closed (the close was committed but its closing line was not written). A
// batch that was never closed and has no archive table is not: nothing was
// archived. Files written before the batch lines existed name no archive
// table and are not compared.
QStringList compare(Connection &connection, const QString &folder);

} // namespace UndoCheck
} // namespace torvale
