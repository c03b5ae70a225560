#include "error_alert.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace tolva::share {

bool showErrorAlert(const QString &title, const QString &message, int timeoutMs)
{
    // Without an address the bus library may start a session bus of its own: never from here.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Critical urgency: it stays until the learner closes it, as an alert does.
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}};
    notify << QStringLiteral("Quendrel") << uint(0) << QStringLiteral("quendrel") << title << message << QStringList() << hints
           << int(-1);
    const QDBusMessage answer = bus.call(notify, QDBus::Block, timeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

} // namespace tolva::share
