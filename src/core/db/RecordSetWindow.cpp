// The windowed record set: the keys of the list in its order, and pages of
// whole rows fetched by key (docs/recordset.md). Rows by position for both
// kinds of set, and the finds that read the rows a windowed set does not hold.

#include "core/db/RecordSet.h"

#include "core/db/DbError.h"
#include "core/db/RecordSetSql.h"
#include "core/db/Schema.h"
#include "core/db/SqlValue.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace torvale {

using RecordSetSql::containsWord;
using RecordSetSql::topLevelWord;

namespace {

// Pages kept besides the one that holds the current row.
constexpr int keptPages = 3;
// Rows whose column one statement of a find reads.
constexpr int scanChunk = 1000;

// `count` marks for an IN list.
QString marks(int count)
{
    QString s;
    s.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            s += QLatin1Char(',');
        s += QLatin1Char('?');
    }
    return s;
}

// The keys as values, padded to `count` with the last one, so that every
// statement of a kind has the same text (and stays prepared).
QVariantList paddedKeys(const std::vector<qint64> &keys, int count)
{
    QVariantList params;
    params.reserve(count);
    for (qint64 k : keys)
        params.append(QVariant(qlonglong(k)));
    while (params.size() < count)
        params.append(params.last());
    return params;
}

// The keys that stand in for rows added and not yet written: far below any
// key a table holds.
constexpr qint64 firstStandIn = std::numeric_limits<qint64>::min() + 1;
bool isStandIn(qint64 key)
{
    return key < std::numeric_limits<qint64>::min() / 2;
}

} // namespace

void RecordSet::openWindowed(std::shared_ptr<Connection> connection, const QString &sql,
                             const QVariantList &params, LockType lock, const QString &baseTable,
                             int pageSize)
{
    if (!connection || !connection->isOpen())
        throw DbError(QStringLiteral("The connection is not open."), DbError::InvalidOperation);
    close();
    m_connection = std::move(connection);
    m_sql = sql;
    m_params = params;
    m_lock = lock;
    m_requestedBase = baseTable.trimmed();
    m_requestedPageSize = std::max(1, pageSize);
    load();
}

