#pragma once

// Waits on a network reply under the application's injectable timers: the next event of the
// reply (headers, data, end) or the end of a time limit, whichever comes first.

#include "core/clock.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <coroutine>
#include <memory>

namespace tolva::detail {

// One exchange's client and reply, released together when the exchange ends.
struct ExchangeOwner {
    QNetworkAccessManager *client;
    QNetworkReply *reply;
    ExchangeOwner(QNetworkAccessManager *c, QNetworkReply *r)
        : client(c)
        , reply(r)
    {
    }
    ExchangeOwner(const ExchangeOwner &) = delete;
    ExchangeOwner &operator=(const ExchangeOwner &) = delete;
    ~ExchangeOwner()
    {
        reply->deleteLater();
        client->deleteLater();
    }
};

struct ReplyWatchState {
    bool pending = false;
    bool timedOut = false;
    bool requestSent = false;
    bool deadlinePassed = false;
    QUrl refusedRedirect; // empty unless a redirect failed the address policy
    std::coroutine_handle<> waiter;
    void wake()
    {
        pending = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

// A request whose redirects wait for ReplyWatch's verdict: each target must pass the same
// address policy as the first address (isAllowedRequestUrl), or the exchange ends.
QNetworkRequest policedRequest(const QUrl &url);

// The statuses the client follows to their Location (301, 302, 303, 305, 307, 308).
bool isFollowedRedirectStatus(int status);

class ReplyWatch {
public:
    // For a reply of policedRequest, follows the redirects that the address policy allows and
    // aborts the exchange at the first one it refuses.
    explicit ReplyWatch(QNetworkReply *reply);
    ~ReplyWatch();
    ReplyWatch(const ReplyWatch &) = delete;
    ReplyWatch &operator=(const ReplyWatch &) = delete;

    // Starts the time limit again from now.
    void arm(qint64 ms);
    // A second limit that is never restarted (bounds the whole exchange).
    void armDeadline(qint64 ms);
    bool deadlinePassed() const { return _state->deadlinePassed; }
    bool timedOut() const { return _state->timedOut; }
    // The request has gone out in full (the answer is awaited).
    bool requestSent() const { return _state->requestSent; }
    // ArgumentError naming the redirect target (without its query) that the policy refused.
    void throwIfRedirectRefused() const;

    // Holds a plain pointer: g++ 12 mishandles awaiters with destructors in co_await.
    struct Awaiter {
        ReplyWatchState *state;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> h) noexcept;
        void await_resume() const noexcept;
    };
    // Resumes after the next event or the time limit; an event that came since the last
    // wait resumes at once.
    Awaiter next() { return Awaiter{_state.get()}; }

    // Stops listening and closes the connection forcibly (after a time limit).
    void abort();

private:
    // Cancels `timer` and starts it again; when it fires the wait ends as timed out.
    void restart(std::shared_ptr<TimerHandle> &timer, qint64 ms, bool deadline);

    std::shared_ptr<ReplyWatchState> _state;
    QPointer<QNetworkReply> _reply;
    QMetaObject::Connection _connections[5];
    std::shared_ptr<TimerHandle> _timer;
    std::shared_ptr<TimerHandle> _deadline;
};


// Throws the failure of a reply that ended without a usable answer: HttpProtocolError or
// HttpConnectionError, with the address's query left out of the text.
[[noreturn]] void throwReplyFailure(QNetworkReply *reply, const QUrl &url);

} // namespace tolva::detail
