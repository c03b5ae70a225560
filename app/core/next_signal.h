#pragma once

// Awaits the next emission of a signal, resuming inside the emission:
//   co_await NextSignal{player, &QMediaPlayer::playbackStateChanged};
// The sender must outlive the wait (callers hold it or check a QPointer after it).

#include <QMetaObject>
#include <QObject>

#include <coroutine>

namespace tolva {

template <class Sender, class Signal>
struct NextSignal {
    Sender *sender;
    Signal signal;
    QMetaObject::Connection connection = {};

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        connection = QObject::connect(sender, signal, sender, [this, h] {
            QObject::disconnect(connection);
            h.resume();
        });
    }
    void await_resume() const noexcept {}
};

template <class Sender, class Signal>
NextSignal(Sender *, Signal) -> NextSignal<Sender, Signal>;

} // namespace tolva
