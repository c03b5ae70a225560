#pragma once

// Completed once the start-up messages of the home tab were shown (or failed); home screens
// wait for it before showing their own messages.

#include "core/state/provider_container.h"

#include <coroutine>
#include <memory>
#include <vector>

namespace tolva {

class StartupMessagesCompleter {
public:
    bool isCompleted() const { return _done; }
    void complete();
    QCoro::Task<void> wait(std::shared_ptr<StartupMessagesCompleter> self);

private:
    struct Awaiter {
        StartupMessagesCompleter *completer;
        bool await_ready() const noexcept { return completer->_done; }
        void await_suspend(std::coroutine_handle<> h) { completer->_waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    bool _done = false;
    std::vector<std::coroutine_handle<>> _waiters;
};

extern const Provider<std::shared_ptr<StartupMessagesCompleter>> homeStartupMessagesShownProvider;

} // namespace tolva