namespace {

// The parts of a statement a windowed set reads by: its select list, its
// filter and its order. None for a statement that reads more than one table,
// groups or limits its rows.
struct ListParts
{
    QString select;
    QString filter;
    QString order;
};

std::optional<ListParts> listParts(const QString &sql, const QString &baseTable)
{
    const TableDef *def = Schema::table(baseTable);
    if (!def || def->keyColumn().isEmpty())
        return std::nullopt;
    const int from = topLevelWord(sql, QLatin1String("from"));
    if (from <= 0 || topLevelWord(sql.left(from), QLatin1String("distinct")) >= 0)
        return std::nullopt;
    for (const char *word :
         {"group", "having", "limit", "offset", "union", "intersect", "except", "join", "fetch", "window"}) {
        if (topLevelWord(sql, QLatin1String(word), from) >= 0)
            return std::nullopt;
    }
    const int where = topLevelWord(sql, QLatin1String("where"), from);
    const int order = topLevelWord(sql, QLatin1String("order"), from);
    const int by = order >= 0 ? topLevelWord(sql, QLatin1String("by"), order) : -1;
    if (order >= 0 && by < 0)
        return std::nullopt;
    const int tableEnd = where >= 0 ? where : (order >= 0 ? order : int(sql.size()));
    const QString table = sql.mid(from + 4, tableEnd - from - 4).trimmed();
    if (Schema::canonicalName(table).compare(Schema::canonicalName(baseTable), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    ListParts parts;
    parts.select = sql.left(from).trimmed();
    if (where >= 0)
        parts.filter = sql.mid(where + 5, (order >= 0 ? order : int(sql.size())) - where - 5).trimmed();
    if (order >= 0)
        parts.order = sql.mid(by + 2).trimmed();
    return parts;
}

} // namespace

bool RecordSet::canWindow() const
{
    return listParts(m_sql, m_requestedBase).has_value();
}

bool RecordSet::prepareWindowed()
{
    m_pageSize = 0;
    const std::optional<ListParts> parts = listParts(m_fetchSql, m_requestedBase);
    if (!parts)
        return false;
    const TableDef *def = Schema::table(m_requestedBase);
    const QString &filter = parts->filter;
    const QString &orderBy = parts->order;
    const QString select = parts->select;
    const Dialect &d = m_connection->dialect();
    const QString key = d.ident(def->keyColumn());
    const QString tableName = d.ident(Schema::canonicalName(m_requestedBase));
    const QString effectiveOrder = orderBy.isEmpty() ? key : orderBy;
    const QString whereText = filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter;
    m_keySql =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4").arg(key, tableName, whereText, effectiveOrder);
    m_firstSql = QStringLiteral("%1 FROM %2%3 ORDER BY %4 LIMIT %5")
                     .arg(select, tableName, whereText, effectiveOrder)
                     .arg(m_requestedPageSize);
    m_pageSelect = QStringLiteral("%1 FROM %2 WHERE %3 IN (").arg(select, tableName, key);
    m_memberSql =
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2%3 = ?")
            .arg(tableName, filter.isEmpty() ? QString() : QStringLiteral("(%1) AND ").arg(filter), key);
    m_listClauses = filter + QLatin1Char(' ') + orderBy;
    QString plainOrder = orderBy.simplified();
    if (plainOrder.endsWith(QLatin1String(" asc"), Qt::CaseInsensitive))
        plainOrder.chop(4);
    m_orderedByKey = orderBy.isEmpty() || plainOrder.compare(def->keyColumn(), Qt::CaseInsensitive) == 0 ||
                     plainOrder == key;
    m_pageSize = m_requestedPageSize;
    return true;
}

std::vector<qint64> RecordSet::readKeys() const
{
    return m_connection->queryKeys(m_keySql, m_params);
}

void RecordSet::loadWindowed(QueryResult &first)
{
    m_keys = readKeys();
    m_nextTempKey = firstStandIn;
    // The first page as read directly, when it is still what the keys say.
    Page page;
    RecordSetSql::takeRows<Row>(first, [this, &page](Row row) {
        row.id = cell(row, m_keyColumn).toLongLong();
        page.rows.push_back(std::move(row));
    });
    const size_t expected = std::min(m_keys.size(), size_t(m_pageSize));
    bool same = page.rows.size() == expected;
    for (size_t i = 0; same && i < expected; ++i)
        same = page.rows[i].id == m_keys[i];
    if (same && expected > 0) {
        page.used = ++m_useClock;
        m_pages.emplace(0, std::move(page));
    }
    m_current = m_keys.empty() ? -1 : 0;
    m_open = true;
    emit modelReset();
    emit currentChanged();
}

int RecordSet::rowsInMemory() const
{
    if (m_pageSize == 0)
        return int(m_rows.size());
    int n = int(m_parked.size());
    for (const auto &entry : m_pages)
        n += int(entry.second.rows.size());
    return n;
}

RecordSet::Row &RecordSet::rowAt(int index) const
{
    if (m_pageSize == 0)
        return const_cast<Row &>(m_rows[size_t(index)]);
    const int page = index / m_pageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        loadPage(page);
        it = m_pages.find(page);
    }
    it->second.used = ++m_useClock;
    return it->second.rows[size_t(index - page * m_pageSize)];
}

RecordSet::Bookmark RecordSet::idAt(int index) const
{
    return m_pageSize > 0 ? m_keys[size_t(index)] : m_rows[size_t(index)].id;
}

int RecordSet::indexOfId(Bookmark id) const
{
    if (m_pageSize == 0)
        return rowIndexOf(id);
    const auto it = std::find(m_keys.cbegin(), m_keys.cend(), id);
    return it == m_keys.cend() ? -1 : int(it - m_keys.cbegin());
}

void RecordSet::loadPage(int page) const
{
    const int pages = (int(m_keys.size()) + m_pageSize - 1) / m_pageSize;
    auto held = [this](int p) { return m_pages.count(p) > 0; };
    // On a database server the page after it in the direction of travel
    // rides in the same round trip (the connection's prefetch), so a walk
    // across the list meets the server at every other page edge. The
    // direction is read from the pages held: coming from the one before,
    // going on; from the one after, going back; after a jump, forward
    // unless the list ends there. Inside a transaction nothing is read
    // ahead (the server answers each query alone there).
    int ahead = -1;
    if (m_connection->provider() == Provider::Postgres && m_connection->transactionDepth() == 0) {
        if (held(page - 1) || (!held(page + 1) && page + 1 < pages))
            ahead = page + 1;
        else
            ahead = page - 1;
        if (ahead < 0 || ahead >= pages || held(ahead))
            ahead = -1;
    }

    auto wantedOf = [this](int p) {
        const int begin = p * m_pageSize;
        const int end = std::min(begin + m_pageSize, int(m_keys.size()));
        std::vector<qint64> wanted;
        for (int i = begin; i < end; ++i) {
            if (!m_parked.contains(m_keys[size_t(i)]))
                wanted.push_back(m_keys[size_t(i)]);
        }
        return wanted;
    };
    const QString sql = m_pageSelect + marks(m_pageSize) + QLatin1Char(')');
    const std::vector<qint64> wanted = wantedOf(page);
    // Nothing to read (every row of the page is held changed): no round trip to ride.
    const std::vector<qint64> wantedAhead =
        ahead >= 0 && !wanted.empty() ? wantedOf(ahead) : std::vector<qint64>();
    if (wantedAhead.empty())
        ahead = -1;
    if (ahead >= 0) {
        m_connection->prefetch(sql, paddedKeys(wanted, m_pageSize));
        m_connection->prefetch(sql, paddedKeys(wantedAhead, m_pageSize));
    }
    auto fetch = [this, &sql](const std::vector<qint64> &keys) {
        QHash<qint64, Row> fetched;
        if (keys.empty())
            return fetched;
        QueryResult r = m_connection->queryLazy(sql, paddedKeys(keys, m_pageSize));
        RecordSetSql::takeRows<Row>(r, [this, &fetched](Row row) {
            row.id = cell(row, m_keyColumn).toLongLong();
            fetched.insert(row.id, std::move(row));
        });
        return fetched;
    };
    auto keepPage = [this](int page, QHash<qint64, Row> fetched) {
        const int begin = page * m_pageSize;
        const int end = std::min(begin + m_pageSize, int(m_keys.size()));
        Page kept;
        kept.rows.reserve(size_t(end - begin));
        for (int i = begin; i < end; ++i) {
            const qint64 key = m_keys[size_t(i)];
            if (m_parked.contains(key)) {
                kept.rows.push_back(m_parked.take(key));
            } else if (fetched.contains(key)) {
                kept.rows.push_back(fetched.take(key));
            } else {
                // Removed by someone else since the keys were read: a row of
                // nothing but its key, which no write can find again.
                Row gone;
                for (int c = 0; c < m_columns.size(); ++c)
                    gone.values.append(c == m_keyColumn ? QVariant(qlonglong(key)) : QVariant());
                gone.id = key;
                kept.rows.push_back(std::move(gone));
            }
        }
        kept.used = ++m_useClock;
        m_pages[page] = std::move(kept);
    };
    keepPage(page, fetch(wanted));
    if (ahead >= 0) {
        // Read ahead, not needed yet: a failure to read it is met again,
        // and shown, when the walk gets there.
        try {
            keepPage(ahead, fetch(wantedAhead));
        } catch (const DbError &) {
            ahead = -1;
        }
    }

    // Drop the pages used longest ago, never the current row's nor those just read.
    const int currentPage = m_current >= 0 ? m_current / m_pageSize : -1;
    while (int(m_pages.size()) > keptPages + 1) {
        auto oldest = m_pages.end();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            if (it->first == page || it->first == ahead || it->first == currentPage)
                continue;
            if (oldest == m_pages.end() || it->second.used < oldest->second.used)
                oldest = it;
        }
        if (oldest == m_pages.end())
            break;
        for (Row &row : oldest->second.rows) {
            if (row.state != RowState::Unchanged)
                m_parked.insert(row.id, std::move(row));
        }
        m_pages.erase(oldest);
    }
}

