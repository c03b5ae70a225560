#include "features/audio/module/qt_media.h"

#include "features/audio/module/mp3_decoder.h"
#include "features/audio/module/time_stretch.h"
#include "features/settings/playback_rate.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace tolva::media {

namespace {

// QMediaPlayer::Error's values, which the application reads.
constexpr int kResourceError = 1;
constexpr int kFormatError = 2;

// An output that stops being fed for this long has finished, whatever it says of its position.
constexpr qint64 kStalledOutputMs = 3000;

// Where the decoding and stretching threads hand their results back: the player's context
// while it lives. A result already on its way when the player goes is dropped on arrival.
class Inbox : public std::enable_shared_from_this<Inbox> {
public:
    explicit Inbox(QObject *context)
        : _context(context)
    {
    }

    template <typename Function>
    void post(Function function)
    {
        const std::lock_guard lock(_mutex);
        if (!_context)
            return;
        QMetaObject::invokeMethod(
            _context,
            [inbox = shared_from_this(), function = std::move(function)]() mutable {
                if (inbox->open())
                    function();
            },
            Qt::QueuedConnection);
    }

    // On the player's thread, when it goes.
    void close()
    {
        const std::lock_guard lock(_mutex);
        _context = nullptr;
    }

private:
    bool open()
    {
        const std::lock_guard lock(_mutex);
        return _context != nullptr;
    }

    std::mutex _mutex;
    QObject *_context;
};

// The file behind a "qrc:" or "file:" address.
QString localPath(const QUrl &source)
{
    return source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path() : source.toLocalFile();
}

// One thread decodes and stretches for every player: each thread that allocates gets a heap of
// its own from the C library, which keeps its high mark resident (the global pool spread half a
// megabyte over each of its threads).
QThreadPool &decodingThread()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        return threads;
    }();
    return *pool;
}

// A local MP3 file decoded whole, then played through the sound server's client alone: the
// QMediaPlayer statuses and states that the application reads, without GStreamer. Without an
// audio output it plays in silence, in the sound's real time, as GStreamer's fallback sink does.
class SoundFilePlayer final : public Player {
public:
    // Told instead of the events when the decoder or the stretch refuses the sound (too long for
    // a whole decoding, a stream it cannot take), with whether a play was waiting for it.
    using Refused = std::function<void(bool playWanted)>;

    explicit SoundFilePlayer(Events events, Refused refused = {})
        : _events(std::move(events))
        , _refused(std::move(refused))
        , _context(new QObject)
        , _inbox(std::make_shared<Inbox>(_context))
        , _timer(new QTimer(_context))
    {
        _timer->setSingleShot(true);
        QObject::connect(_timer, &QTimer::timeout, _context, [this] { checkEnd(); });
    }

    ~SoundFilePlayer() override
    {
        _inbox->close();
        // Nothing of the output or the clock may call back into this player any more.
        _timer->disconnect();
        _timer->stop();
        if (_sink) {
            _sink->disconnect();
            _sink->stop();
        }
        // Later: this may run inside one of the output's own signals.
        _context->deleteLater();
    }

    void setSource(const QUrl &source) override
    {
        halt();
        ++_generation;
        _sound.reset();
        _prepared.clear();
        _preparedRate = 0.0;
        _pendingPlay = false;
        _error.clear();
        _state = PlaybackState::stopped;
        if (source.isEmpty()) {
            _status = MediaStatus::noMedia;
            changed();
            return;
        }
        _status = MediaStatus::loading;
        changed();
        const QString path = localPath(source);
        const quint64 generation = _generation;
        const double rate = _rate;
        decodingThread().start([inbox = _inbox, this, path, generation, rate] {
            QFile file(path);
            std::optional<DecodedSound> sound;
            QString error;
            int code = kResourceError;
            if (!file.open(QIODevice::ReadOnly)) {
                error = file.errorString();
            } else if ((sound = decodeMp3(file.readAll(), &error))) {
                code = 0;
            } else {
                code = kFormatError;
            }
            QByteArray prepared;
            if (sound) {
                if (auto stretched = stretchPcm16(sound->pcm, sound->channels, sound->sampleRate, rate, &error)) {
                    prepared = std::move(*stretched);
                } else {
                    sound.reset();
                    code = kFormatError;
                }
            }
            auto shared = std::make_shared<std::optional<DecodedSound>>(std::move(sound));
            inbox->post([this, generation, shared, error, code, prepared, rate] {
                decoded(generation, std::move(*shared), error, code, prepared, rate);
            });
        });
    }

