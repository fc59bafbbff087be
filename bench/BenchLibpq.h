#pragma once

// The benchmarks' direct side on PostgreSQL: a libpq connection made from
// the program's connection string, and statements written with `?` marks
// turned into libpq's numbered marks.

#include "core/db/ConnectionString.h"

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

namespace torvale::bench {

// Host, port, database and user from the connection string, each under its
// own keyword, and `options` when given. Leaves the program when the
// connection cannot be made.
inline PGconn *connectLibpq(const QString &connectionString, const char *options = nullptr)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    const QByteArray host = cs.host().toUtf8(), port = QByteArray::number(cs.port()),
                     dbname = cs.database().toUtf8(), user = cs.user().toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", options ? "options" : nullptr, nullptr};
    const char *values[] = {host.constData(), port.constData(), dbname.constData(),
                            user.constData(), options,          nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    return conn;
}

// "a = ? and b = ?" as "a = $1 and b = $2".
inline QByteArray numberedMarks(const QString &sql)
{
    QByteArray text;
    int n = 0;
    for (const char c : sql.toUtf8()) {
        if (c == '?')
            text += "$" + QByteArray::number(++n);
        else
            text += c;
    }
    return text;
}

} // namespace torvale::bench
