#pragma once

#include <QObject>
#include <QString>

#include <array>

namespace torvale {

// The account screen's dialog result slots: a status word and two values
// through which modal dialogs hand their outcome back. The opening command
// empties them (clear()) before its first dialog opens, so nothing an earlier
// window left can pass for a choice, opens the dialog and reads them after it
// closes; a dialog closed without a choice leaves them empty.
class DialogResults : public QObject
{
    Q_OBJECT

public:
    explicit DialogResults(QObject *parent = nullptr);

    // lblConnectStatus
    QString status() const { return m_status; }
    void setStatus(const QString &status);
    // lblConnectValue(0) and lblConnectValue(1)
    QString value(int index) const;
    void setValue(int index, const QString &value);
    // Empties the status and both values.
    void clear();

signals:
    void changed();

private:
    QString m_status;
    std::array<QString, 2> m_values;
};

} // namespace torvale
