/*
 * Turns each KeepScreenAwake's lifetime into on and off calls of a replaceable toggle, started
 * without being awaited. The default toggle drives one process-wide WakeLockSwitch, which calls
 * the session screen saver over D-Bus. The switch serialises requests: a set that arrives during a
 * call only records the wanted state, and the running loop keeps calling until the held cookie
 * matches it. guardedToggle catches any failure and logs it.
 */
#include "core/widgets/keep_screen_awake.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace tolva {
namespace {

// One call to the session's screen saver, answered later on the event loop.
QCoro::Task<quint32> callScreenSaver(bool inhibit, quint32 cookie)
{
    auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                  QStringLiteral("org.freedesktop.ScreenSaver"),
                                                  inhibit ? QStringLiteral("Inhibit") : QStringLiteral("UnInhibit"));
    if (inhibit)
        message.setArguments({QStringLiteral("quendrel"), QStringLiteral("screen shown")});
    else
        message.setArguments({cookie});
    // The watcher lives in the coroutine frame; a reply that is already in is read at once,
    // because finished would not be emitted again.
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(message));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error(reply.errorMessage().toStdString());
    // Inhibit answers the cookie as its first argument; a missing argument reads as 0.
    co_return inhibit ? reply.arguments().value(0).toUInt() : 0u;
}

QCoro::Task<void> platformWakeLock(bool enable)
{
    static WakeLockSwitch wakeLock(callScreenSaver);
    co_await wakeLock.set(enable);
}

QCoro::Task<void> guardedToggle(KeepScreenAwake::Toggle toggle, bool on)
{
    std::exception_ptr failure;
    try {
        co_await toggle(on);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logInfo(QStringLiteral("wakelock"), QStringLiteral("Verrou écran (enable=") + (on ? QStringLiteral("true") : QStringLiteral("false")) +
                                                QStringLiteral(") : ") + describeError(failure).text);
}

} // namespace

WakeLockSwitch::WakeLockSwitch(Call call)
    : _call(std::move(call))
{
}

QCoro::Task<void> WakeLockSwitch::set(bool on)
{
    _wanted = on;
    if (_busy)
        co_return; // the running call's loop applies it
    _busy = true;
    std::exception_ptr failure;
    try {
        // Loops until the held state matches the latest wanted one. Example: on, then off at once:
        // the first call stores a cookie, then the loop sees wanted false and releases it.
        while (_wanted != (_cookie != 0)) {
            const bool inhibit = _wanted;
            const quint32 answer = co_await _call(inhibit, _cookie);
            _cookie = inhibit ? answer : 0u;
            if (inhibit && answer == 0)
                break; // no cookie to release later: nothing more to do
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // _busy is cleared even on failure, so a later set can start a new loop; the error still goes
    // to the caller.
    _busy = false;
    if (failure)
        std::rethrow_exception(failure);
}

KeepScreenAwake::Toggle KeepScreenAwake::toggle = platformWakeLock;

KeepScreenAwake::KeepScreenAwake(QObject *parent)
    : QObject(parent)
{
}

void KeepScreenAwake::componentComplete()
{
    _on = true;
    apply(true);
}

KeepScreenAwake::~KeepScreenAwake()
{
    if (_on)
        apply(false);
}

void KeepScreenAwake::apply(bool on)
{
    if (toggle)
        startDetached(guardedToggle(toggle, on));
}

} // namespace tolva
