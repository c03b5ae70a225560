/*
 * Keeps one process-wide review threshold, set an hour ahead of the clock on first use or once
 * passed and kept otherwise, so calls within that hour agree; reset clears it.
 */
#include "features/cards/review_clock.h"

#include "core/clock.h"

namespace tolva {

std::optional<qint64> ReviewClock::_thresholdMs;

double ReviewClock::thresholdSeconds()
{
    constexpr qint64 kHourMs = 3600000;
    const qint64 nowMs = Clock::instance().nowMs();
    if (!_thresholdMs || *_thresholdMs < nowMs)
        _thresholdMs = nowMs + kHourMs;
    return double(*_thresholdMs) / 1000.0;
}

void ReviewClock::reset()
{
    _thresholdMs.reset();
}

} // namespace tolva
