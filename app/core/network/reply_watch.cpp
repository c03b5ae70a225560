/*
 * Watches a reply for a coroutine. The constructor links the reply's signals to a shared
 * ReplyWatchState, and its wake() marks an event pending and resumes the waiter. The timers from
 * arm and armDeadline wake the same state as timed out. A caller loops on co_await next() and then
 * reads the flags.
 */
#include "core/network/reply_watch.h"

#include "core/network/http_errors.h"
#include "core/network/url_policy.h"

namespace tolva::detail {

QNetworkRequest policedRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // With this policy Qt holds each redirect until redirectAllowed() is emitted, and the
    // redirected handler below decides whether it is.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}

bool isFollowedRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

ReplyWatch::ReplyWatch(QNetworkReply *reply)
    : _state(std::make_shared<ReplyWatchState>())
    , _reply(reply)
{
    // The handlers capture the shared state, not this, so a signal that comes after the watch is
    // gone never reaches a freed object.
    auto state = _state;
    auto wake = [state] { state->wake(); };
    _connections[0] = QObject::connect(reply, &QNetworkReply::metaDataChanged, wake);
    _connections[1] = QObject::connect(reply, &QNetworkReply::readyRead, wake);
    _connections[2] = QObject::connect(reply, &QNetworkReply::finished, wake);
    _connections[3] = QObject::connect(reply, &QNetworkReply::requestSent, [state] {
        state->requestSent = true;
        state->wake();
    });
    // A refused target is kept for throwIfRedirectRefused. Aborting ends the exchange, so the
    // woken waiter finds a finished reply.
    _connections[4] = QObject::connect(reply, &QNetworkReply::redirected, reply, [state, reply](const QUrl &target) {
        if (isAllowedRequestUrl(target)) {
            emit reply->redirectAllowed();
            return;
        }
        state->refusedRedirect = target;
        reply->abort();
        state->wake();
    });
}

void ReplyWatch::throwIfRedirectRefused() const
{
    if (!_state->refusedRedirect.isEmpty())
        requireAllowedRequestUrl(_state->refusedRedirect);
}

ReplyWatch::~ReplyWatch()
{
    for (auto &c : _connections)
        QObject::disconnect(c);
    if (_timer)
        _timer->cancel();
    if (_deadline)
        _deadline->cancel();
    // Clearing the waiter keeps any later wake from resuming a coroutine that no longer waits
    // here.
    _state->waiter = {};
}

void ReplyWatch::arm(qint64 ms)
{
    restart(_timer, ms, false);
}

void ReplyWatch::armDeadline(qint64 ms)
{
    restart(_deadline, ms, true);
}

void ReplyWatch::restart(std::shared_ptr<TimerHandle> &timer, qint64 ms, bool deadline)
{
    if (timer)
        timer->cancel();
    // A weak pointer keeps a pending timer from holding the state alive, and a timer that fires
    // after the watch is gone does nothing.
    std::weak_ptr<ReplyWatchState> weak = _state;
    timer = Timers::instance().start(ms, [weak, deadline] {
        if (auto s = weak.lock()) {
            // Sticky: once the deadline has fired, a later ordinary timeout leaves deadlinePassed
            // true.
            s->deadlinePassed = s->deadlinePassed || deadline;
            s->timedOut = true;
            s->wake();
        }
    });
}

void ReplyWatch::abort()
{
    for (auto &c : _connections)
        QObject::disconnect(c);
    if (_timer)
        _timer->cancel();
    if (_deadline)
        _deadline->cancel();
    if (_reply && _reply->isRunning())
        _reply->abort();
}

bool ReplyWatch::Awaiter::await_ready() const noexcept
{
    // timedOut is never cleared, so after a timeout every next() resumes at once.
    return state->pending || state->timedOut;
}

void ReplyWatch::Awaiter::await_suspend(std::coroutine_handle<> h) noexcept
{
    state->waiter = h;
}

void ReplyWatch::Awaiter::await_resume() const noexcept
{
    state->pending = false;
}

[[noreturn]] void throwReplyFailure(QNetworkReply *reply, const QUrl &url)
{
    const auto e = reply->error();
    // The error text can hold the full address, and withoutQuery leaves only its logged form.
    const QString text = withoutQuery(reply->errorString(), url);
    if (e == QNetworkReply::ProtocolFailure || e == QNetworkReply::ProtocolUnknownError ||
        e == QNetworkReply::ProtocolInvalidOperationError || e == QNetworkReply::UnknownServerError)
        throw HttpProtocolError(text);
    if (e == QNetworkReply::SslHandshakeFailedError)
        throw HttpTlsError(text);
    throw HttpConnectionError(text);
}

} // namespace tolva::detail
