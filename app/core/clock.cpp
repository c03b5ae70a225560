/*
 * Holds the process-wide Clock and Timers in replaceable shared slots, and provides a Qt-backed
 * timer and a fake one that only moves when advance() is called. SystemTimers makes one
 * single-shot, precise QTimer per start() call; its handle stops the timer and schedules it for
 * deletion. FakeTimers keeps callbacks in a multimap ordered by due time and then by start order.
 * Its advance() fires the due callbacks in that order and steps an optional FakeClock to each due
 * time. delay() awaits a OneShot that is set by whichever Timers is installed, so under FakeTimers
 * it resumes only inside advance().
 */
#include "core/clock.h"

#include <QPointer>
#include <QTimer>

#include <limits>

namespace tolva {

namespace {
std::shared_ptr<Clock> &clockSlot()
{
    // A function-local static is built on first use, so the default exists however static
    // initialisation is ordered.
    static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
    return c;
}
std::shared_ptr<Timers> &timersSlot()
{
    static std::shared_ptr<Timers> t = std::make_shared<SystemTimers>();
    return t;
}

class QtTimerHandle final : public TimerHandle {
public:
    explicit QtTimerHandle(QTimer *timer)
        : _timer(timer)
    {
    }
    void cancel() override
    {
        if (_timer) {
            _timer->stop();
            _timer->deleteLater();
            _timer = nullptr;
        }
    }

private:
    // A timer that fired deletes itself; a later cancel() must find it gone, not freed.
    QPointer<QTimer> _timer;
};
} // namespace

Clock &Clock::instance()
{
    return *clockSlot();
}

void Clock::setInstance(std::shared_ptr<Clock> clock)
{
    // A null argument puts back a fresh SystemClock, so instance() always has an object to return.
    clockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

Timers &Timers::instance()
{
    return *timersSlot();
}

void Timers::setInstance(std::shared_ptr<Timers> timers)
{
    timersSlot() = timers ? std::move(timers) : std::make_shared<SystemTimers>();
}

std::shared_ptr<TimerHandle> SystemTimers::start(qint64 ms, std::function<void()> callback)
{
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    auto handle = std::make_shared<QtTimerHandle>(timer);
    // The callback keeps working when the caller drops the handle: only cancel() stops it.
    QObject::connect(timer, &QTimer::timeout, timer, [callback = std::move(callback), timer] {
        callback();
        timer->deleteLater();
    });
    // QTimer::start takes an int, so the delay is clamped to int's maximum instead of being
    // narrowed to a wrapped value.
    timer->start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
    return handle;
}

struct FakeTimers::Entry {
    std::function<void()> callback;
    bool cancelled = false;
};

namespace {
class FakeHandle final : public TimerHandle {
public:
    explicit FakeHandle(std::weak_ptr<void> entry, std::function<void()> cancelFn)
        : _entry(std::move(entry))
        , _cancel(std::move(cancelFn))
    {
    }
    void cancel() override
    {
        if (!_entry.expired() && _cancel)
            _cancel();
    }

private:
    std::weak_ptr<void> _entry;
    std::function<void()> _cancel;
};
} // namespace

std::shared_ptr<TimerHandle> FakeTimers::start(qint64 ms, std::function<void()> callback)
{
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    // The key pairs the due time with a running sequence number, so equal due times fire in start
    // order: start(10,a) and then start(10,b) at time 0 give keys (10,0) and (10,1). A negative ms
    // counts as due now.
    _entries.emplace(std::make_pair(_now + std::max<qint64>(ms, 0), _seq++), entry);
    std::weak_ptr<Entry> weak = entry;
    // The handle keeps only weak pointers, so cancel() does nothing once the entry has fired and
    // been released.
    return std::make_shared<FakeHandle>(weak, [weak] {
        if (auto e = weak.lock())
            e->cancelled = true;
    });
}

void FakeTimers::advance(qint64 ms)
{
    const qint64 target = _now + ms;
    // Entries are taken from the front one at a time because a callback may start new timers.
    // Those timers fire in the same call if they fall due by target. Example: advance(100) from 0
    // with a timer due at 30 whose callback starts one of 50 also fires that second timer at 80.
    while (!_entries.empty() && _entries.begin()->first.first <= target) {
        auto it = _entries.begin();
        const qint64 when = it->first.first;
        auto entry = it->second;
        _entries.erase(it);
        // The clock moves by the gap first, so a callback reading nowMs sees its own due time.
        if (_clock)
            _clock->advance(when - _now);
        _now = when;
        if (!entry->cancelled)
            entry->callback();
    }
    // The remainder up to target is added afterwards, so clock and elapsed() end at the old time
    // plus ms even when nothing fell due.
    if (_clock)
        _clock->advance(target - _now);
    _now = target;
}

size_t FakeTimers::pending() const
{
    size_t n = 0;
    // Cancelled entries stay in the map until they fall due; only live entries are counted.
    for (const auto &[k, e] : _entries)
        if (!e->cancelled)
            ++n;
    return n;
}

QCoro::Task<void> delay(qint64 ms)
{
    OneShot<> elapsed;
    auto handle = Timers::instance().start(ms, [elapsed]() mutable { elapsed.set(); });
    co_await elapsed.ready();
}

} // namespace tolva
