#pragma once

// The learner's foreground time: a span runs from a resume (or the start) to a pause; idle
// time beyond five minutes is not counted, unless card audio plays (hands-free listening).
// Before the launch gate opens nothing is counted.

#include "core/state/provider_container.h"

#include <QDateTime>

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

// State: the start of the counted span (ms since the epoch) while counting, else none.
class AppForegroundSince : public Notifier<std::optional<qint64>> {
public:
    std::optional<qint64> build() override;
    void start(QDateTime now);
    std::optional<double> stop(QDateTime now);
    void touch(QDateTime now);
    void setHandsFree(QDateTime now, bool playing);
    QDateTime countedUntil(QDateTime now) const;

private:
    void publish();
    std::optional<ForegroundClock> _clock;
};

extern const NotifierProvider<AppForegroundSince> appForegroundSinceProvider;

// Stops the running span and adds it to the course's statistics; nothing when no span runs.
// A failure is logged, never thrown. `container` must outlive the task.
QCoro::Task<void> recordForegroundTime(ProviderContainer *container);

} // namespace tolva
