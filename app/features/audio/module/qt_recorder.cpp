/*
 * Records from the default audio input into an MPEG-4 file with AAC at a constant bit rate,
 * through a QMediaCaptureSession that joins a QMediaRecorder and a QAudioInput. The constructor
 * wires the three together. The destructor unwinds them in order: disconnect, stop, then detach
 * each object from the session before deleting it. The recorder's state changes reach a callback
 * with no argument, which reads state() for the new value.
 */
#include "features/audio/module/qt_media.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>

#include <utility>

namespace tolva::media {

namespace {

Recorder::State recorderStateOf(QMediaRecorder::RecorderState state)
{
    switch (state) {
    case QMediaRecorder::RecordingState:
        return Recorder::State::recording;
    case QMediaRecorder::PausedState:
        return Recorder::State::paused;
    case QMediaRecorder::StoppedState:
        break;
    }
    return Recorder::State::stopped;
}

class QtRecorder final : public Recorder {
public:
    explicit QtRecorder(std::function<void()> stateChanged)
        : _recorder(new QMediaRecorder)
        , _input(new QAudioInput(QMediaDevices::defaultAudioInput()))
        , _stateChanged(std::move(stateChanged))
    {
        _session.setRecorder(_recorder);
        _session.setAudioInput(_input);
        _connection = QObject::connect(_recorder, &QMediaRecorder::recorderStateChanged, _recorder, [this] {
            if (_stateChanged)
                _stateChanged();
        });
    }

    ~QtRecorder() override
    {
        QObject::disconnect(_connection);
        _recorder->stop();
        // Detached before each delete so the session, a member destroyed only after this body,
        // never points at a freed object.
        _session.setRecorder(nullptr);
        delete _recorder;
        _session.setAudioInput(nullptr);
        delete _input;
    }

    void record(const Format &format, const QUrl &output) override
    {
        // Container, codec and encoding mode are fixed; only bit rate, sample rate and channel
        // count come from the format, all applied again before each record.
        QMediaFormat container(QMediaFormat::Mpeg4Audio);
        container.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        _recorder->setMediaFormat(container);
        _recorder->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
        _recorder->setAudioBitRate(format.bitRate);
        _recorder->setAudioSampleRate(format.sampleRate);
        _recorder->setAudioChannelCount(format.channels);
        _recorder->setOutputLocation(output);
        _recorder->record();
    }
    void stop() override { _recorder->stop(); }
    State state() const override { return recorderStateOf(_recorder->recorderState()); }
    // QMediaRecorder's error enum as its int value.
    int error() const override { return int(_recorder->error()); }
    QString errorString() const override { return _recorder->errorString(); }
    // What the recorder reports, which may differ from the output location passed to record.
    QUrl actualLocation() const override { return _recorder->actualLocation(); }

private:
    QMediaCaptureSession _session;
    QMediaRecorder *_recorder;
    QAudioInput *_input;
    std::function<void()> _stateChanged;
    QMetaObject::Connection _connection;
};

} // namespace

std::unique_ptr<Recorder> makeQtRecorder(std::function<void()> stateChanged)
{
    return std::make_unique<QtRecorder>(std::move(stateChanged));
}

} // namespace tolva::media
