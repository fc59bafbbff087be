/*
 * Presents a RecordSet as a Qt table for grids. setRecordSet ties the set's reset, insert, remove,
 * value-change and destruction signals to the matching model notifications. Row and column counts
 * stay zero until the set is open. data gives formatted text for display, the raw value for
 * editing, and an alignment chosen by field type. setData writes through the set, keeping a
 * failure's description and signalling it.
 */
#include "core/db/RecordSetModel.h"

#include "core/values/ValueText.h"

#include "core/db/DbError.h"
#include "core/db/RecordSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace torvale {

RecordSetModel::RecordSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordSetModel::setRecordSet(RecordSet *recordSet)
{
    // The reset begins before the old connections go, so views drop their indexes before the old
    // set is released. It ends only after the new set is wired.
    beginResetModel();
    // Without this, a replaced set's signals would still reach this model.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_recordSet = recordSet;
    if (recordSet) {
        m_connections << connect(recordSet, &RecordSet::modelReset, this, [this] {
            beginResetModel();
            endResetModel();
        });
        m_connections << connect(recordSet, &RecordSet::rowInserted, this, [this](int row) {
            beginInsertRows(QModelIndex(), row, row);
            endInsertRows();
        });
        m_connections << connect(recordSet, &RecordSet::rowRemoved, this, [this](int row) {
            beginRemoveRows(QModelIndex(), row, row);
            endRemoveRows();
        });
        m_connections << connect(recordSet, &RecordSet::valueChanged, this, [this](int row, int field) {
            const QModelIndex i = index(row, field);
            emit dataChanged(i, i);
        });
        // When the set is destroyed, the model detaches, and the grid resets to no rows or
        // columns.
        m_connections << connect(recordSet, &QObject::destroyed, this, [this] { setRecordSet(nullptr); });
    }
    endResetModel();
}

void RecordSetModel::setHeaderTitle(int column, const QString &title)
{
    // A second title for the same column replaces the first. Titles are kept when the record set
    // is swapped.
    m_titles.insert(column, title);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void RecordSetModel::setDisplayFormatter(std::function<QString(int, const QVariant &)> formatter)
{
    m_formatter = std::move(formatter);
    // The formatter may change every cell's text, so the whole grid is marked changed. With no
    // rows nothing is emitted, because index(0, 0) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    if (parent.isValid() || !m_recordSet || !m_recordSet->isOpen())
        return 0;
    return m_recordSet->recordCount();
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_recordSet || !m_recordSet->isOpen())
        return 0;
    return m_recordSet->fieldCount();
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_recordSet)
        return QVariant();
    const QVariant v = m_recordSet->valueAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_formatter ? m_formatter(index.column(), v) : gridText(v);
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole: {
        const ColumnType t = m_recordSet->fieldType(index.column());
        if (t == ColumnType::Amount || t == ColumnType::Number || t == ColumnType::Integer)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

bool RecordSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_recordSet)
        return false;
    try {
        // Only DbError is caught; any other exception passes on to the caller.
        m_recordSet->setValueAt(index.row(), index.column(), value);
        // A successful edit clears the message, so lastError always describes the latest edit
        // only.
        m_lastError.clear();
        return true;
    } catch (const DbError &e) {
        m_lastError = e.description();
        emit editFailed(m_lastError);
        return false;
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_recordSet || !m_recordSet->isOpen())
        return QVariant();
    if (orientation == Qt::Vertical)
        return QVariant();
    // Custom titles are checked before the range test, so a title set beyond fieldCount still
    // shows.
    if (m_titles.contains(section))
        return m_titles.value(section);
    if (section < 0 || section >= m_recordSet->fieldCount())
        return QVariant();
    return m_recordSet->fieldName(section);
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !m_recordSet)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A cell is editable only when the model is not read-only and the set reports the field
    // writable.
    if (!m_readOnly && m_recordSet->isFieldWritable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace torvale
