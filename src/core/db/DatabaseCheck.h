#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace torvale {

class Connection;

// The database check (torvale-admin check): whether the database is whole,
// has the schema this program expects, and holds nothing a client would find
// wrong before the agency does. Reads only; throws DbError when the database
// cannot be read at all.
namespace DatabaseCheck {

enum class Kind {
    Integrity,        // SQLite's integrity check; PostgreSQL: a table that cannot be read
    Schema,           // what torvale-admin init would add or refuse
    WorkTableAirBill, // a work-table row whose air waybill is on no invoice line
    LedgerAmount,     // a ledger entry without an amount
    UnknownCollector, // an account whose collector is not in Collectors
};

struct Finding
{
    Kind kind;
    QString text;
};

// The names of the checks run, in their order, for the closing line.
QStringList checksRun();
// Every finding; empty when the database is clean. At most `perKind` rows
// are named per check, with a line for the rest.
QVector<Finding> run(Connection &connection, int perKind = 20);

} // namespace DatabaseCheck
} // namespace torvale
