#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tolva::test {

// Runs the event loop until `done()` or the real-time limit (a safety net, not a wait).
inline bool processUntil(const std::function<bool()> &done, int limitMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void processEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace detail {
template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, Outcome<T> *out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

inline QCoro::Task<bool> asBool(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}
} // namespace detail

// Awaits a task from test code by running the event loop until it completes; rethrows its
// exception. (Our own loop: it also ends when the task throws before its first suspension.)
template <class T>
T await(QCoro::Task<T> task, int limitMs = 30000)
{
    detail::Outcome<T> out;
    auto runner = detail::settle(std::move(task), &out);
    if (!processUntil([&] { return out.done; }, limitMs))
        throw std::runtime_error("task did not complete in time");
    if (out.error)
        std::rethrow_exception(out.error);
    return std::move(*out.value);
}

inline void await(QCoro::Task<void> task, int limitMs = 30000)
{
    await(detail::asBool(std::move(task)), limitMs);
}

} // namespace tolva::test