void RecordSet::dropPages() const
{
    for (auto &entry : m_pages) {
        for (Row &row : entry.second.rows) {
            if (row.state != RowState::Unchanged)
                m_parked.insert(row.id, std::move(row));
        }
    }
    m_pages.clear();
}

void RecordSet::insertRow(int index, Row row)
{
    if (m_pageSize == 0) {
        m_rows.insert(m_rows.begin() + index, std::move(row));
        m_indexDirty = true;
        return;
    }
    dropPages();
    m_keys.insert(m_keys.begin() + index, row.id);
    if (row.state != RowState::Unchanged)
        m_parked.insert(row.id, std::move(row));
}

void RecordSet::eraseRow(int index)
{
    if (m_pageSize == 0) {
        m_rows.erase(m_rows.begin() + index);
        m_indexDirty = true;
        return;
    }
    dropPages();
    m_parked.remove(m_keys[size_t(index)]);
    m_keys.erase(m_keys.begin() + index);
}

void RecordSet::forEachChanged(const std::function<void(Row &)> &visit)
{
    if (m_pageSize == 0) {
        for (Row &row : m_rows) {
            if (row.state != RowState::Unchanged)
                visit(row);
        }
        return;
    }
    for (auto &entry : m_pages) {
        for (Row &row : entry.second.rows) {
            if (row.state != RowState::Unchanged)
                visit(row);
        }
    }
    for (Row &row : m_parked) {
        if (row.state != RowState::Unchanged)
            visit(row);
    }
}

