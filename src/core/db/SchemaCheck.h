#pragma once

#include <QStringList>

namespace torvale {

class Connection;

// What Schema::init would find, without changing anything: the recorded
// version, the tables of another program in a database without a version,
// and what init would add. The backup checks its copies with it, the
// database check reports it.
struct SchemaCheck
{
    int version = 0;     // as Schema::installedVersion
    QStringList foreign; // tables of another program (only without a version)
    QStringList missing; // "table GreenBook", "column Account.HVNotes"

    static SchemaCheck of(Connection &connection);

    // A database of this program that this program can read: some of its
    // tables, nothing of another program's, not a newer version.
    bool isTorvale() const;
    // One sentence per problem; empty when the schema is current and whole.
    QStringList problems() const;
};

} // namespace torvale
