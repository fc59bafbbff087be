// The demo database's load log: the client's files its receivables,
// accounts and checks would have come in by, one per table, loaded the
// morning before `today`.
#include "core/db/Connection.h"
#include "demo/DemoData.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace torvale {
namespace DemoData {

int fillLoadLog(Connection &conn, const QDate &today)
{
    static const char *const tables[] = {"Account",          "Invoice",         "Paid",
                                         "ContainerInvoice", "AdjustmentTable", "GreenBook"};
    const QDateTime loadedAt(today.addDays(-1), QTime(6, 30));
    const QString day = today.addDays(-1).toString(QStringLiteral("MMddyy"));
    int written = 0;
    for (const char *t : tables) {
        const QString table = QString::fromLatin1(t);
        const qlonglong rows =
            conn.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(conn.dialect().ident(table)))
                .toLongLong();
        const QString fileName = table + day + QStringLiteral(".csv");
        // No file stands behind a demo entry; its digest is of the name, so
        // the same day gives the same rows.
        const QString sha = QString::fromLatin1(
            QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha256).toHex());
        conn.exec(
            QStringLiteral("INSERT INTO LoadLog (FileName, FileSize, Sha256, TableName, RowCount, LoadedAt, "
                           "LoadedBy) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {fileName, rows * 96, sha, table, rows, loadedAt, QStringLiteral("Dana Whitfield")});
        ++written;
    }
    return written;
}

} // namespace DemoData
} // namespace torvale
