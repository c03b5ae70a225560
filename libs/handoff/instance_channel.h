#pragma once

// The local socket of the running application: a second start of the application, and the
// share program, hand their arguments (a hand-off URL) to the instance that already runs.
// One socket per user and data folder, in the user's runtime folder (or, when that is refused,
// a folder of the user's cache that only the user may enter; never the shared temporary
// folder, where another user could take the name first). Both ends check that the other runs
// as the same user. The message is a JSON array of texts.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolva::handoff {

// Absolute path of the socket for the current XDG folders; empty when no private folder can
// hold it (each start then runs on its own).
QString instanceSocketPath();

// True when the process at the other end of the connected local socket `descriptor` runs as
// this process's user.
bool peerIsThisUser(qintptr descriptor);

QByteArray encodeInstanceMessage(const QStringList &arguments);
std::optional<QStringList> decodeInstanceMessage(const QByteArray &bytes);

// Sends `arguments` to a running instance; false when none answers within `timeoutMs`.
bool sendToRunningInstance(const QStringList &arguments, const QString &socketPath = instanceSocketPath(), int timeoutMs = 2000);

} // namespace tolva::handoff
