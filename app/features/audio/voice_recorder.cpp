/*
 * Records the learner into a file in a private folder and plays the file back. start checks
 * permission, stops playback, starts recording and arms a timer that later calls stop and then
 * onAutoStop; stop cancels that timer and keeps the path the recorder names; play loads that path
 * into the player. Each coroutine checks _disposed again after its awaits because dispose may run
 * while it is suspended, and holds a strong reference from weak_from_this when the object is owned
 * by a shared_ptr.
 */
#include "features/audio/voice_recorder.h"

#include "core/async.h"
#include "core/storage/app_directories.h"
#include "features/audio/play_detached.h"
#include "features/audio/qt_audio_player.h"

#include <QUrl>

namespace tolva {

VoiceRecorder::VoiceRecorder(std::unique_ptr<AudioRecorder> recorder, std::unique_ptr<AudioPlayer> player,
                             std::optional<QString> folder)
    : _recorder(recorder ? std::move(recorder) : makePlatformAudioRecorder())
    , _player(player ? std::move(player) : std::make_unique<QtAudioPlayer>())
    , _folder(folder ? *folder : dirs::privateCache(QStringLiteral("recording")))
{
    connect(_player.get(), &AudioPlayer::stateChanged, this, [this](const PlayerState &state) {
        // Playing stays true until the player reports completed.
        emit playingChanged(state.playing && state.processing != ProcessingState::completed);
    });
}

VoiceRecorder::~VoiceRecorder()
{
    dispose();
}

std::chrono::microseconds VoiceRecorder::recordTimeFor(std::optional<std::chrono::microseconds> cardAudio)
{
    if (!cardAudio)
        return kMinRecordTime;
    // A 3 s card sound gives 3 s + 3.33 s = 6.33 s, below the 10 s minimum, so 10 s; a 12 s sound
    // gives 15.33 s.
    const auto time = *cardAudio + kMinRecordTime / 3;
    return time > kMinRecordTime ? time : kMinRecordTime;
}

QCoro::Task<bool> VoiceRecorder::start(std::function<void()> onAutoStop, std::optional<std::chrono::microseconds> cardAudio)
{
    // Empty when no shared_ptr owns the object; otherwise it keeps the object alive until the
    // coroutine ends.
    const auto self = weak_from_this().lock();
    // With an empty folder the path would be "/myrecording.m4a", so recording is refused.
    if (_disposed || _folder.isEmpty())
        co_return false;
    try {
        if (!co_await _recorder->hasPermission())
            co_return false;
        if (_disposed)
            co_return false;
        _player->stop();
        co_await _recorder->start(RecordingFormat{}, _folder + QLatin1Char('/') + kFileName);
        if (_disposed)
            co_return false;
        // Microseconds are rounded up to whole milliseconds: 10 000 001 µs gives 10 001 ms.
        const qint64 ms = (recordTimeFor(cardAudio).count() + 999) / 1000;
        // The timer may fire after this object is destroyed; the QPointer turns that case into a
        // no-op.
        QPointer<VoiceRecorder> guard(this);
        _timer = Timers::instance().start(ms, [guard, onAutoStop = std::move(onAutoStop)] {
            if (!guard)
                return;
            // The timer callback cannot await, so the stop runs as a detached coroutine that
            // checks the guard again when it starts.
            startDetached([](QPointer<VoiceRecorder> recorder, std::function<void()> then) -> QCoro::Task<void> {
                if (!recorder)
                    co_return;
                co_await recorder->stop();
                if (then)
                    then();
            }(guard, onAutoStop));
        });
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> VoiceRecorder::stop()
{
    const auto self = weak_from_this().lock();
    // Cleared before the disposed check, so recording() reads false after any stop, even one made
    // after dispose.
    if (auto timer = std::exchange(_timer, nullptr))
        timer->cancel();
    if (_disposed)
        co_return;
    try {
        // A failed stop, or one that names no file, keeps the previous recording's path.
        if (auto path = co_await _recorder->stop())
            _lastRecording = *path;
    } catch (...) {
    }
}

QCoro::Task<void> VoiceRecorder::play()
{
    const auto self = weak_from_this().lock();
    if (!_lastRecording || _disposed)
        co_return;
    // Watches the player across the load; when it is gone afterwards, nothing is played.
    QPointer<AudioPlayer> player = _player.get();
    try {
        player->stop();
        co_await player->load(QUrl::fromLocalFile(*_lastRecording));
        if (player)
            playDetached(*player);
    } catch (...) {
    }
}

void VoiceRecorder::stopPlayback()
{
    try {
        _player->stop();
    } catch (...) {
    }
}

void VoiceRecorder::dispose()
{
    // Runs only once, since the destructor calls it again after an explicit dispose.
    if (std::exchange(_disposed, true))
        return;
    if (auto timer = std::exchange(_timer, nullptr))
        timer->cancel();
    _recorder->dispose();
    _player->stop();
}

} // namespace tolva
