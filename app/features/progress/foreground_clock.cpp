/*
 * Implements ForegroundClock's span arithmetic; times come in as milliseconds since the epoch, and
 * stop returns seconds.
 */
#include "features/progress/foreground_clock.h"

#include <algorithm>
#include <utility>

namespace tolva {

void ForegroundClock::start(qint64 nowMs)
{
    if (!_since)
        _since = nowMs;
    _lastActivity = nowMs;
}

void ForegroundClock::setCounting(qint64 nowMs, bool counting)
{
    // Opening the gate during a span moves the span's start to that moment, dropping the time
    // before the gate opened.
    if (!_counting && counting && _since) {
        _since = nowMs;
        _lastActivity = nowMs;
    }
    _counting = counting;
}

qint64 ForegroundClock::countedUntil(qint64 nowMs) const
{
    if (_handsFree)
        return nowMs;
    return std::min(nowMs, _lastActivity + kIdleLimitMs);
}

std::optional<double> ForegroundClock::stop(qint64 nowMs)
{
    if (!_since)
        return std::nullopt;
    const qint64 since = *std::exchange(_since, std::nullopt);
    if (!_counting)
        return 0.0;
    const qint64 span = countedUntil(nowMs) - since;
    // A now earlier than the start would give a negative span; it is reported as 0.
    return span < 0 ? 0.0 : double(span) / 1000.0;
}

} // namespace tolva
