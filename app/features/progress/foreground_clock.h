#pragma once

// The learner's foreground time: a span runs from a resume (or the start) to a pause; idle
// time beyond five minutes after the last interaction is not counted, unless card audio plays
// (hands-free listening). While not counting (before the launch gate opens) a span yields 0.

#include <QtGlobal>

#include <optional>

namespace tolva {

class ForegroundClock {
public:
    static constexpr qint64 kIdleLimitMs = 300000;

    ForegroundClock(qint64 nowMs, bool counting)
        : _since(nowMs)
        , _lastActivity(nowMs)
        , _counting(counting)
    {
    }
    void start(qint64 nowMs);
    void setCounting(qint64 nowMs, bool counting);
    qint64 countedUntil(qint64 nowMs) const;
    std::optional<double> stop(qint64 nowMs);
    void touch(qint64 nowMs) { _lastActivity = nowMs; }
    void setHandsFree(qint64 nowMs, bool on)
    {
        _lastActivity = nowMs;
        _handsFree = on;
    }
    std::optional<qint64> since() const { return _since; }
    bool counting() const { return _counting; }

private:
    std::optional<qint64> _since;
    qint64 _lastActivity;
    bool _counting;
    bool _handsFree = false;
};

} // namespace tolva
