#include "features/audio/qt_audio_recorder.h"

#include "core/errors.h"
#include "core/next_signal.h"
#include "features/audio/qt_audio_player.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>

namespace tolva {

QtAudioRecorder::QtAudioRecorder() = default;

QtAudioRecorder::~QtAudioRecorder()
{
    dispose();
}

QCoro::Task<bool> QtAudioRecorder::hasPermission()
{
    // Qt 6.4 has no permission request; a machine without an input cannot record.
    prepareMediaBackend();
    co_return !QMediaDevices::audioInputs().isEmpty();
}

QCoro::Task<void> QtAudioRecorder::start(RecordingFormat format, QString path)
{
    if (_disposed)
        throw PlatformError(QStringLiteral("disposed"), QStringLiteral("Recorder released"));
    if (!_session) {
        prepareMediaBackend();
        _session = std::make_unique<QMediaCaptureSession>();
        _recorder = new QMediaRecorder;
        _session->setRecorder(_recorder.data());
        _input = new QAudioInput(QMediaDevices::defaultAudioInput());
        _session->setAudioInput(_input);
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

QCoro::Task<std::optional<QString>> QtAudioRecorder::stop()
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

void QtAudioRecorder::dispose()
{
    _disposed = true;
    if (!_session)
        return;
    if (_recorder) {
        _recorder->stop();
        _session->setRecorder(nullptr);
        delete _recorder.data();
    }
    if (_input) {
        _session->setAudioInput(nullptr);
        delete _input.data();
    }
    _session.reset();
}

std::unique_ptr<AudioRecorder> makePlatformAudioRecorder()
{
    return std::make_unique<QtAudioRecorder>();
}

} // namespace tolva
