#pragma once

#include <QString>

#include <functional>

namespace torvale {

class Clock;

// Apostrophes would end a quoted SQL string, so free text has every
// apostrophe (') turned into a backtick (`) before it is stored.
QString CheckStringOnApostroph(const QString &text);

// Waits until at least the given number of seconds have passed by the
// clock, letting processEvents run on every turn so the windows stay alive.
// The clock is read as a date and time, so a wait across midnight works.
void Delay(int seconds, const Clock &clock, const std::function<void()> &processEvents);

} // namespace torvale
