#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace torvale {

class Connection;

// What each job may do in a shared PostgreSQL database, as the server
// enforces it: the four group roles (Roles.h), the privileges each is granted
// on the schema's tables, and the functions, owned by the schema's owner,
// through which any job that ages accounts or closes a batch makes and drops
// the tables that work needs. Nothing of it exists on SQLite.
namespace SchemaRights {

// One grant: `privileges` ("INSERT", "UPDATE", ...) on `table` to the group
// role of `job`; an UPDATE limited to `columns` when they are named.
struct TableGrant
{
    QString job;
    QString table;
    QStringList privileges;
    QStringList columns;
};

// The writes each job is granted; everybody also reads every table and view
// of the schema, and nobody writes the audit trail.
const QVector<TableGrant> &writeGrants();

// The Account columns a collector may change (the screen's fields opened to
// collectors, and the notes to the agency).
QStringList collectorAccountColumns();

// The aging run's work tables, which the owner's functions alone make and
// drop; the bucket tables among them in `buckets`.
QStringList agingWorkTables();
QStringList agingBucketTables();

// What the database lacks of the jobs' roles, grants and functions ("role
// torvale_collector", "grants for torvale_bookkeeper", "function
// torvale_close_batch"); empty on SQLite and on a database that has it all.
// Looks only at tables that exist.
QStringList missing(Connection &connection);

// Creates the group roles that are missing, grants each job its privileges
// on every table of the schema (and on the tables made later by the schema's
// owner), and replaces the owner's functions. Idempotent; runs inside the
// caller's transaction. Nothing on SQLite.
void apply(Connection &connection);

// The jobs of the signed-on user, asked of the server: the groups the
// session's user is a member of, and "administrator" for the schema's owner
// and a superuser. std::nullopt on SQLite, where every command stays open.
std::optional<QStringList> sessionJobs(Connection &connection);

} // namespace SchemaRights
} // namespace torvale
