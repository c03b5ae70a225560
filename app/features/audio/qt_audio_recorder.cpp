#include "features/audio/qt_audio_recorder.h"

#include "core/errors.h"
#include "features/audio/change_waiters.h"
#include "features/audio/media_module.h"
#include "features/audio/qt_audio_player.h"

#include <QUrl>

namespace tolva {

struct QtAudioRecorder::Shared {
    // The capture session with its recorder: made by the first recording, freed by dispose.
    std::unique_ptr<media::Recorder> recorder;
    // State changes told so far: a wake-up posted before a wait began is not a change.
    quint64 told = 0;
    ChangeWaiters waiters;

    // Until the recorder's next state change, or until it is freed.
    static QCoro::Task<void> nextChange(std::shared_ptr<Shared> shared)
    {
        const quint64 before = shared->told;
        while (shared->recorder && shared->told == before)
            co_await shared->waiters.next();
    }

    static void wakeLater(const std::shared_ptr<Shared> &shared) { ChangeWaiters::wakeLater({shared, &shared->waiters}); }
};

QtAudioRecorder::QtAudioRecorder()
    : _shared(std::make_shared<Shared>())
{
}

QtAudioRecorder::~QtAudioRecorder()
{
    dispose();
}

bool QtAudioRecorder::hasCaptureSession() const
{
    return _shared->recorder != nullptr;
}

QCoro::Task<bool> QtAudioRecorder::hasPermission()
{
    // Qt 6.4 has no permission request; a machine without an input (or without the audio
    // backend) cannot record.
    if (!prepareMediaBackend())
        co_return false;
    co_return mediaBackend()->hasAudioInput();
}

QCoro::Task<void> QtAudioRecorder::start(RecordingFormat format, QString path)
{
    if (_disposed)
        throw PlatformError(QStringLiteral("disposed"), QStringLiteral("Recorder released"));
    auto shared = _shared;
    if (!shared->recorder) {
        if (!prepareMediaBackend())
            throw PlatformError(QStringLiteral("unavailable"), QStringLiteral("No audio backend"));
        std::weak_ptr<Shared> weak = shared;
        shared->recorder = mediaBackend()->makeRecorder([weak] {
            if (auto shared = weak.lock()) {
                ++shared->told;
                Shared::wakeLater(shared);
            }
        });
    }
    using State = media::Recorder::State;
    shared->recorder->record(media::Recorder::Format{format.bitRate, format.sampleRate, format.channels},
                             QUrl::fromLocalFile(path));
    while (shared->recorder && shared->recorder->state() != State::recording) {
        if (shared->recorder->error() != 0)
            throw PlatformError(QString::number(shared->recorder->error()), shared->recorder->errorString());
        co_await Shared::nextChange(shared);
        if (shared->recorder && shared->recorder->state() == State::stopped)
            throw PlatformError(QStringLiteral("record"), shared->recorder->errorString());
    }
    if (!shared->recorder)
        throw PlatformError(QStringLiteral("disposed"), QStringLiteral("Recorder released"));
}

QCoro::Task<std::optional<QString>> QtAudioRecorder::stop()
{
    auto shared = _shared;
    using State = media::Recorder::State;
    if (!shared->recorder || shared->recorder->state() == State::stopped)
        co_return std::nullopt;
    shared->recorder->stop();
    while (shared->recorder && shared->recorder->state() != State::stopped) {
        co_await Shared::nextChange(shared);
    }
    if (!shared->recorder)
        co_return std::nullopt;
    const QUrl written = shared->recorder->actualLocation();
    // The capture session keeps the microphone open (a record stream of the sound server, and
    // its threads) for as long as it lives: it goes with the recording, and the next one makes
    // its own.
    shared->recorder.reset();
    if (written.isEmpty())
        co_return std::nullopt;
    co_return written.isLocalFile() ? written.toLocalFile() : written.toString();
}

void QtAudioRecorder::dispose()
{
    _disposed = true;
    if (!_shared->recorder)
        return;
    // Stops the recorder and frees the capture session; a waiter wakes and sees it gone.
    _shared->recorder.reset();
    Shared::wakeLater(_shared);
}

std::unique_ptr<AudioRecorder> makePlatformAudioRecorder()
{
    return std::make_unique<QtAudioRecorder>();
}

} // namespace tolva