    void play() override
    {
        if (_status == MediaStatus::noMedia || _status == MediaStatus::invalid || _state == PlaybackState::playing)
            return;
        if (_state == PlaybackState::paused && _outputStarted) {
            resume();
            return;
        }
        _state = PlaybackState::playing;
        if (_status == MediaStatus::loading) {
            _pendingPlay = true;
        } else if (_preparedRate != _rate) {
            _pendingPlay = true;
            restretch();
        } else {
            begin();
            return;
        }
        changed();
    }

    void pause() override
    {
        if (_state != PlaybackState::playing)
            return;
        _state = PlaybackState::paused;
        if (_outputStarted) {
            _timer->stop();
            _playedMs += _clock.elapsed();
            if (_sink)
                _sink->suspend();
        }
        _pendingPlay = false;
        changed();
    }

    void stop() override
    {
        if (_state == PlaybackState::stopped && _status != MediaStatus::endOfMedia)
            return;
        halt();
        _state = PlaybackState::stopped;
        if (_status == MediaStatus::buffered || _status == MediaStatus::endOfMedia)
            _status = MediaStatus::loaded;
        changed();
    }

    // Taken at the next start (a sound lasts a few seconds); the routing player gives offered speeds only.
    void setPlaybackRate(double rate) override { _rate = rate; }

    void setVolume(float volume) override
    {
        _volume = volume;
        if (_sink)
            _sink->setVolume(volume);
    }

    MediaStatus mediaStatus() const override { return _status; }
    PlaybackState playbackState() const override { return _state; }
    qint64 durationMs() const override { return _sound ? _sound->durationMs() : 0; }
    QString errorString() const override { return _error; }

private:
    void changed()
    {
        if (_events.changed)
            _events.changed();
    }

    void decoded(quint64 generation, std::optional<DecodedSound> sound, const QString &error, int code,
                 const QByteArray &prepared, double rate)
    {
        if (generation != _generation)
            return;
        if (!sound) {
            fail(code, error);
            return;
        }
        _sound = std::make_shared<const DecodedSound>(std::move(*sound));
        _prepared = prepared;
        _preparedRate = rate;
        _status = MediaStatus::loaded;
        if (_events.durationChanged)
            _events.durationChanged(_sound->durationMs());
        if (std::exchange(_pendingPlay, false)) {
            if (_preparedRate == _rate) {
                begin();
                return;
            }
            _pendingPlay = true;
            restretch();
        }
        changed();
    }

    // The sound cannot be played: a source that is no sound, or one refused by the decoder or the
    // stretch.
    void fail(int code, const QString &error)
    {
        halt();
        const bool playWanted = _state == PlaybackState::playing;
        _status = MediaStatus::invalid;
        _state = PlaybackState::stopped;
        _error = error;
        if (code == kFormatError && _refused) {
            _refused(playWanted);
            return;
        }
        changed();
        if (_events.failed)
            _events.failed(code, error);
    }

    // The speed changed since the sound was prepared.
    void restretch()
    {
        const quint64 generation = _generation;
        const double rate = _rate;
        decodingThread().start([inbox = _inbox, this, sound = _sound, generation, rate] {
            QString error;
            std::optional<QByteArray> prepared = stretchPcm16(sound->pcm, sound->channels, sound->sampleRate, rate, &error);
            inbox->post([this, generation, prepared = std::move(prepared), error, rate] {
                if (generation != _generation)
                    return;
                // The speed changed again meanwhile: the waiting play needs that one.
                if (rate != _rate) {
                    if (_pendingPlay)
                        restretch();
                    return;
                }
                if (!prepared) {
                    fail(kFormatError, error);
                    return;
                }
                _prepared = *prepared;
                _preparedRate = rate;
                if (std::exchange(_pendingPlay, false) && _state == PlaybackState::playing)
                    begin();
            });
        });
    }

