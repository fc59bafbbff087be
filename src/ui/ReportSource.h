#pragma once

#include "core/files/ReportDocument.h"

#include <QDateTime>
#include <QMap>
#include <QString>

namespace torvale {

class RecordSet;

// The report of a record set: its rows in the set's order, its field names as
// column titles, its amount fields right-aligned, landscape. The set does not
// move.
ReportDocument reportFromRecordSet(const RecordSet &recordSet, const QString &title,
                                   const QDateTime &printedAt, const QMap<QString, QString> &labels = {});

} // namespace torvale
