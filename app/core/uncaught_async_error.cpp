/*
 * Sorts an error that escaped asynchronous work into three cases and logs each one. A playback
 * interruption is logged as information and an audio-session refusal as an audio error. Any other
 * error is logged as a global error, recorded with the crash reporter when it is collecting, and
 * then passed to onFatal.
 */
#include "core/uncaught_async_error.h"

#include "core/crash_reporter.h"
#include "core/errors.h"
#include "core/log.h"

namespace tolva {

namespace {
bool isPlaybackInterrupted(std::exception_ptr error)
{
    // Rethrowing is how the stored exception's type is tested; any other type answers false.
    try {
        std::rethrow_exception(error);
    } catch (const PlaybackInterruptedError &) {
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

bool isRefusedAudioSessionError(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PlatformError &e) {
        // Only a PlatformError carrying one of these two codes counts.
        return e.code() == QLatin1String("561015905") || e.code() == QLatin1String("560557684");
    } catch (...) {
        return false;
    }
}

bool reportUncaughtAsyncError(std::exception_ptr error, const QString &stackTrace, const std::function<void()> &onFatal)
{
    if (isPlaybackInterrupted(error)) {
        logInfo(QStringLiteral("global"), QStringLiteral("Erreur asynchrone bénigne ignorée : ") + describeError(error).text);
        return true;
    }
    if (isRefusedAudioSessionError(error)) {
        logError(QStringLiteral("audio"), QStringLiteral("Session audio refusée par le système"), error, stackTrace);
        return true;
    }
    logError(QStringLiteral("global"), QStringLiteral("Erreur asynchrone non rattrapée"), error, stackTrace);
    auto &reporter = CrashReporter::instance();
    // The error is recorded only while the reporter collects; onFatal runs either way when it is
    // given.
    if (reporter.isCollecting())
        reporter.recordFatal(describeError(error), stackTrace);
    if (onFatal)
        onFatal();
    return true;
}

} // namespace tolva