void RecordSet::adoptWrittenKey(Row &row, Bookmark before)
{
    if (m_pageSize == 0)
        return;
    materialize(row);
    const qint64 key = row.values.at(m_keyColumn).toLongLong();
    if (key == before)
        return;
    // An added row got its key, or the row's key was changed: the list
    // knows it by the new one.
    const int index = indexOfId(before);
    if (index >= 0)
        m_keys[size_t(index)] = key;
    row.id = key;
}

void RecordSet::reloadKeys(Bookmark keep)
{
    dropPages();
    m_keys = readKeys();
    // Rows added here and not yet written stay at the end of the list.
    std::vector<qint64> added;
    for (auto it = m_parked.cbegin(); it != m_parked.cend(); ++it) {
        if (it.value().state == RowState::Added)
            added.push_back(it.key());
    }
    std::sort(added.begin(), added.end());
    m_keys.insert(m_keys.end(), added.begin(), added.end());
    const int index = keep == 0 && m_keys.empty() ? -1 : indexOfId(keep);
    m_current = index >= 0 ? index : (m_keys.empty() ? -1 : 0);
    m_currentDeleted = false;
    emit modelReset();
    emit currentChanged();
}

void RecordSet::refreshKeys()
{
    requireOpen();
    if (m_pageSize == 0) {
        requery();
        return;
    }
    if (m_lock == LockType::Optimistic)
        leaveCurrentRow();
    const bool hasCurrent = !m_currentDeleted && m_current >= 0 && m_current < recordCount();
    reloadKeys(hasCurrent ? m_keys[size_t(m_current)] : 0);
}

void RecordSet::keyAdded(qint64 key)
{
    requireOpen();
    if (m_pageSize == 0) {
        requery();
        return;
    }
    if (!m_orderedByKey) {
        refreshKeys();
        return;
    }
    if (indexOfId(key) >= 0)
        return;
    QVariantList params = m_params;
    params.append(QVariant(qlonglong(key)));
    if (m_connection->scalar(m_memberSql, params).toLongLong() == 0)
        return; // the list leaves it out
    // Keys in the key's own order; rows added here and not written yet
    // (stand-ins, at the end) stay behind them.
    const auto written = std::find_if(m_keys.cbegin(), m_keys.cend(), isStandIn);
    const auto at = std::lower_bound(m_keys.cbegin(), written, key);
    const int index = int(at - m_keys.cbegin());
    Row row;
    row.id = key;
    insertRow(index, std::move(row));
    if (m_current >= index)
        ++m_current;
    emit rowInserted(index);
    emit currentChanged();
}

