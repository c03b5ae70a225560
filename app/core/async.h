#pragma once

// Tasks started without awaiting them, and where their escaping errors go.

#include <QCoroTask>

#include <exception>
#include <functional>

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

} // namespace tolva
