#include "core/widgets/keep_screen_awake.h"

#include "core/errors.h"
#include "core/log.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace tolva {
namespace {

// The session's screen saver is inhibited while a screen keeps the display on.
void platformWakeLock(bool enable)
{
    static quint32 cookie = 0;
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnection::sessionBus());
    if (!saver.isValid())
        throw std::runtime_error("no screen saver service");
    if (enable && cookie == 0) {
        QDBusReply<quint32> reply = saver.call(QStringLiteral("Inhibit"), QStringLiteral("quendrel"), QStringLiteral("screen shown"));
        if (!reply.isValid())
            throw std::runtime_error(reply.error().message().toStdString());
        cookie = reply.value();
    } else if (!enable && cookie != 0) {
        saver.call(QStringLiteral("UnInhibit"), std::exchange(cookie, 0u));
    }
}

} // namespace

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
    try {
        if (toggle)
            toggle(on);
    } catch (...) {
        logInfo(QStringLiteral("wakelock"), QStringLiteral("Verrou écran (enable=") + (on ? QStringLiteral("true") : QStringLiteral("false"))
                                                + QStringLiteral(") : ") + describeError(std::current_exception()).text);
    }
}

} // namespace tolva
