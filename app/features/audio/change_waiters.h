#pragma once

// Coroutines waiting for the next change of a platform object (a media player, a speech
// engine). They resume from the event loop, never inside one of the object's signals: a waiter
// may drop the object's last owner, and the platform goes on using the object after its signal
// returns.

#include <QCoreApplication>

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace tolva {

class ChangeWaiters {
public:
    struct Awaiter {
        ChangeWaiters &waiters;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { waiters._handles.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter next() { return Awaiter{*this}; }

    // One wake-up at a time is posted; `self` keeps the list (and what holds it) alive until
    // then: pass an aliasing pointer into the shared state that holds the list.
    static void wakeLater(std::shared_ptr<ChangeWaiters> self)
    {
        if (std::exchange(self->_posted, true))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                self->_posted = false;
                for (auto h : std::exchange(self->_handles, {}))
                    h.resume();
            },
            Qt::QueuedConnection);
    }

private:
    std::vector<std::coroutine_handle<>> _handles;
    bool _posted = false;
};

} // namespace tolva
