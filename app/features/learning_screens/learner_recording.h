#pragma once

// The learner's own recording as the learning bodies use it: one control starts and stops it, a
// stop (by the control, or by itself after its time) plays it back at once, and leaving the card
// ends a running recording without playing it. The bodies own one each and give it a new
// recorder per card.

#include "features/audio/voice_recorder.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tolva {

class LearnerRecording : public QObject {
    Q_OBJECT
public:
    using RecorderFactory = std::function<std::shared_ptr<VoiceRecorder>()>;

    explicit LearnerRecording(RecorderFactory makeRecorder, QObject *parent = nullptr);
    // The recorder and its player are released with it (the auto-stop timer is cancelled).
    ~LearnerRecording() override;

    // A new recorder: nothing recorded, not recording, not playing. The previous one is released,
    // and what it still finishes changes nothing here.
    void renew();
    bool hasRecorder() const { return _recorder != nullptr; }
    bool recording() const { return _recording; }
    bool hasRecording() const { return _recorder && _recorder->lastRecording().has_value(); }
    // The recording plays back.
    bool playing() const { return _playing; }

    // Stops a running recording and plays it back; otherwise starts one that stops by itself
    // after the time fitted to `cardAudio` (the minimum without it). Nothing without a recorder.
    QCoro::Task<void> toggle(std::optional<std::chrono::microseconds> cardAudio);
    // Ends a running recording without playing it.
    QCoro::Task<void> finishIfActive();
    void play();
    void stopPlayback();

signals:
    void recordingChanged();
    void playingChanged();
    // Recording could not start (no microphone, or refused).
    void unavailable();

private:
    void setRecording(bool recording);

    RecorderFactory _makeRecorder;
    std::shared_ptr<VoiceRecorder> _recorder;
    bool _recording = false;
    bool _playing = false;
};

} // namespace tolva
