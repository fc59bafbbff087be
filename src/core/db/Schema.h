#pragma once

#include "core/db/Dialect.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace torvale {

class Connection;

struct ColumnDef
{
    QString name; // as the program spells it; created in lower case
    ColumnType type = ColumnType::Text;
    int length = 0;        // texts with a fixed longest length
    bool key = false;      // the table's key (unique, not null)
    QString defaultValue;  // SQL literal
    QString generatedFrom; // generated from this compact column (see the Paid table)
};

struct IndexDef
{
    QString name;
    // Plain column names, or an expression of one column: "val:Column" (the
    // numeric value of a text), "upper:Column", "lower:Column",
    // "nulls-last:Column" (1 for a null, else 0), "desc:Column" (descending).
    QStringList columns;
    bool unique = false;
};

struct TableDef
{
    QString name;
    QVector<ColumnDef> columns;
    QVector<IndexDef> indexes;

    // The column through which single rows are written: the natural key, or
    // the surrogate key (the last column) of a table that has none.
    QString keyColumn() const;
    bool hasSurrogateKey() const;
};

// The tables of the database, how they are created, and what a column name
// means wherever a query returns it.
class Schema
{
public:
    // 3: the users of a shared server, the audit trail, and the indexes of
    // the account list's key walks, My Recalls and the collector reports.
    // init brings an older database up to it ("Upgraded") and refuses a
    // newer one; the About box shows both versions when they differ.
    static constexpr int currentVersion = 3;
    // The surrogate key of tables without a natural key; never shown.
    static QString surrogateKey() { return QStringLiteral("RecId"); }
    // The file beside the database that holds the placement register.
    static QString placementFileName() { return QStringLiteral("Register.db"); }

    // The tables of the main database, and the placement register's table.
    static const QVector<TableDef> &tables();
    static const TableDef &placementTable();
    // The placement register's columns in table order, without its
    // surrogate key: what the placed-accounts list shows and what the demo
    // register is filled with.
    static QStringList placementColumnNames();
    static const TableDef *table(const QString &name);
    // The longest text a column holds (its fixed length); 0 for a column of
    // any length or one that is not known.
    static int columnLength(const QString &table, const QString &column);

    // The program's spelling of a column name returned in any letter case
    // ("accountname" -> "AccountName"); the name itself when unknown.
    static QString canonicalName(const QString &name);

    // The version recorded in the database: 0 for a database without the
    // program's tables, -1 for one that has some of them but no version.
    static int installedVersion(Connection &connection);

    enum class InitOutcome { Created, Upgraded, Repaired, AlreadyCurrent };
    // Creates the schema in an empty database, or brings an older one up to
    // date in place (missing tables, columns, indexes and views are added;
    // nothing is dropped). The tables and columns themselves are checked, not
    // only the recorded version: a current database that lacks some of them
    // is repaired. A database without a version that holds tables of another
    // program is refused (DbError naming them) and left unchanged. One
    // transaction: all of it or nothing. `added` receives what was missing.
    static InitOutcome init(Connection &connection, QStringList *added = nullptr);
    // The placement register's table in its own database.
    static void initPlacementRegister(Connection &connection);

    static QString createTableSql(const Dialect &dialect, const TableDef &table);
    static QStringList createIndexSql(const Dialect &dialect, const TableDef &table);
};

} // namespace torvale