    // From the start of the prepared sound.
    void begin()
    {
        halt();
        QAudioFormat format;
        format.setSampleRate(_sound->sampleRate);
        format.setChannelCount(_sound->channels);
        format.setSampleFormat(QAudioFormat::Int16);
        _lengthMs = format.durationForBytes(qint32(std::min<qsizetype>(_prepared.size(), INT32_MAX))) / 1000;
        startOutput(format);
        _outputStarted = true;
        _playedMs = 0;
        _lastProcessedUs = -1;
        _clock.start();
        _progressClock.start();
        _state = PlaybackState::playing;
        _status = MediaStatus::buffered;
        armEnd();
        changed();
    }

    void startOutput(const QAudioFormat &format)
    {
        // A new output for each sound, on the default device of the moment: the sound server's
        // client does not always start again an output stopped a moment before (it stalled after
        // its first 20 ms, and the rest was lost).
        dropOutput();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format))
            return; // in silence
        _sink = new QAudioSink(device, format, _context);
        QObject::connect(_sink, &QAudioSink::stateChanged, _context, [this, sink = _sink](QAudio::State state) {
            // The output went away mid-sound: the rest plays in silence.
            if (sink == _sink && state == QAudio::StoppedState && sink->error() != QAudio::NoError &&
                _state == PlaybackState::playing)
                dropOutput();
        });
        _sink->setVolume(_volume);
        if (!_buffer)
            _buffer = new QBuffer(_context);
        _buffer->close();
        _buffer->setData(_prepared);
        _buffer->open(QIODevice::ReadOnly);
        _sink->start(_buffer);
        if (_sink->error() != QAudio::NoError)
            dropOutput();
    }

    void dropOutput()
    {
        if (!_sink)
            return;
        QAudioSink *sink = std::exchange(_sink, nullptr);
        sink->disconnect(_context);
        sink->stop();
        sink->deleteLater();
    }

    void resume()
    {
        _state = PlaybackState::playing;
        _clock.start();
        _progressClock.start();
        if (_sink)
            _sink->resume();
        armEnd();
        changed();
    }

    // When the sound should have been heard to its end, by the output's own position when it has
    // one, by the clock in silence.
    void armEnd()
    {
        qint64 remaining = _lengthMs - _playedMs - (_clock.isValid() ? _clock.elapsed() : 0);
        if (_sink)
            remaining = _lengthMs - _sink->processedUSecs() / 1000;
        _timer->start(int(std::clamp<qint64>(remaining + 5, 5, 60000)));
    }

    void checkEnd()
    {
        if (_state != PlaybackState::playing)
            return;
        if (_sink) {
            const qint64 processed = _sink->processedUSecs();
            if (processed != _lastProcessedUs) {
                _lastProcessedUs = processed;
                _progressClock.start();
            }
            const bool heard = processed / 1000 + 5 >= _lengthMs;
            if (!heard && _progressClock.elapsed() < kStalledOutputMs) {
                _timer->start(int(std::clamp<qint64>(_lengthMs - processed / 1000 + 5, 5, 200)));
                return;
            }
        } else if (_playedMs + _clock.elapsed() + 2 < _lengthMs) {
            armEnd();
            return;
        }
        halt();
        _state = PlaybackState::stopped;
        _status = MediaStatus::endOfMedia;
        changed();
    }

    // Stops the output and the clock; the states are the caller's.
    void halt()
    {
        _timer->stop();
        _outputStarted = false;
        _pendingPlay = false;
        if (_sink)
            _sink->stop();
    }

    Events _events;
    Refused _refused;
    QObject *_context;
    std::shared_ptr<Inbox> _inbox;
    QTimer *_timer;
    quint64 _generation = 0;
    MediaStatus _status = MediaStatus::noMedia;
    PlaybackState _state = PlaybackState::stopped;
    QString _error;
    std::shared_ptr<const DecodedSound> _sound;
    double _rate = 1.0;
    float _volume = 1.0f;
    // The sound at the speed it was last prepared for.
    QByteArray _prepared;
    double _preparedRate = 0.0;
    bool _pendingPlay = false;
    bool _outputStarted = false;
    QAudioSink *_sink = nullptr;
    QBuffer *_buffer = nullptr;
    // Playing time: in silence the clock's, otherwise the output's position.
    QElapsedTimer _clock;
    qint64 _playedMs = 0;
    qint64 _lengthMs = 0;
    qint64 _lastProcessedUs = -1;
    QElapsedTimer _progressClock;
};

