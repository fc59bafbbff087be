#pragma once

#include "core/db/Connection.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace torvale {

enum class LockType {
    ReadOnly,        // nothing can be changed
    Optimistic,      // a changed row is written on Update or when the set moves off it
    BatchOptimistic, // changes stay in the set until UpdateBatch
};

// A client-side record set: the rows of a statement, read whole, with a
// current row, the way the windows of the program walk and edit their lists.
//
// Position: BOF is before the first row and EOF after the last; an empty set
// is at both. MoveNext from the last row goes to EOF and MovePrevious from
// the first to BOF; MoveNext at EOF, MovePrevious at BOF and MoveFirst or
// MoveLast on an empty set fail. After Delete the current row is the deleted
// one: its fields cannot be read, and MoveNext goes to the row that followed it.
//
// Writes go to the base table the caller names at open, through the table's
// key, which is fetched (hidden) when the statement does not select it. An update or delete whose row another
// connection has changed or removed since it was read fails with
// DbError::Conflict instead of overwriting.
//
// Every failure throws DbError with a description a window can show.
class RecordSet : public QObject
{
    Q_OBJECT

public:
    enum class EditMode { None, InProgress, Add };
    struct ColumnInfo;
    using Bookmark = qint64;

    explicit RecordSet(QObject *parent = nullptr);
    ~RecordSet() override;

    // Opens the statement. A set that can be changed (any lock but ReadOnly)
    // writes to `baseTable`, which the caller must name; without it the open
    // fails with DbError(InvalidOperation).
    void open(std::shared_ptr<Connection> connection, const QString &sql, const QVariantList &params = {},
              LockType lock = LockType::ReadOnly, const QString &baseTable = QString());
    // Asks the connection for the rows of an open with the same arguments
    // ahead of time (Connection::prefetch), so that the opens of several
    // lists share one round trip to the server. Does nothing the first time
    // a statement is opened on a connection.
    static void prefetch(Connection &connection, const QString &sql, const QVariantList &params,
                         LockType lock, const QString &baseTable);
    // Runs the statement again (after writing a pending change of the
    // current row) and goes to the first row.
    void requery();
    // Pending changes are dropped.
    void close();
    bool isOpen() const { return m_open; }

    const std::shared_ptr<Connection> &connection() const { return m_connection; }
    const QString &sql() const { return m_sql; }
    LockType lockType() const { return m_lock; }
    QString baseTable() const { return m_baseTable; }

    // Position.
    bool bof() const;
    bool eof() const;
    int recordCount() const { return int(m_rows.size()); }
    // 1 for the first row; 0 at BOF, EOF or on a deleted row.
    int absolutePosition() const;
    void setAbsolutePosition(int position);
    // The current row's index from 0, or -1 when there is no current row.
    int currentIndex() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    Bookmark bookmark() const;
    void setBookmark(Bookmark bookmark);
    bool isValidBookmark(Bookmark bookmark) const;
    // Goes to the first row, from the current one on, whose column equals
    // the value, compared as a value: numbers as numbers, dates as dates,
    // texts as texts (case as asked). Without a match the set is at EOF.
    bool find(const QString &column, const QVariant &value, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // Fields: the statement's columns except hidden keys.
    int fieldCount() const { return int(m_visible.size()); }
    QString fieldName(int field) const;
    ColumnType fieldType(int field) const;
    // -1 when there is no such field; names match without regard to case.
    int fieldIndex(const QString &name) const;
    QVariant value(int field) const;
    QVariant value(const QString &name) const;
    void setValue(int field, const QVariant &value);
    void setValue(const QString &name, const QVariant &value);
    // Any row, for grids.
    QVariant valueAt(int row, int field) const;
    void setValueAt(int row, int field, const QVariant &value);
    bool isFieldWritable(int field) const;

    // Editing.
    EditMode editMode() const { return m_editMode; }
    void addNew();
    void update();
    void cancelUpdate();
    void deleteRecord();
    void updateBatch();
    void cancelBatch();
    // Rows changed, added or deleted and not yet written.
    int pendingCount() const;

    // Called before the set leaves or writes its current row, so bound
    // controls can hand in what was typed into them; a hook may throw
    // DbError, which stops the move or write. Returns an id for removal.
    int addFlushHook(std::function<void()> hook);
    void removeFlushHook(int id);

    struct ColumnInfo
    {
        QString name;
        ColumnType type = ColumnType::Text;
        int baseColumn = -1; // index into the base table's columns, -1 when not one of them
        bool hidden = false;
    };

signals:
    void currentChanged();
    void modelReset();
    void rowInserted(int row);
    void rowRemoved(int row);
    void valueChanged(int row, int field);

private:
    enum class RowState { Unchanged, Modified, Added };
    struct Row
    {
        // The values, or until first needed the row's raw bytes (see
        // decodeRawRow): long lists are not converted value by value.
        mutable QVariantList values;
        mutable QByteArray raw;
        QVariantList original; // values as read, while the row is changed
        RowState state = RowState::Unchanged;
        Bookmark id = 0;
    };
    using Column = ColumnInfo;

    void load();
    void runFlushHooks();
    void materialize(const Row &row) const;
    QVariant cell(const Row &row, int column) const;
    void resolveBaseTable(const QString &baseTable);
    void requireOpen() const;
    void requireCurrent() const;
    void requireWritable() const;
    void leaveCurrentRow();
    void setCurrent(int index, bool deleted = false);
    void beginEdit(Row &row);
    int rowIndexOf(Bookmark bookmark) const;
    void writeRow(Row &row);
    void deleteFromDatabase(const Row &row);
    QString criteria(const QVariantList &values, const QVector<int> &columns, QVariantList *params) const;
    QVector<int> comparableColumns() const;
    void reportConflict(const Row &row, bool deleting);
    int keyColumn() const { return m_keyColumn; }

    std::shared_ptr<Connection> m_connection;
    QString m_sql;
    QString m_fetchSql;
    QVariantList m_params;
    LockType m_lock = LockType::ReadOnly;
    QString m_baseTable;
    QString m_requestedBase;
    QStringList m_baseColumns; // lower case
    bool m_open = false;

    QVector<Column> m_columns;
    QVector<ColumnType> m_types; // of m_columns
    QVector<int> m_visible;      // field -> column
    QHash<QString, int> m_fieldByName;
    int m_keyColumn = -1;
    bool m_surrogateKey = false;

    std::vector<Row> m_rows;
    std::vector<Row> m_deleted; // batch deletes not yet written
    int m_current = -1;         // -1: BOF; size: EOF
    bool m_currentDeleted = false;
    EditMode m_editMode = EditMode::None;
    QVariantList m_editSnapshot;
    Bookmark m_beforeAdd = -1;
    Bookmark m_nextId = 1;
    mutable QHash<Bookmark, int> m_indexById;
    mutable bool m_indexDirty = true;
    QHash<int, std::function<void()>> m_flushHooks;
    int m_nextHookId = 1;
};

} // namespace torvale
