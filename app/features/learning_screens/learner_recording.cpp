/*
 * Wraps one VoiceRecorder at a time for the learning bodies. renew() swaps in a fresh recorder
 * from the factory, toggle() starts or stops it, and the recording and playing flags follow it
 * through signals. The coroutines copy the shared recorder and check again after each await that
 * this object still exists and still holds that recorder.
 */
#include "features/learning_screens/learner_recording.h"

#include "core/async.h"

#include <QPointer>

namespace tolva {

LearnerRecording::LearnerRecording(RecorderFactory makeRecorder, QObject *parent)
    : QObject(parent)
    , _makeRecorder(std::move(makeRecorder))
{
}

LearnerRecording::~LearnerRecording()
{
    if (_recorder) {
        // Disconnected before dispose so nothing the old recorder still emits reaches this object.
        _recorder->disconnect(this);
        _recorder->dispose();
    }
}

void LearnerRecording::renew()
{
    if (_recorder) {
        _recorder->disconnect(this);
        _recorder->dispose();
    }
    _recorder = _makeRecorder();
    connect(_recorder.get(), &VoiceRecorder::playingChanged, this, [this](bool playing) {
        if (std::exchange(_playing, playing) != playing)
            emit playingChanged();
    });
    _recording = false;
    _playing = false;
    emit recordingChanged();
    emit playingChanged();
}

void LearnerRecording::setRecording(bool recording)
{
    _recording = recording;
    emit recordingChanged();
}

QCoro::Task<void> LearnerRecording::toggle(std::optional<std::chrono::microseconds> cardAudio)
{
    if (!_recorder)
        co_return;
    QPointer<LearnerRecording> self(this);
    // The copy keeps the recorder alive across awaits even if renew() replaces it.
    const auto recorder = _recorder;
    // Still there, and still on the same recorder (the card did not change meanwhile).
    const auto current = [self, recorder] { return self && self->_recorder == recorder; };
    if (_recording) {
        co_await recorder->stop();
        if (!current())
            co_return;
        setRecording(false);
        co_await recorder->play();
        co_return;
    }
    // Runs when the recording stops by itself and plays it back, unless the card moved on.
    const bool started = co_await recorder->start(
        [current, self, recorder] {
            if (!current())
                return;
            self->setRecording(false);
            startDetached(recorder->play());
        },
        cardAudio);
    if (!current())
        co_return;
    setRecording(started);
    // A refused start leaves recording false and emits unavailable.
    if (!started)
        emit unavailable();
}

QCoro::Task<void> LearnerRecording::finishIfActive()
{
    if (!_recording)
        co_return;
    QPointer<LearnerRecording> self(this);
    const auto recorder = _recorder;
    co_await recorder->stop();
    if (self && self->_recorder == recorder)
        self->setRecording(false);
}

void LearnerRecording::play()
{
    if (hasRecording())
        startDetached(_recorder->play());
}

void LearnerRecording::stopPlayback()
{
    if (_recorder)
        _recorder->stopPlayback();
}

} // namespace tolva
