#pragma once

// Tasks started without awaiting them, and where their escaping errors go.

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent>

#include <exception>
#include <functional>
#include <type_traits>
#include <variant>

namespace tolva {

using UncaughtErrorHook = std::function<void(std::exception_ptr)>;

// Installed by the start-up; until then an escaping error is logged by a default hook.
void setUncaughtErrorHook(UncaughtErrorHook hook);
void reportUncaught(std::exception_ptr error);

// Starts `task` and lets it finish alone; an exception that escapes it reaches the hook.
void startDetached(QCoro::Task<void> task);

template <class T>
void startDetached(QCoro::Task<T> task)
{
    startDetached([](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)));
}

// Runs `work` on a pool thread and gives its result back on the calling thread; an exception
// thrown by `work` is rethrown there as it was (QtConcurrent alone would wrap it).
template <class F, class R = std::invoke_result_t<F &>>
QCoro::Task<R> runOffThread(F work)
{
    using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    using Outcome = std::variant<Value, std::exception_ptr>;
    auto future = QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                return Value{};
            } else {
                return work();
            }
        } catch (...) {
            return std::current_exception();
        }
    });
    Outcome outcome = co_await future;
    if (auto *error = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(std::get<Value>(outcome));
}

} // namespace tolva
