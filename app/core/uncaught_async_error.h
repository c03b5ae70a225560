#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace tolva {

// The operating system's audio-session refusals (cannot start playing, cannot interrupt others).
bool isRefusedAudioSessionError(std::exception_ptr error);

// Handles an error that escaped unawaited work; always answers true (handled).
bool reportUncaughtAsyncError(std::exception_ptr error, const QString &stackTrace, const std::function<void()> &onFatal);

} // namespace tolva
