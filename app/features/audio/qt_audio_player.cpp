#include "features/audio/qt_audio_player.h"

#include "features/audio/change_waiters.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>

#include <algorithm>
#include <utility>

#include <dlfcn.h>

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
ProcessingState processingOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadingMedia:
        return ProcessingState::loading;
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        return ProcessingState::buffering;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        return ProcessingState::ready;
    case QMediaPlayer::EndOfMedia:
        return ProcessingState::completed;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return ProcessingState::idle;
}

// Declared here: the backend's library is opened at run time (no build dependency).
struct GstApi {
    using Init = int (*)(int *, char ***, void **);
    using Registry = void *(*)();
    using Lookup = void *(*)(void *, const char *);
    using GetRank = unsigned (*)(void *);
    using SetRank = void (*)(void *, unsigned);
    using Unref = void (*)(void *);
    Init init = nullptr;
    Registry registry = nullptr;
    Lookup lookup = nullptr;
    GetRank getRank = nullptr;
    SetRank setRank = nullptr;
    Unref unref = nullptr;

    explicit GstApi(void *gst)
        : init(reinterpret_cast<Init>(dlsym(gst, "gst_init_check")))
        , registry(reinterpret_cast<Registry>(dlsym(gst, "gst_registry_get")))
        , lookup(reinterpret_cast<Lookup>(dlsym(gst, "gst_registry_lookup_feature")))
        , getRank(reinterpret_cast<GetRank>(dlsym(gst, "gst_plugin_feature_get_rank")))
        , setRank(reinterpret_cast<SetRank>(dlsym(gst, "gst_plugin_feature_set_rank")))
        , unref(reinterpret_cast<Unref>(dlsym(gst, "gst_object_unref")))
    {
    }
    bool complete() const { return init && registry && lookup && getRank && setRank && unref; }
};

// GStreamer picks a decoder by rank, then by name: among MP3 decoders of equal rank the one of
// the libav plugin comes first, and loading that plugin maps the whole codec library and its
// dependencies (about 30 MiB resident that stay for the rest of the run) to decode a few
// seconds of MP3. The mpg123 decoder decodes the same files; it is ranked just above them
// (unless the user ranks it in GST_PLUGIN_FEATURE_RANK).
void preferLightMp3Decoder(const GstApi &gst, void *registry)
{
    if (qEnvironmentVariable("GST_PLUGIN_FEATURE_RANK").contains(QLatin1String("mpg123audiodec")))
        return;
    void *light = gst.lookup(registry, "mpg123audiodec");
    if (!light)
        return;
    unsigned above = gst.getRank(light);
    for (const char *heavy : {"avdec_mp3", "avdec_mp3float"}) {
        if (void *feature = gst.lookup(registry, heavy)) {
            above = std::max(above, gst.getRank(feature) + 1);
            gst.unref(feature);
        }
    }
    gst.setRank(light, above);
    gst.unref(light);
}

// The backend watches every device class it has a provider for; the application uses no camera,
// and the camera provider maps its plugin, libv4l and udev (about 0.7 MiB that stay) and opens
// every video device to list it. A provider ranked none is not started.
void skipCameraDevices(const GstApi &gst, void *registry)
{
    if (void *cameras = gst.lookup(registry, "v4l2deviceprovider")) {
        gst.setRank(cameras, 0);
        gst.unref(cameras);
    }
}
} // namespace

void prepareMediaBackend()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    if (const QByteArray backend = qgetenv("QT_MEDIA_BACKEND"); !backend.isEmpty() && backend != "gstreamer")
        return;
    // The library the multimedia backend is about to load; initialising it again there is a no-op.
    void *handle = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY);
    if (!handle)
        return;
    const GstApi gst(handle);
    if (gst.complete() && gst.init(nullptr, nullptr, nullptr)) {
        void *registry = gst.registry();
        preferLightMp3Decoder(gst, registry);
        skipCameraDevices(gst, registry);
    }
    // The library stays loaded: GStreamer is never unloaded once initialised.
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

QMediaPlayer &QtAudioPlayer::player()
{
    if (_player)
        return *_player;
    // Made at the first sound: a media player starts the multimedia backend (GStreamer and its
    // plugin scan), which has no business on the way to the first screen.
    prepareMediaBackend();
    _player = new QMediaPlayer(this);
    _output = new QAudioOutput(this);
    _output->setVolume(_volume);
    _player->setAudioOutput(_output);
    _player->setPlaybackRate(_rate);
    connect(_player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::update);
    connect(_player, &QMediaPlayer::playbackStateChanged, this, &QtAudioPlayer::update);
    connect(_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        if (ms > 0)
            _shared->durationMs = ms;
    });
    connect(_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error != QMediaPlayer::NoError)
            fail(QString::number(int(error)), text);
    });
    return *_player;
}

void QtAudioPlayer::release()
{
    if (!_player)
        return;
    ++_shared->generation;
    _shared->stopped = true;
    _player->disconnect(this);
    _player->stop();
    // The backend takes its decoder apart now, while the player is whole: freed with the
    // player, the decoder's last pad would call back into a half-destroyed player (a crash
    // when a session closed while its sound was still open).
    _player->setSource(QUrl());
    // Later: the backend may still be inside one of the player's calls.
    std::exchange(_player, nullptr)->deleteLater();
    std::exchange(_output, nullptr)->deleteLater();
    update();
}

QtAudioPlayer::~QtAudioPlayer()
{
    // Waiters resume from the event loop, see `gone` and touch nothing of this player.
    _shared->gone = true;
    Shared::wakeLater(_shared);
    if (_player) {
        _player->disconnect(this);
        _player->setSource(QUrl()); // see release()
    }
}

PlayerState QtAudioPlayer::state() const
{
    return _shared->state;
}

std::optional<std::chrono::microseconds> QtAudioPlayer::duration() const
{
    const qint64 live = _player ? _player->duration() : 0;
    const qint64 ms = live > 0 ? live : _shared->durationMs;
    if (_shared->stopped || ms <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

void QtAudioPlayer::update()
{
    PlayerState next;
    next.playing = !_shared->stopped && _player && _player->playbackState() == QMediaPlayer::PlayingState;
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
    player().setSource(source);
    update();
    while (true) {
        if (shared->gone || shared->generation != mine)
            throw replaced();
        if (shared->error)
            throw *shared->error;
        const auto status = _player->mediaStatus();
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
            status == QMediaPlayer::BufferingMedia)
            co_return;
        if (status == QMediaPlayer::InvalidMedia)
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
        if (_player->playbackState() != QMediaPlayer::PlayingState)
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
    if (_output)
        _output->setVolume(_volume);
}

} // namespace tolva
