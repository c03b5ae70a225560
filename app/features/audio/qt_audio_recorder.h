#pragma once

// The platform recorder: QMediaRecorder on the default audio input (GStreamer backend), in the
// audio backend module. The capture session and its recorder are made by each recording and
// freed when it stops, not kept with the recorder: each card body has one, most cards are never
// recorded, and a live capture session keeps the microphone open.

#include "features/audio/voice_recorder.h"

#include <memory>

namespace tolva {

class QtAudioRecorder final : public AudioRecorder {
public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start(RecordingFormat format, QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    void dispose() override;
    // True from the first recording until dispose.
    bool hasCaptureSession() const;

    struct Shared;

private:
    bool _disposed = false;
    // What waiting coroutines look at; it outlives this recorder while one waits.
    std::shared_ptr<Shared> _shared;
};

} // namespace tolva
