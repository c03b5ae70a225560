/*
 * Wraps a QMediaPlayer and its QAudioOutput behind the module's Player interface: calls pass
 * straight through, Qt's media status and playback state are translated into the module's own
 * enums, and four player signals are forwarded to the optional Events callbacks. The connections
 * are kept so the destructor can cut them before it stops the player and clears its source.
 * Neither Qt object has a parent; both are released through deleteLater.
 */
#include "features/audio/module/qt_media.h"

#include <QAudioOutput>
#include <QMediaPlayer>

#include <utility>

namespace tolva::media {

namespace {

// InvalidMedia, and any value outside the listed cases, maps to MediaStatus::invalid.
MediaStatus statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        return MediaStatus::noMedia;
    case QMediaPlayer::LoadingMedia:
        return MediaStatus::loading;
    case QMediaPlayer::LoadedMedia:
        return MediaStatus::loaded;
    case QMediaPlayer::StalledMedia:
        return MediaStatus::stalled;
    case QMediaPlayer::BufferingMedia:
        return MediaStatus::buffering;
    case QMediaPlayer::BufferedMedia:
        return MediaStatus::buffered;
    case QMediaPlayer::EndOfMedia:
        return MediaStatus::endOfMedia;
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return MediaStatus::invalid;
}

// StoppedState, like any unlisted value, maps to stopped.
PlaybackState stateOf(QMediaPlayer::PlaybackState state)
{
    switch (state) {
    case QMediaPlayer::PlayingState:
        return PlaybackState::playing;
    case QMediaPlayer::PausedState:
        return PlaybackState::paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return PlaybackState::stopped;
}

class QtPlayer final : public Player {
public:
    explicit QtPlayer(Events events)
        : _player(new QMediaPlayer)
        , _output(new QAudioOutput)
        , _events(std::move(events))
    {
        _player->setAudioOutput(_output);
        // Status and playback-state changes share this callback; the Events member is checked at
        // each signal, so an empty callback simply drops it.
        const auto changed = [this] {
            if (_events.changed)
                _events.changed();
        };
        // The player is the context object, so each connection also ends with the player.
        _connections[0] = QObject::connect(_player, &QMediaPlayer::mediaStatusChanged, _player, changed);
        _connections[1] = QObject::connect(_player, &QMediaPlayer::playbackStateChanged, _player, changed);
        _connections[2] = QObject::connect(_player, &QMediaPlayer::durationChanged, _player, [this](qint64 ms) {
            if (_events.durationChanged)
                _events.durationChanged(ms);
        });
        // Qt's error enum is handed on as its int value, with the player's text.
        _connections[3] = QObject::connect(_player, &QMediaPlayer::errorOccurred, _player,
                                           [this](QMediaPlayer::Error error, const QString &text) {
                                               if (_events.failed)
                                                   _events.failed(int(error), text);
                                           });
    }

    ~QtPlayer() override
    {
        // Cut first, so that the stop and the cleared source below call none of the Events of a
        // player being destroyed.
        for (const auto &connection : _connections)
            QObject::disconnect(connection);
        _player->stop();
        // The backend takes its decoder apart now, while the player is whole: freed with the
        // player, the decoder's last pad would call back into a half-destroyed player (a crash
        // when a session closed while its sound was still open).
        _player->setSource(QUrl());
        // Later: the backend may still be inside one of the player's calls.
        _player->deleteLater();
        _output->deleteLater();
    }

    void setSource(const QUrl &source) override { _player->setSource(source); }
    void play() override { _player->play(); }
    void pause() override { _player->pause(); }
    void stop() override { _player->stop(); }
    void setPlaybackRate(double rate) override { _player->setPlaybackRate(rate); }
    void setVolume(float volume) override { _output->setVolume(volume); }
    MediaStatus mediaStatus() const override { return statusOf(_player->mediaStatus()); }
    PlaybackState playbackState() const override { return stateOf(_player->playbackState()); }
    qint64 durationMs() const override { return _player->duration(); }
    QString errorString() const override { return _player->errorString(); }

private:
    QMediaPlayer *_player;
    QAudioOutput *_output;
    Events _events;
    // One entry for each of the four connections made in the constructor, in the same order.
    QMetaObject::Connection _connections[4];
};

} // namespace

std::unique_ptr<Player> makeQtPlayer(Player::Events events)
{
    return std::make_unique<QtPlayer>(std::move(events));
}

} // namespace tolva::media
