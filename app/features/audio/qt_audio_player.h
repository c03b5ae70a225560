#pragma once

// The platform audio player: QMediaPlayer with its own QAudioOutput (GStreamer backend) in the
// audio backend module, made at the first sound (which opens the module) and deleted by release().
// Shipped files are played from the resources ("qrc:/assets/..."), which QMediaPlayer streams.

#include "features/audio/audio_player.h"
#include "features/audio/media_backend.h"

#include <memory>

namespace tolva {

// Opens the audio backend module and sets up GStreamer, before the multimedia backend starts
// it, as the application needs it: MP3 decoded by mpg123 rather than libav, no camera provider.
// Once per run; call it before the first player or capture session. Without GStreamer it does
// nothing; false when the module cannot be opened.
bool prepareMediaBackend();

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
    // Throws PlatformError when the module cannot be opened.
    media::Player &player();
    void update();
    void fail(const QString &code, const QString &message);

    // Made by the first load, deleted by release.
    std::unique_ptr<media::Player> _player;
    double _rate = 1.0;
    float _volume = 1.0f;
    // What waiting coroutines look at; it outlives this player while one waits.
    std::shared_ptr<Shared> _shared;
};

} // namespace tolva
