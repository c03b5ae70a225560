#pragma once

// A result that is set once and awaited by any number of coroutines: a pushed page's answer, a
// close that several callers share, a time limit. Copies share one state.
//
// Waiters always resume from the event loop, in the order they started waiting, never inside
// the code that sets the result (which may be a navigation, a timer or a database callback in
// the middle of its own work). A waiter that comes after the result is set does not suspend.

#include <QCoreApplication>
#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tolva {

template <class T = void>
class OneShot {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    OneShot()
        : _state(std::make_shared<State>())
    {
    }

    bool isSet() const { return _state->done; }

    // The first of set() and fail() wins; later calls are ignored. Answers whether this one won.
    bool set(Stored value = {})
    {
        if (_state->done)
            return false;
        _state->value.emplace(std::move(value));
        return settle();
    }
    bool fail(std::exception_ptr error)
    {
        if (_state->done)
            return false;
        _state->error = std::move(error);
        return settle();
    }

    std::exception_ptr error() const { return _state->error; }
    // The value once set without an error.
    const Stored &value() const { return *_state->value; }
    // Moves the value out, for a result that has a single reader.
    Stored takeValue() { return std::move(*_state->value); }

    // Suspends until the result is set (does not rethrow): `co_await shot.ready();`.
    auto ready() const { return Awaiter{_state}; }

    // Waits for the result; rethrows the failure. The task keeps the shared state alive.
    QCoro::Task<T> wait() const
    {
        const auto state = _state;
        co_await Awaiter{state};
        if (state->error)
            std::rethrow_exception(state->error);
        // A const lvalue: QCoro moves from a non-const one given to co_return, which would
        // empty the value for the next waiter.
        if constexpr (!std::is_void_v<T>)
            co_return std::as_const(*state->value);
    }

    bool operator==(const OneShot &other) const { return _state == other._state; }

private:
    struct State {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    bool settle()
    {
        _state->done = true;
        auto *app = QCoreApplication::instance();
        for (auto h : std::exchange(_state->waiters, {})) {
            if (app)
                QMetaObject::invokeMethod(app, [h] { h.resume(); }, Qt::QueuedConnection);
            else
                h.resume(); // no event loop (a tool without an application object)
        }
        return true;
    }

    std::shared_ptr<State> _state;
};

// A model's running step, for tests to await: `done` is set however `task` ends, and an error
// still escapes to whoever started it.
//   _opening = OneShot<>();
//   startDetached(settingWhenDone(open(self), _opening));
//   ... co_await awaitShot(_opening);
inline QCoro::Task<void> settingWhenDone(QCoro::Task<void> task, OneShot<> done)
{
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done.set();
    if (error)
        std::rethrow_exception(error);
}

inline QCoro::Task<void> awaitShot(OneShot<> shot)
{
    co_await shot.ready();
}

} // namespace tolva