void RecordSet::keyDeleted(qint64 key)
{
    requireOpen();
    if (m_pageSize == 0) {
        requery();
        return;
    }
    const int index = indexOfId(key);
    if (index < 0)
        return;
    eraseRow(index);
    if (index < m_current) {
        --m_current;
    } else if (index == m_current) {
        m_currentDeleted = true;
        m_editMode = EditMode::None;
        m_editSnapshot.clear();
    }
    emit rowRemoved(index);
    emit currentChanged();
}

void RecordSet::keyChanged(qint64 key, const QStringList &columns)
{
    requireOpen();
    if (m_pageSize == 0) {
        requery();
        return;
    }
    const bool reorders = std::any_of(columns.cbegin(), columns.cend(),
                                      [this](const QString &c) { return containsWord(m_listClauses, c); });
    if (reorders) {
        refreshKeys();
        return;
    }
    // The row is read again the next time it is needed.
    const int index = indexOfId(key);
    if (index < 0)
        return;
    const int page = index / m_pageSize;
    const auto it = m_pages.find(page);
    if (it != m_pages.end()) {
        Row &row = it->second.rows[size_t(index - page * m_pageSize)];
        if (row.state != RowState::Unchanged)
            return; // a change of our own is pending on it
        for (Row &r : it->second.rows) {
            if (r.state != RowState::Unchanged)
                m_parked.insert(r.id, std::move(r));
        }
        m_pages.erase(it);
    }
    for (int f = 0; f < fieldCount(); ++f)
        emit valueChanged(index, f);
    if (index == m_current)
        emit currentChanged();
}

int RecordSet::findRowWhere(int field, int fromRow, const std::function<bool(const QVariant &)> &match,
                            SearchDirection direction) const
{
    requireOpen();
    if (field < 0 || field >= fieldCount())
        throw DbError(QStringLiteral("The list has no field number %1.").arg(field), DbError::NoSuchField);
    const int col = m_visible.at(field);
    const int count = recordCount();
    const bool forward = direction == SearchDirection::Forward;
    if (fromRow < 0)
        fromRow = forward ? 0 : -1;
    if (fromRow >= count)
        fromRow = forward ? count : count - 1;
    const int step = forward ? 1 : -1;
    auto inRange = [&](int i) { return forward ? i < count : i >= 0; };

    const Column &column = m_columns.at(col);
    if (m_pageSize == 0 || column.baseColumn < 0) {
        for (int i = fromRow; inRange(i); i += step) {
            if (match(cell(rowAt(i), col)))
                return i;
        }
        return -1;
    }
    // The column alone, a chunk of keys at a time; rows held in memory
    // (changed ones among them) answer for themselves.
    const Dialect &d = m_connection->dialect();
    const QString sql =
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
            .arg(d.ident(m_columns.at(m_keyColumn).name), d.ident(m_baseColumns.at(column.baseColumn)),
                 d.ident(m_baseTable), marks(scanChunk));
    for (int i = fromRow; inRange(i);) {
        std::vector<int> positions;
        std::vector<qint64> wanted;
        for (int j = i; inRange(j) && int(positions.size()) < scanChunk; j += step) {
            positions.push_back(j);
            const qint64 key = m_keys[size_t(j)];
            const auto page = m_pages.find(j / m_pageSize);
            if (page == m_pages.end() && !m_parked.contains(key))
                wanted.push_back(key);
        }
        QHash<qint64, QVariant> values;
        if (!wanted.empty()) {
            const QueryResult r = m_connection->query(sql, paddedKeys(wanted, scanChunk));
            for (const QVariantList &row : r.rows)
                values.insert(row.at(0).toLongLong(), row.at(1));
        }
        for (int j : positions) {
            const qint64 key = m_keys[size_t(j)];
            QVariant v;
            const auto page = m_pages.find(j / m_pageSize);
            if (page != m_pages.end())
                v = cell(page->second.rows[size_t(j - page->first * m_pageSize)], col);
            else if (const auto parked = m_parked.constFind(key); parked != m_parked.cend())
                v = cell(*parked, col);
            else
                v = values.value(key);
            if (match(v))
                return j;
        }
        i = positions.back() + step;
    }
    return -1;
}

} // namespace torvale
