#pragma once

// The share program's error alert: on this desktop, a notification of the session's
// notification service. Nothing waits for the learner; the call itself has a time limit.

#include <QString>

namespace tolva::share {

// False when no session bus is set or no notification service answers within `timeoutMs`.
bool showErrorAlert(const QString &title, const QString &message, int timeoutMs = 2000);

} // namespace tolva::share
