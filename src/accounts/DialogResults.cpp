/*
 * Holds a status text and two value slots; each setter and clear() emit changed().
 */
#include "accounts/DialogResults.h"

namespace torvale {

DialogResults::DialogResults(QObject *parent) : QObject(parent) {}

void DialogResults::setStatus(const QString &status)
{
    m_status = status;
    emit changed();
}

QString DialogResults::value(int index) const
{
    // Only indexes 0 and 1 exist; any other index reads as an empty string.
    return index >= 0 && index < int(m_values.size()) ? m_values[size_t(index)] : QString();
}

void DialogResults::setValue(int index, const QString &value)
{
    // Out-of-range writes are dropped without emitting changed().
    if (index < 0 || index >= int(m_values.size()))
        return;
    m_values[size_t(index)] = value;
    emit changed();
}

void DialogResults::clear()
{
    m_status.clear();
    m_values = {};
    emit changed();
}

} // namespace torvale