// Local MP3 files through the light player above, everything else (remote addresses, other
// formats, large files) through QMediaPlayer, made at its first such source. A file that the
// light player refuses (a small file of more than a minute of sound) goes to QMediaPlayer too.
class RoutedPlayer final : public Player {
public:
    RoutedPlayer(Events events, std::function<std::unique_ptr<Player>(Events)> makeFull)
        : _events(std::move(events))
        , _makeFull(std::move(makeFull))
    {
    }

    void setSource(const QUrl &source) override
    {
        Player *next = source.isEmpty() ? _active : (isLightSource(source) ? &light() : &full());
        if (next && next != _active && _active) {
            _active->stop();
            _active->setSource(QUrl());
        }
        _active = next;
        _source = source;
        if (_active) {
            _active->setVolume(_volume);
            _active->setPlaybackRate(_rate);
            _active->setSource(source);
        }
    }

    void play() override
    {
        if (_active)
            _active->play();
    }
    void pause() override
    {
        if (_active)
            _active->pause();
    }
    void stop() override
    {
        if (_active)
            _active->stop();
    }
    // The module's entry for a speed: within the offered ones, whoever asks; one that is no
    // positive number is not taken.
    void setPlaybackRate(double rate) override
    {
        const std::optional<double> offered = offeredPlaybackRate(rate);
        if (!offered)
            return;
        _rate = *offered;
        if (_active)
            _active->setPlaybackRate(_rate);
    }
    void setVolume(float volume) override
    {
        _volume = volume;
        if (_active)
            _active->setVolume(volume);
    }
    MediaStatus mediaStatus() const override { return _active ? _active->mediaStatus() : MediaStatus::noMedia; }
    PlaybackState playbackState() const override { return _active ? _active->playbackState() : PlaybackState::stopped; }
    qint64 durationMs() const override { return _active ? _active->durationMs() : 0; }
    QString errorString() const override { return _active ? _active->errorString() : QString(); }

private:
    static bool isLightSource(const QUrl &source)
    {
        const bool local = source.scheme() == QLatin1String("qrc") || source.isLocalFile();
        return local && isWholeMp3File(localPath(source));
    }

    // Events of the player in use only.
    Events eventsOf(const Player *const *self)
    {
        Events events;
        events.changed = [this, self] {
            if (_active == *self && _events.changed)
                _events.changed();
        };
        events.durationChanged = [this, self](qint64 ms) {
            if (_active == *self && _events.durationChanged)
                _events.durationChanged(ms);
        };
        events.failed = [this, self](int error, const QString &text) {
            if (_active == *self && _events.failed)
                _events.failed(error, text);
        };
        return events;
    }

    Player &light()
    {
        if (!_light) {
            _light = std::make_unique<SoundFilePlayer>(eventsOf(&_lightRaw), [this](bool playWanted) { fallBack(playWanted); });
            _lightRaw = _light.get();
        }
        return *_light;
    }

    // Inside the light player's refusal: the same source through the full player, the refusal
    // never told.
    void fallBack(bool playWanted)
    {
        if (_active != _lightRaw)
            return;
        _active = &full();
        _active->setVolume(_volume);
        _active->setPlaybackRate(_rate);
        _active->setSource(_source);
        if (playWanted)
            _active->play();
    }

    Player &full()
    {
        if (!_full) {
            _full = _makeFull(eventsOf(&_fullRaw));
            _fullRaw = _full.get();
        }
        return *_full;
    }

    Events _events;
    std::function<std::unique_ptr<Player>(Events)> _makeFull;
    const Player *_lightRaw = nullptr;
    const Player *_fullRaw = nullptr;
    std::unique_ptr<Player> _light;
    std::unique_ptr<Player> _full;
    Player *_active = nullptr;
    QUrl _source;
    double _rate = 1.0;
    float _volume = 1.0f;
};

} // namespace

std::unique_ptr<Player> makeRoutedPlayer(Player::Events events, std::function<std::unique_ptr<Player>(Player::Events)> makeFull)
{
    return std::make_unique<RoutedPlayer>(std::move(events), std::move(makeFull));
}

} // namespace tolva::media
