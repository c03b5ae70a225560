#pragma once

// Injectable time: the current time, and timers, so that time limits are tested without
// sleeping.

#include "core/async.h"
#include "core/errors.h"
#include "core/one_shot.h"

#include <QCoroTask>
#include <QDateTime>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tolva {

class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    static Clock &instance();
    static void setInstance(std::shared_ptr<Clock> clock); // null: the system clock
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 ms = 0)
        : _ms(ms)
    {
    }
    qint64 nowMs() const override { return _ms; }
    void set(qint64 ms) { _ms = ms; }
    void advance(qint64 ms) { _ms += ms; }

private:
    qint64 _ms;
};

class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
};

class Timers {
public:
    virtual ~Timers() = default;
    // Calls `callback` once after `ms` on the UI thread, unless cancelled first.
    virtual std::shared_ptr<TimerHandle> start(qint64 ms, std::function<void()> callback) = 0;

    static Timers &instance();
    static void setInstance(std::shared_ptr<Timers> timers); // null: real timers
};

class SystemTimers final : public Timers {
public:
    std::shared_ptr<TimerHandle> start(qint64 ms, std::function<void()> callback) override;
};

// Fires its timers only when told that time passed; also moves a FakeClock if given one.
class FakeTimers final : public Timers {
public:
    explicit FakeTimers(std::shared_ptr<FakeClock> clock = nullptr)
        : _clock(std::move(clock))
    {
    }
    std::shared_ptr<TimerHandle> start(qint64 ms, std::function<void()> callback) override;
    void advance(qint64 ms);
    qint64 elapsed() const { return _now; }
    size_t pending() const;

private:
    struct Entry;
    std::shared_ptr<FakeClock> _clock;
    qint64 _now = 0;
    quint64 _seq = 0;
    std::multimap<std::pair<qint64, quint64>, std::shared_ptr<Entry>> _entries;
};

QCoro::Task<void> delay(qint64 ms);

namespace detail {
struct Unit {};

template <class T>
QCoro::Task<void> runInto(QCoro::Task<T> task, OneShot<T> outcome)
{
    try {
        outcome.set(co_await std::move(task));
    } catch (...) {
        outcome.fail(std::current_exception());
    }
}

inline QCoro::Task<Unit> asUnit(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return Unit{};
}

template <class T>
QCoro::Task<T> timeoutImpl(QCoro::Task<T> task, qint64 ms)
{
    // Set by the task, or failed by the timer first.
    OneShot<T> outcome;
    startDetached(runInto(std::move(task), outcome));
    if (!outcome.isSet()) {
        auto timer = Timers::instance().start(ms, [outcome, ms]() mutable {
            outcome.fail(std::make_exception_ptr(TimeoutError(ms)));
        });
        co_await outcome.ready();
        timer->cancel();
    }
    if (outcome.error())
        std::rethrow_exception(outcome.error());
    co_return outcome.takeValue();
}
} // namespace detail

// Waits for `task` at most `ms`; past that throws TimeoutError. The task itself is not
// cancelled: it goes on alone.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, qint64 ms)
{
    return detail::timeoutImpl(std::move(task), ms);
}

inline QCoro::Task<void> withTimeout(QCoro::Task<void> task, qint64 ms)
{
    co_await detail::timeoutImpl(detail::asUnit(std::move(task)), ms);
}

} // namespace tolva
