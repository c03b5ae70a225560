#include "features/audio/qt_audio_player.h"

#include "features/audio/change_waiters.h"
#include "features/audio/media_module.h"

#include <QFile>

#include <utility>

namespace tolva {

struct QtAudioPlayer::Shared {
    PlayerState state;
    bool stopped = true;
    bool gone = false;
    // Raised by every load and stop: a wait that began before it is over.
    quint64 generation = 0;
    // The last length the backend gave for the current source (it may fall back to 0 later).
    qint64 durationMs = 0;
    std::optional<PlatformError> error;
    ChangeWaiters waiters;

    ChangeWaiters::Awaiter next() { return waiters.next(); }
    static void wakeLater(const std::shared_ptr<Shared> &shared) { ChangeWaiters::wakeLater({shared, &shared->waiters}); }
};

namespace {
ProcessingState processingOf(media::MediaStatus status)
{
    switch (status) {
    case media::MediaStatus::loading:
        return ProcessingState::loading;
    case media::MediaStatus::stalled:
    case media::MediaStatus::buffering:
        return ProcessingState::buffering;
    case media::MediaStatus::loaded:
    case media::MediaStatus::buffered:
        return ProcessingState::ready;
    case media::MediaStatus::endOfMedia:
        return ProcessingState::completed;
    case media::MediaStatus::noMedia:
    case media::MediaStatus::invalid:
        break;
    }
    return ProcessingState::idle;
}
} // namespace

bool prepareMediaBackend()
{
    media::Backend *backend = mediaBackend();
    if (backend)
        backend->prepare();
    return backend != nullptr;
}

namespace {
PlatformError replaced()
{
    return PlatformError(QStringLiteral("abort"), QStringLiteral("Loading interrupted"));
}
} // namespace

QtAudioPlayer::QtAudioPlayer(QObject *parent)
    : AudioPlayer(parent)
    , _shared(std::make_shared<Shared>())
{
}

media::Player &QtAudioPlayer::player()
{
    if (_player)
        return *_player;
    // Made at the first sound: a media player starts the multimedia backend (GStreamer and its
    // plugin scan), which has no business on the way to the first screen.
    if (!prepareMediaBackend())
        throw PlatformError(QStringLiteral("unavailable"), QStringLiteral("No audio backend"));
    // The events reach this player while it holds the media player: release() and the
    // destructor delete the media player, which disconnects them first.
    media::Player::Events events;
    events.changed = [this] { update(); };
    events.durationChanged = [this](qint64 ms) {
        if (ms > 0)
            _shared->durationMs = ms;
    };
    events.failed = [this](int error, const QString &text) {
        if (error != 0)
            fail(QString::number(error), text);
    };
    _player = mediaBackend()->makePlayer(std::move(events));
    _player->setVolume(_volume);
    _player->setPlaybackRate(_rate);
    return *_player;
}

void QtAudioPlayer::release()
{
    if (!_player)
        return;
    ++_shared->generation;
    _shared->stopped = true;
    // Stops the media player, takes its source apart and deletes it from the event loop.
    _player.reset();
    update();
}

QtAudioPlayer::~QtAudioPlayer()
{
    // Waiters resume from the event loop, see `gone` and touch nothing of this player.
    _shared->gone = true;
    Shared::wakeLater(_shared);
    _player.reset(); // see release()
}

PlayerState QtAudioPlayer::state() const
{
    return _shared->state;
}

std::optional<std::chrono::microseconds> QtAudioPlayer::duration() const
{
    const qint64 live = _player ? _player->durationMs() : 0;
    const qint64 ms = live > 0 ? live : _shared->durationMs;
    if (_shared->stopped || ms <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

void QtAudioPlayer::update()
{
    PlayerState next;
    next.playing = !_shared->stopped && _player && _player->playbackState() == media::PlaybackState::playing;
    next.processing = _shared->stopped || !_player ? ProcessingState::idle : processingOf(_player->mediaStatus());
    if (std::exchange(_shared->state, next) != next)
        emit stateChanged(next);
    Shared::wakeLater(_shared);
}

void QtAudioPlayer::fail(const QString &code, const QString &message)
{
    _shared->error = PlatformError(code, message);
    _shared->stopped = true;
    update();
}

QCoro::Task<void> QtAudioPlayer::load(QUrl source)
{
    auto shared = _shared;
    const quint64 mine = ++shared->generation;
    shared->error.reset();
    shared->stopped = false;
    shared->durationMs = 0;
    if (source.scheme() == QLatin1String("qrc") && !QFile::exists(QLatin1Char(':') + source.path())) {
        shared->stopped = true;
        update();
        throw PlatformError(QStringLiteral("404"), QStringLiteral("No such shipped file: ") + source.path());
    }
    try {
        player().setSource(source);
    } catch (const PlatformError &) {
        shared->stopped = true;
        update();
        throw;
    }
    update();
    while (true) {
        if (shared->gone || shared->generation != mine)
            throw replaced();
        if (shared->error)
            throw *shared->error;
        const auto status = _player->mediaStatus();
        if (status == media::MediaStatus::loaded || status == media::MediaStatus::buffered ||
            status == media::MediaStatus::buffering)
            co_return;
        if (status == media::MediaStatus::invalid)
            throw PlatformError(QStringLiteral("invalid"), _player->errorString());
        co_await shared->next();
    }
}

QCoro::Task<void> QtAudioPlayer::play()
{
    auto shared = _shared;
    if (shared->stopped || !_player)
        co_return;
    const quint64 mine = shared->generation;
    _player->play();
    update();
    while (true) {
        if (shared->gone || shared->generation != mine)
            co_return;
        if (shared->error)
            throw *shared->error;
        if (_player->playbackState() != media::PlaybackState::playing)
            co_return;
        co_await shared->next();
    }
}

void QtAudioPlayer::pause()
{
    if (_player)
        _player->pause();
    update();
}

void QtAudioPlayer::stop()
{
    ++_shared->generation;
    _shared->stopped = true;
    if (_player)
        _player->stop();
    update();
}

void QtAudioPlayer::setSpeed(double rate)
{
    _rate = rate;
    if (_player)
        _player->setPlaybackRate(rate);
}

void QtAudioPlayer::setVolume(double volume)
{
    _volume = float(volume);
    if (_player)
        _player->setVolume(_volume);
}

} // namespace tolva
