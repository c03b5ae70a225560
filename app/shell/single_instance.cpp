#include "shell/single_instance.h"

#include "core/clock.h"
#include "handoff/instance_channel.h"

#include <QLocalSocket>
#include <QPointer>

namespace tolva {

namespace {
// A message is small: a few URLs.
constexpr qint64 kInstanceMessageLimit = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server.nextPendingConnection()) {
            // Only this user's processes hand over arguments.
            if (!handoff::peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto buffer = std::make_shared<QByteArray>();
            auto idle = std::make_shared<bool>(false);
            // A connection that does not finish its message in time is closed.
            QPointer<QLocalSocket> guard(socket);
            auto timer = Timers::instance().start(kIdleLimitMs, [guard, idle] {
                if (!guard)
                    return;
                *idle = true;
                guard->abort();
            });
            connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
                buffer->append(socket->readAll());
                if (buffer->size() > kInstanceMessageLimit)
                    socket->abort();
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer, idle, timer] {
                timer->cancel();
                buffer->append(socket->readAll());
                socket->deleteLater();
                if (*idle || buffer->size() > kInstanceMessageLimit)
                    return;
                if (const auto arguments = handoff::decodeInstanceMessage(*buffer))
                    emit argumentsReceived(*arguments);
            });
        }
    });
}

bool SingleInstance::listen(const QString &socketPath)
{
    if (socketPath.isEmpty())
        return false;
    if (_server.listen(socketPath))
        return true;
    if (_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(500) && handoff::peerIsThisUser(probe.socketDescriptor()))
        return false;
    probe.abort();
    // Nobody answers, or a process of another user: the socket file is not a running instance
    // of ours, and the folder is this user's.
    QLocalServer::removeServer(socketPath);
    return _server.listen(socketPath);
}

} // namespace tolva
