#include "shell/single_instance.h"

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
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
                buffer->append(socket->readAll());
                if (buffer->size() > kInstanceMessageLimit)
                    socket->abort();
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                socket->deleteLater();
                if (buffer->size() > kInstanceMessageLimit)
                    return;
                if (const auto arguments = handoff::decodeInstanceMessage(*buffer))
                    emit argumentsReceived(*arguments);
            });
        }
    });
}

bool SingleInstance::listen(const QString &socketPath)
{
    if (_server.listen(socketPath))
        return true;
    if (_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(500))
        return false;
    // Nobody answers: the socket file is a dead instance's.
    QLocalServer::removeServer(socketPath);
    return _server.listen(socketPath);
}

} // namespace tolva
