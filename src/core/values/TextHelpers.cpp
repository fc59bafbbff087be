/*
 * Two small helpers. One swaps every apostrophe in a text for a backtick. The other waits a number
 * of seconds by an injected clock, calling the given event pump between 10-millisecond sleeps.
 */
#include "core/values/TextHelpers.h"

#include "core/platform/Clock.h"

#include <QThread>

namespace torvale {

QString CheckStringOnApostroph(const QString &text)
{
    QString checked = text;
    checked.replace(u'\'', u'`');
    return checked;
}

void Delay(int seconds, const Clock &clock, const std::function<void()> &processEvents)
{
    const QDateTime until = clock.now().addSecs(seconds);
    while (clock.now() < until) {
        if (processEvents)
            processEvents();
        // The wait can run over by one sleep plus the time processEvents takes.
        QThread::msleep(10);
    }
}

} // namespace torvale
