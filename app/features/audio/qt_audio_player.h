#pragma once

// The platform audio player: QMediaPlayer with its own QAudioOutput (GStreamer backend), made
// at the first sound and deleted by release().
// Shipped files are played from the resources ("qrc:/assets/..."), which QMediaPlayer streams.

#include "features/audio/audio_player.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace tolva {

// Sets up GStreamer, before the multimedia backend starts it, as the application needs it: MP3
// decoded by mpg123 rather than libav, no camera provider. Once per run; call it before the
// first QMediaPlayer or QMediaCaptureSession. Without GStreamer it does nothing.
void prepareMediaBackend();

class QtAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject *parent = nullptr);
    ~QtAudioPlayer() override;

    PlayerState state() const override;
    std::optional<std::chrono::microseconds> duration() const override;
    QCoro::Task<void> load(QUrl source) override;
    QCoro::Task<void> play() override;
    void pause() override;
    void stop() override;
    void setSpeed(double rate) override;
    void setVolume(double volume) override;
    void release() override;
    // True once a sound made the media player (and until release).
    bool hasMediaPlayer() const { return _player != nullptr; }

    struct Shared;

private:
    QMediaPlayer &player();
    void update();
    void fail(const QString &code, const QString &message);

    // Made by the first load, deleted by release.
    QMediaPlayer *_player = nullptr;
    QAudioOutput *_output = nullptr;
    double _rate = 1.0;
    float _volume = 1.0f;
    // What waiting coroutines look at; it outlives this player while one waits.
    std::shared_ptr<Shared> _shared;
};

} // namespace tolva
