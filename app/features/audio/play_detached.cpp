/*
 * Starts a player's play task without awaiting it. PlaybackInterrupted is dropped silently, and
 * any other exception is captured and logged under the audio tag, so nothing propagates.
 */
#include "features/audio/play_detached.h"

#include "core/async.h"
#include "core/log.h"

namespace tolva {

namespace {
QCoro::Task<void> watchPlay(QCoro::Task<void> playing)
{
    std::exception_ptr failure;
    try {
        co_await std::move(playing);
    } catch (const PlaybackInterrupted &) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(QStringLiteral("audio"), QStringLiteral("Lecture refusée par le système"), failure);
}
} // namespace

void playDetached(AudioPlayer &player)
{
    startDetached(watchPlay(player.play()));
}

} // namespace tolva
