#pragma once

#include "core/db/RecordSet.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

namespace torvale {

// A table model over a record set, for grids. Column titles are the
// statement's column names; hidden keys are never shown. Edits in the grid go
// into the record set (moving it to the edited row first); changes made
// through the record set show in the grid.
class RecordSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordSetModel(QObject *parent = nullptr);

    // Attach (or detach with nullptr) the record set the grid shows.
    void setRecordSet(RecordSet *recordSet);
    RecordSet *recordSet() const { return m_recordSet; }

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Replaces a column's title (the statement's name stays the field name).
    void setHeaderTitle(int column, const QString &title);
    // How a value is shown; by default gridText() (core/values/ValueText.h).
    void setDisplayFormatter(std::function<QString(int column, const QVariant &)> formatter);

    // The last error of an edit made through the grid (empty when none).
    QString lastError() const { return m_lastError; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // An edit through the grid failed; the message is the failure's description.
    void editFailed(const QString &description);

private:
    QPointer<RecordSet> m_recordSet;
    QList<QMetaObject::Connection> m_connections;
    QMap<int, QString> m_titles;
    std::function<QString(int, const QVariant &)> m_formatter;
    bool m_readOnly = false;
    QString m_lastError;
};

} // namespace torvale
