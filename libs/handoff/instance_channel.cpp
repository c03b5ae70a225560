/*
 * Finds the per-user local socket through which later starts hand their arguments to a running
 * instance, and carries those arguments as a JSON array of strings. instanceSocketPath derives the
 * name from a hash of the data folder and places it in the runtime folder, or else in an
 * owner-only folder under the cache made by privateFolder. sendToRunningInstance connects there,
 * refuses a peer of another user through peerIsThisUser, then writes the bytes from
 * encodeInstanceMessage. decodeInstanceMessage is the receiving side's inverse and rejects
 * anything but an array of strings.
 */
#include "handoff/instance_channel.h"

#include "handoff/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <unistd.h>

namespace tolva::handoff {

namespace {

// `path` as a folder that only this user may enter, or empty.
QString privateFolder(const QString &path)
{
    if (path.isEmpty() || !private_files::makeFolders(path))
        return {};
    const QFileInfo info(path);
    // Checked after makeFolders because the folder may already have existed: a link or a folder of
    // another user there is refused rather than narrowed.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::geteuid())
        return {};
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return path;
}

} // namespace

QString instanceSocketPath()
{
    // Instances over different data folders are different applications' states.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The first 16 hex digits of the SHA-256 (64 bits) keep the name short, and the same data
    // folder always gives the same name.
    const QByteArray key = QCryptographicHash::hash(data.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        runtime = privateFolder(cache.isEmpty() ? QString() : cache + QStringLiteral("/quendrel-runtime"));
    }
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/quendrel-") + QString::fromLatin1(key) + QStringLiteral(".sock");
}

bool peerIsThisUser(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the credentials of the connected peer; a negative descriptor or a failed
    // call counts as another user.
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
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
    // Parses without exceptions, so malformed bytes give a discarded value instead of a throw.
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
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Arguments (hand-off addresses) go to no other user's process.
    if (!peerIsThisUser(socket.socketDescriptor())) {
        // abort drops the connection without flushing, so nothing queued reaches that peer.
        socket.abort();
        return false;
    }
    socket.write(encodeInstanceMessage(arguments));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

} // namespace tolva::handoff
