// The platform recorder: QMediaRecorder on the default audio input (GStreamer backend).

#include "core/errors.h"
#include "core/next_signal.h"
#include "features/audio/voice_recorder.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>

namespace tolva {

namespace {

class QtAudioRecorder final : public AudioRecorder {
public:
    QtAudioRecorder()
        : _recorder(new QMediaRecorder)
    {
        _session.setRecorder(_recorder.data());
    }
    ~QtAudioRecorder() override { dispose(); }

    QCoro::Task<bool> hasPermission() override
    {
        // Qt 6.4 has no permission request; a machine without an input cannot record.
        co_return !QMediaDevices::audioInputs().isEmpty();
    }

    QCoro::Task<void> start(RecordingFormat format, QString path) override
    {
        if (!_recorder)
            throw PlatformError(QStringLiteral("disposed"), QStringLiteral("Recorder released"));
        if (!_input) {
            _input = new QAudioInput(QMediaDevices::defaultAudioInput());
            _session.setAudioInput(_input);
        }
        QMediaFormat container(QMediaFormat::Mpeg4Audio);
        container.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        _recorder->setMediaFormat(container);
        _recorder->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
        _recorder->setAudioBitRate(format.bitRate);
        _recorder->setAudioSampleRate(format.sampleRate);
        _recorder->setAudioChannelCount(format.channels);
        _recorder->setOutputLocation(QUrl::fromLocalFile(path));
        QPointer<QMediaRecorder> recorder = _recorder.data();
        recorder->record();
        while (recorder && recorder->recorderState() != QMediaRecorder::RecordingState) {
            if (recorder->error() != QMediaRecorder::NoError)
                throw PlatformError(QString::number(int(recorder->error())), recorder->errorString());
            NextSignal changed{recorder.data(), &QMediaRecorder::recorderStateChanged};
            co_await changed;
            if (recorder && recorder->recorderState() == QMediaRecorder::StoppedState)
                throw PlatformError(QStringLiteral("record"), recorder->errorString());
        }
        if (!recorder)
            throw PlatformError(QStringLiteral("disposed"), QStringLiteral("Recorder released"));
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        QPointer<QMediaRecorder> recorder = _recorder.data();
        if (!recorder || recorder->recorderState() == QMediaRecorder::StoppedState)
            co_return std::nullopt;
        recorder->stop();
        while (recorder && recorder->recorderState() != QMediaRecorder::StoppedState) {
            NextSignal changed{recorder.data(), &QMediaRecorder::recorderStateChanged};
            co_await changed;
        }
        if (!recorder)
            co_return std::nullopt;
        const QUrl written = recorder->actualLocation();
        if (written.isEmpty())
            co_return std::nullopt;
        co_return written.isLocalFile() ? written.toLocalFile() : written.toString();
    }

    void dispose() override
    {
        if (_recorder) {
            _recorder->stop();
            _session.setRecorder(nullptr);
            delete _recorder.data();
        }
        if (_input) {
            _session.setAudioInput(nullptr);
            delete _input.data();
        }
    }

private:
    QMediaCaptureSession _session;
    QPointer<QMediaRecorder> _recorder;
    QPointer<QAudioInput> _input;
};

} // namespace

std::unique_ptr<AudioRecorder> makePlatformAudioRecorder()
{
    return std::make_unique<QtAudioRecorder>();
}

} // namespace tolva
