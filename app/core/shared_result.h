#pragma once

// One result that several callers await: the first caller starts the work, the others wait
// for the same outcome. Resumes its waiters on the calling thread when it settles.
//
//   auto flight = std::make_shared<SharedResult<bool>>();
//   startDetached(work(flight));               // ends with flight->settle(ok)
//   const bool ok = co_await SharedResult<bool>::wait(flight);

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

template <class T>
class SharedResult {
public:
    bool done() const { return _value.has_value(); }

    void settle(T value)
    {
        _value = std::move(value);
        for (auto h : std::exchange(_waiters, {}))
            h.resume();
    }

    // Takes the shared pointer by value: the result outlives every waiter.
    static QCoro::Task<T> wait(std::shared_ptr<SharedResult> self)
    {
        struct Awaiter {
            SharedResult &result;
            bool await_ready() const noexcept { return result.done(); }
            void await_suspend(std::coroutine_handle<> h) { result._waiters.push_back(h); }
            T await_resume() const { return *result._value; }
        };
        Awaiter awaiter{*self};
        co_return co_await awaiter;
    }

private:
    std::optional<T> _value;
    std::vector<std::coroutine_handle<>> _waiters;
};

} // namespace tolva
