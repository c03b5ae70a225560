#pragma once

// The platform audio player: QMediaPlayer with its own QAudioOutput (GStreamer backend).
// Shipped files are played from the resources ("qrc:/assets/..."), which QMediaPlayer streams.

#include "features/audio/audio_player.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace tolva {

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

    struct Shared;

private:
    void update();
    void fail(const QString &code, const QString &message);

    QMediaPlayer *_player;
    QAudioOutput *_output;
    // What waiting coroutines look at; it outlives this player while one waits.
    std::shared_ptr<Shared> _shared;
};

} // namespace tolva
