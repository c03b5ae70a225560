#pragma once

// The platform recorder: QMediaRecorder on the default audio input (GStreamer backend). The
// capture session and its recorder are made by the first recording, not with the recorder: each
// card body has one, and most cards are never recorded.

#include "features/audio/voice_recorder.h"

#include <QPointer>

#include <memory>

class QAudioInput;
class QMediaCaptureSession;
class QMediaRecorder;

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
    bool hasCaptureSession() const { return _session != nullptr; }

private:
    bool _disposed = false;
    std::unique_ptr<QMediaCaptureSession> _session;
    QPointer<QMediaRecorder> _recorder;
    QPointer<QAudioInput> _input;
};

} // namespace tolva
