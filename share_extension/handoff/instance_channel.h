#pragma once

// The local socket of the running application: a second start of the application, and the
// share program, hand their arguments (a hand-off URL) to the instance that already runs.
// One socket per user and data folder, in the user's runtime folder; the message is a JSON
// array of texts.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolva::handoff {

// Absolute path of the socket for the current XDG folders.
QString instanceSocketPath();

QByteArray encodeInstanceMessage(const QStringList &arguments);
std::optional<QStringList> decodeInstanceMessage(const QByteArray &bytes);

// Sends `arguments` to a running instance; false when none answers within `timeoutMs`.
bool sendToRunningInstance(const QStringList &arguments, const QString &socketPath = instanceSocketPath(), int timeoutMs = 2000);

} // namespace tolva::handoff
