/*
 * Provides the sending side of the instance hand-off: the socket name, the JSON message and the
 * send itself. instanceSocketPath hashes the data folder into a fixed name in the runtime folder,
 * falling back to the temporary folder when no runtime folder is set. sendToRunningInstance
 * connects, writes the array of strings from encodeInstanceMessage, then disconnects.
 * decodeInstanceMessage accepts only an array in which every item is a string.
 */
#include "handoff/instance_channel.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

namespace tolva::handoff {

QString instanceSocketPath()
{
    // Instances over different data folders are different applications' states.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The first 16 hex digits of the SHA-256 of the data folder, so installs with different data
    // folders get different sockets.
    const QByteArray key = QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return runtime + QStringLiteral("/quendrel-") + QString::fromLatin1(key) + QStringLiteral(".sock");
}

QByteArray encodeInstanceMessage(const QStringList &arguments)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto &argument : arguments)
        array.push_back(argument.toStdString());
    return QByteArray::fromStdString(array.dump());
}

std::optional<QStringList> decodeInstanceMessage(const QByteArray &bytes)
{
    const auto array = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (array.is_discarded() || !array.is_array())
        return std::nullopt;
    QStringList arguments;
    for (const auto &item : array) {
        if (!item.is_string())
            return std::nullopt;
        arguments << QString::fromStdString(item.get<std::string>());
    }
    return arguments;
}

bool sendToRunningInstance(const QStringList &arguments, const QString &socketPath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encodeInstanceMessage(arguments));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Disconnecting flushes and closes. The wait runs only when the close did not finish at once,
    // and its result does not change the returned true.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

} // namespace tolva::handoff
