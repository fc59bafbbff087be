/*
 * Implements the real clock, the test clock and the time-zone pin.
 */
#include "core/platform/Clock.h"

#include <QFile>

namespace torvale {

Clock::~Clock() = default;

void pinLocalTimeZone()
{
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

FakeClock::FakeClock(const QDateTime &start) : m_now(start) {}

QDateTime FakeClock::now() const
{
    // The reading is taken before the step, so the first call returns the start moment; m_now is
    // mutable so a const now() can move it.
    const QDateTime reading = m_now;
    if (m_autoAdvanceMs > 0)
        m_now = m_now.addMSecs(m_autoAdvanceMs);
    return reading;
}

} // namespace torvale
