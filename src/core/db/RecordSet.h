#pragma once

#include "core/db/Connection.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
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
// A windowed set (openWindowed) keeps the same promises while it holds only
// the keys of the rows in list order and a few pages of whole rows around
// the rows last read: see docs/recordset.md.
//
// Every failure throws DbError with a description a window can show.
class RecordSet : public QObject
{
    Q_OBJECT

public:
    enum class EditMode { None, InProgress, Add };
    enum class SearchDirection { Forward, Backward };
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
    // Opens the statement windowed: reads the keys of its rows in the
    // statement's order (one statement that selects only the key, served by
    // the indexes that serve the order and the filter) and the rows
    // themselves by key, a page of `pageSize` rows per statement, keeping a
    // few pages and every changed row. Position, count, bookmarks (the row's
    // key), Find and the writes behave as in a set read whole; a row read
    // again after its page was dropped shows what the database holds then.
    // The statement must read one table (`baseTable`, whose key is a whole
    // number) without grouping; any other statement is read whole. A
    // statement without an order lists its rows by key.
    void openWindowed(std::shared_ptr<Connection> connection, const QString &sql, const QVariantList &params,
                      LockType lock, const QString &baseTable, int pageSize = defaultPageSize);
    static constexpr int defaultPageSize = 100;
    bool isWindowed() const { return m_pageSize > 0; }
    // Windowed: the statement that reads the keys (for looking at its plan).
    const QString &keyStatement() const { return m_keySql; }
    int pageSize() const { return m_pageSize; }
    // The rows held whole in memory: every row of a set read whole; the
    // kept pages and the changed rows of a windowed set.
    int rowsInMemory() const;
    // Runs the statement again (after writing a pending change of the
    // current row) and goes to the first row.
    void requery();
    // What another statement did to the base table, told to the set so it
    // need not read the list again. A windowed set puts an added row's key
    // where the list's order puts it (reading only the keys again when the
    // order is not the key's own), drops a deleted row's key, and reads the
    // keys again after a change only when the list's filter or order names
    // one of the changed columns; the current row stays the current row
    // while it is in the list. A set read whole runs its statement again.
    void keyAdded(qint64 key);
    void keyDeleted(qint64 key);
    void keyChanged(qint64 key, const QStringList &columns);
    // Windowed: reads the keys alone again, keeping the current row by its
    // key (or the first row when it left the list). Read whole: requery().
    void refreshKeys();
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
    int recordCount() const;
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
    // Backward looks from the current row towards the first and ends at BOF
    // without a match.
    bool find(const QString &column, const QVariant &value, Qt::CaseSensitivity cs = Qt::CaseSensitive,
              SearchDirection direction = SearchDirection::Forward);
    // The index of the first row from `fromRow` on (or, backward, the last
    // up to `fromRow`) whose field satisfies `match`, -1 when none does;
    // does not move. A windowed set reads the column of the rows it does
    // not hold in chunks, without keeping them.
    int findRowWhere(int field, int fromRow, const std::function<bool(const QVariant &)> &match,
                     SearchDirection direction = SearchDirection::Forward) const;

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
    struct Page
    {
        std::vector<Row> rows;
        quint64 used = 0;
    };

    void load();
    void loadWindowed(QueryResult &first);
    bool prepareWindowed();
    bool canWindow() const;
    std::vector<qint64> readKeys() const;
    // Rows by position, whichever way the set holds them.
    Row &rowAt(int index) const;
    Bookmark idAt(int index) const;
    int indexOfId(Bookmark id) const;
    void insertRow(int index, Row row);
    void eraseRow(int index);
    void loadPage(int page) const;
    void dropPages() const;
    void forEachChanged(const std::function<void(Row &)> &visit);
    void adoptWrittenKey(Row &row, Bookmark before);
    void reloadKeys(Bookmark keep);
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
    bool m_beforeAddKnown = false;
    Bookmark m_nextId = 1;
    mutable QHash<Bookmark, int> m_indexById;
    mutable bool m_indexDirty = true;
    QHash<int, std::function<void()>> m_flushHooks;
    int m_nextHookId = 1;

    // Windowed sets.
    int m_pageSize = 0;          // 0: the set is read whole
    int m_requestedPageSize = 0; // what the caller asked for
    std::vector<qint64> m_keys;  // list order; a row added and not yet written has a stand-in key (isStandIn)
    mutable std::map<int, Page> m_pages;
    mutable QHash<qint64, Row> m_parked; // changed rows whose page was dropped
    mutable quint64 m_useClock = 0;
    QString m_keySql;      // SELECT key FROM ... in the list's order
    QString m_firstSql;    // the first page read directly, in the list's order
    QString m_pageSelect;  // SELECT columns FROM table WHERE
    QString m_memberSql;   // whether a key belongs to the list
    QString m_listClauses; // the filter and order, for keyChanged
    bool m_orderedByKey = false;
    qint64 m_nextTempKey = 0;
};

} // namespace torvale
