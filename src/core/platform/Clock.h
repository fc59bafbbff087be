#pragma once

#include <QDateTime>

namespace torvale {

// Where the program reads the time. Windows and services never call
// QDateTime::currentDateTime() themselves, so tests can stand at any minute.
class Clock
{
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
    QTime timeOfDay() const { return now().time(); }
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
};

// A clock that stands still until told to move. With an auto-advance step,
// every reading moves it on by that many milliseconds, which lets code that
// waits on the clock (Delay) finish in tests without real waiting.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    QDateTime now() const override;
    void set(const QDateTime &moment) { m_now = moment; }
    void advanceSeconds(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    void setAutoAdvanceMs(qint64 step) { m_autoAdvanceMs = step; }

private:
    mutable QDateTime m_now;
    qint64 m_autoAdvanceMs = 0;
};

// Points an unset TZ at the system's zone file. Without it the C library
// checks /etc/localtime again for every local date/time the program makes,
// which dominates reading long lists. Call first thing in main(); a change of
// the machine's zone is then seen at the next start.
void pinLocalTimeZone();

} // namespace torvale
