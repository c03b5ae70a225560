// The platform speech synthesis: QtTextToSpeech, in the audio backend module.

#include "core/clock.h"
#include "core/errors.h"
#include "features/audio/change_waiters.h"
#include "features/audio/media_module.h"
#include "features/audio/tts_speech.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

namespace tolva {

namespace {

// How long a spoken text may take to begin before an awaited speech counts as over.
constexpr qint64 kSpeechStartLimitMs = 5000;

using VoiceState = BlockingSpeechVoice::State;

VoiceState voiceStateOf(media::Speech::State state)
{
    switch (state) {
    case media::Speech::State::speaking:
        return VoiceState::Speaking;
    case media::Speech::State::error:
        return VoiceState::Error;
    default:
        return VoiceState::Ready;
    }
}

void setQtLanguage(media::Speech &tts, QString locale)
{
    tts.setLocale(QLocale(locale.replace(QLatin1Char('-'), QLatin1Char('_'))));
}

void setQtRate(media::Speech &tts, double rate) { tts.setRate(std::clamp((rate - 0.5) * 2.0, -1.0, 1.0)); }

// A speech engine of the module; none without the module.
std::unique_ptr<media::Speech> makeModuleSpeech(const QString &engine)
{
    media::Backend *backend = mediaBackend();
    return backend ? backend->makeSpeech(engine) : nullptr;
}

struct SpeechShared {
    VoiceState state = VoiceState::Ready;
    bool gone = false;
    bool startPassed = false;
    quint64 generation = 0;
    // Speaking states told so far: a short text may say Speaking and Ready before a waiter wakes.
    quint64 speakingTold = 0;

    void tell(VoiceState told)
    {
        state = told;
        if (told == VoiceState::Speaking)
            ++speakingTold;
    }
    ChangeWaiters waiters;

    static void wakeLater(const std::shared_ptr<SpeechShared> &shared) { ChangeWaiters::wakeLater({shared, &shared->waiters}); }
};

// Waits for the end of the text handed over as `mine`: the engine says Speaking once the text
// begins and Ready at its end; a text that never begins (no audio output) ends the wait after
// `startLimitMs`. A later text, a stop or the engine's end ends it at once. `speakingBefore` is
// `speakingTold` before the text was handed over.
QCoro::Task<void> awaitSpokenEnd(std::shared_ptr<SpeechShared> shared, quint64 mine, quint64 speakingBefore, qint64 startLimitMs)
{
    shared->startPassed = false;
    auto timer = Timers::instance().start(startLimitMs, [shared, mine] {
        if (shared->generation == mine) {
            shared->startPassed = true;
            SpeechShared::wakeLater(shared);
        }
    });
    while (!shared->gone && shared->generation == mine) {
        const bool over = shared->speakingTold != speakingBefore || shared->state == VoiceState::Error || shared->startPassed;
        if (shared->state != VoiceState::Speaking && over)
            break;
        co_await shared->waiters.next();
    }
    timer->cancel();
}

// A local engine (flite) that answers at once: driven on the caller's thread.
class QtSpeechEngine final : public SpeechEngine {
public:
    explicit QtSpeechEngine(std::unique_ptr<media::Speech> tts)
        : _tts(std::move(tts))
        , _shared(std::make_shared<SpeechShared>())
    {
        auto shared = _shared;
        _tts->setStateChanged([shared](media::Speech::State state) {
            shared->tell(voiceStateOf(state));
            SpeechShared::wakeLater(shared);
        });
    }
    ~QtSpeechEngine() override
    {
        _shared->gone = true;
        SpeechShared::wakeLater(_shared);
        _tts->setStateChanged({});
        _tts->stop();
    }

    void setAwaitSpeakCompletion(bool await) override { _await = await; }
    void setVolume(double volume) override { _tts->setVolume(volume); }
    void setLanguage(const QString &locale) override { setQtLanguage(*_tts, locale); }
    void setSpeechRate(double rate) override { setQtRate(*_tts, rate); }

    QCoro::Task<void> speak(QString text) override
    {
        auto shared = _shared;
        const quint64 mine = ++shared->generation;
        const bool await = _await;
        const quint64 speakingBefore = shared->speakingTold;
        _tts->say(text);
        if (_tts->state() == media::Speech::State::error)
            throw PlatformError(QStringLiteral("speech"), _tts->errorString());
        if (await)
            co_await awaitSpokenEnd(shared, mine, speakingBefore, kSpeechStartLimitMs);
    }

    void stop() override
    {
        ++_shared->generation;
        _tts->stop();
        SpeechShared::wakeLater(_shared);
    }

private:
    std::unique_ptr<media::Speech> _tts;
    std::shared_ptr<SpeechShared> _shared;
    bool _await = false;
};

// A QTextToSpeech made and used on a worker thread.
class QtVoice final : public BlockingSpeechVoice {
public:
    explicit QtVoice(const QString &engine)
        : _tts(makeModuleSpeech(engine))
    {
        if (!_tts || _tts->state() == media::Speech::State::error || !_tts->hasLocales())
            throw PlatformError(QStringLiteral("speech"), QStringLiteral("No speech engine answers"));
        _tts->setStateChanged([this](media::Speech::State state) {
            if (stateChanged)
                stateChanged(voiceStateOf(state));
        });
    }
    ~QtVoice() override
    {
        _tts->setStateChanged({});
        _tts->stop();
    }

    void setVolume(double volume) override { _tts->setVolume(volume); }
    void setLanguage(const QString &locale) override { setQtLanguage(*_tts, locale); }
    void setSpeechRate(double rate) override { setQtRate(*_tts, rate); }
    void say(const QString &text) override
    {
        _tts->say(text);
        if (_tts->state() == media::Speech::State::error)
            throw PlatformError(QStringLiteral("speech"), _tts->errorString());
    }
    void stop() override { _tts->stop(); }

private:
    std::unique_ptr<media::Speech> _tts;
};

// What the worker thread alone touches.
struct VoiceHost {
    std::unique_ptr<BlockingSpeechVoice> voice;
};

struct WorkerShared : SpeechShared {
    quint64 posted = 0;
    quint64 answered = 0;
    bool givenUp = false;
    quint64 givenUpGeneration = 0;
    std::function<void()> onGivenUp;

    static void giveUp(const std::shared_ptr<WorkerShared> &shared)
    {
        if (std::exchange(shared->givenUp, true))
            return;
        // An awaited speech ends now rather than at its start limit.
        shared->givenUpGeneration = ++shared->generation;
        wakeLater(shared);
        if (shared->onGivenUp)
            shared->onGivenUp();
    }
};

// Runs `call` on the caller's thread later, if the shared state is still there.
void backOnCallerThread(std::weak_ptr<WorkerShared> weak, std::function<void(const std::shared_ptr<WorkerShared> &)> call)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = std::move(weak), call = std::move(call)] {
            if (auto shared = weak.lock())
                call(shared);
        },
        Qt::QueuedConnection);
}

class WorkerSpeechEngine final : public SpeechEngine {
public:
    WorkerSpeechEngine(BlockingSpeechVoiceFactory voice, SpeechEngineFactory fallback, SpeechWorkerOptions options)
        : _fallbackFactory(std::move(fallback))
        , _callLimitMs(options.callLimitMs)
        , _startLimitMs(options.startLimitMs)
        , _shared(std::make_shared<WorkerShared>())
        , _host(new VoiceHost)
        , _context(new QObject)
        , _thread(new QThread)
    {
        _shared->onGivenUp = std::move(options.onGivenUp);
        _thread->setObjectName(QStringLiteral("speech"));
        _context->moveToThread(_thread);
        _thread->start();
        std::weak_ptr<WorkerShared> weak = _shared;
        post([voice = std::move(voice), weak](VoiceHost &host) {
            try {
                host.voice = voice();
            } catch (...) {
                backOnCallerThread(weak, WorkerShared::giveUp);
                return;
            }
            host.voice->stateChanged = [weak](VoiceState state) {
                backOnCallerThread(weak, [state](const std::shared_ptr<WorkerShared> &shared) {
                    shared->tell(state);
                    SpeechShared::wakeLater(shared);
                });
            };
        });
    }

    ~WorkerSpeechEngine() override
    {
        _shared->gone = true;
        SpeechShared::wakeLater(_shared);
        // The worker ends once it is free; a stuck one stays as it is (the object included: a
        // running QThread must not be destroyed), and the end of the process does not wait for it.
        QThread *thread = _thread;
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        QObject *context = _context;
        VoiceHost *host = _host;
        QMetaObject::invokeMethod(
            context,
            [host, context, thread] {
                delete host;
                context->deleteLater();
                thread->quit();
            },
            Qt::QueuedConnection);
    }

    void setAwaitSpeakCompletion(bool await) override
    {
        _await = await;
        if (_fallback)
            _fallback->setAwaitSpeakCompletion(await);
    }
    void setVolume(double volume) override
    {
        set(_volume, volume, [volume](auto &engine) { engine.setVolume(volume); });
    }
    void setLanguage(const QString &locale) override
    {
        set(_locale, locale, [locale](auto &engine) { engine.setLanguage(locale); });
    }
    void setSpeechRate(double rate) override
    {
        set(_rate, rate, [rate](auto &engine) { engine.setSpeechRate(rate); });
    }

    QCoro::Task<void> speak(QString text) override
    {
        auto shared = _shared;
        if (shared->givenUp) {
            co_await fallback().speak(std::move(text));
            co_return;
        }
        const quint64 mine = ++shared->generation;
        const bool await = _await;
        const quint64 speakingBefore = shared->speakingTold;
        std::weak_ptr<WorkerShared> weak = shared;
        post([text, weak](VoiceHost &host) {
            if (!host.voice)
                return;
            try {
                host.voice->say(text);
            } catch (...) {
                backOnCallerThread(weak, [](const std::shared_ptr<WorkerShared> &shared) {
                    shared->tell(VoiceState::Error);
                    SpeechShared::wakeLater(shared);
                });
            }
        });
        if (!await)
            co_return;
        co_await awaitSpokenEnd(shared, mine, speakingBefore, _startLimitMs);
        if (!shared->gone && shared->givenUp && shared->givenUpGeneration == mine + 1 && shared->generation == mine + 1) {
            // Stalled on this very text: the fallback says it, so that the card is still heard.
            co_await fallback().speak(std::move(text));
            co_return;
        }
        if (shared->generation == mine && !shared->gone && shared->state == VoiceState::Error)
            throw PlatformError(QStringLiteral("speech"), QStringLiteral("The text was not spoken"));
    }

    void stop() override
    {
        if (_shared->givenUp) {
            if (_fallback)
                _fallback->stop();
            return;
        }
        ++_shared->generation;
        SpeechShared::wakeLater(_shared);
        post([](VoiceHost &host) {
            if (host.voice)
                host.voice->stop();
        });
    }

private:
    // Sends a changed setting to whichever engine speaks.
    template <class T, class Apply>
    void set(std::optional<T> &kept, const T &value, Apply apply)
    {
        if (kept == value)
            return;
        kept = value;
        if (_shared->givenUp) {
            if (_fallback)
                apply(*_fallback);
            return;
        }
        post([apply](VoiceHost &host) {
            if (host.voice)
                apply(*host.voice);
        });
    }

    // Queues `call` on the worker; a call not back within the limit gives the voice up.
    void post(std::function<void(VoiceHost &)> call)
    {
        const quint64 mine = ++_shared->posted;
        std::weak_ptr<WorkerShared> weak = _shared;
        VoiceHost *host = _host;
        QMetaObject::invokeMethod(
            _context,
            [call = std::move(call), host, weak, mine] {
                call(*host);
                backOnCallerThread(weak, [mine](const std::shared_ptr<WorkerShared> &shared) {
                    shared->answered = std::max(shared->answered, mine);
                });
            },
            Qt::QueuedConnection);
        Timers::instance().start(_callLimitMs, [weak, mine] {
            if (auto shared = weak.lock(); shared && shared->answered < mine)
                WorkerShared::giveUp(shared);
        });
    }

    SpeechEngine &fallback()
    {
        if (!_fallback) {
            auto engine = _fallbackFactory();
            engine->setAwaitSpeakCompletion(_await);
            if (_volume)
                engine->setVolume(*_volume);
            if (_locale)
                engine->setLanguage(*_locale);
            if (_rate)
                engine->setSpeechRate(*_rate);
            _fallback = std::move(engine);
        }
        return *_fallback;
    }

    SpeechEngineFactory _fallbackFactory;
    std::unique_ptr<SpeechEngine> _fallback;
    qint64 _callLimitMs;
    qint64 _startLimitMs;
    std::shared_ptr<WorkerShared> _shared;
    VoiceHost *_host;
    QObject *_context;
    QThread *_thread;
    bool _await = false;
    std::optional<double> _volume;
    std::optional<QString> _locale;
    std::optional<double> _rate;
};

// Set once speech-dispatcher has stalled or failed: the rest of the run speaks with flite.
std::atomic<bool> speechServiceGivenUp{false};

std::unique_ptr<SpeechEngine> makeQtSpeechEngine(const char *name)
{
    auto tts = makeModuleSpeech(QLatin1String(name));
    if (tts && tts->state() != media::Speech::State::error && tts->hasLocales())
        return std::make_unique<QtSpeechEngine>(std::move(tts));
    return nullptr;
}

} // namespace

namespace {

// The thread that asks the speech service, while it runs.
QPointer<QThread> speechProbe;
// Set once the probe has the media module open and waits for the service itself.
std::atomic<bool> speechProbeAsking{false};

// The end of the application lets a probe finish its own work: opening the media module (a
// probe still loading or letting go of the module while Qt is torn down crashes the process).
// A probe waiting for the service is not waited for: the service may never answer.
void letTheSpeechProbeEnd()
{
    QThread *thread = speechProbe.data();
    if (thread && (!speechProbeAsking || speechServiceAnswer().isFinished()))
        thread->wait(QDeadlineTimer(10000));
}

} // namespace

QFuture<bool> speechServiceAnswer()
{
    static const QFuture<bool> answer = [] {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> future = promise->future();
        // A thread of its own, which the end of the process waits for only once the service
        // answered.
        QThread *thread = QThread::create([promise] {
            bool ok = false;
            try {
                // Opens the module on this thread, if nothing has yet.
                media::Backend *backend = mediaBackend();
                speechProbeAsking = true;
                const auto probe = backend ? backend->makeSpeech(QStringLiteral("speechd")) : nullptr;
                ok = probe && probe->state() != media::Speech::State::error;
            } catch (...) {
            }
            promise->addResult(ok);
            promise->finish();
        });
        thread->setObjectName(QStringLiteral("speech probe"));
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        speechProbe = thread;
        if (QCoreApplication::instance())
            qAddPostRoutine(letTheSpeechProbeEnd);
        thread->start();
        return future;
    }();
    return answer;
}

std::unique_ptr<SpeechEngine> makePlatformSpeechEngine()
{
    return makePlatformSpeechEngineGiven(speechServiceAnswer());
}

std::unique_ptr<SpeechEngine> makeWorkerSpeechEngine(BlockingSpeechVoiceFactory voice, SpeechEngineFactory fallback,
                                                     SpeechWorkerOptions options)
{
    return std::make_unique<WorkerSpeechEngine>(std::move(voice), std::move(fallback), std::move(options));
}

std::unique_ptr<SpeechEngine> makePlatformSpeechEngineGiven(QFuture<bool> speechServiceAnswer)
{
    media::Backend *backend = mediaBackend();
    const QStringList engines = backend ? backend->speechEngines() : QStringList();
    auto flite = [engines]() -> std::unique_ptr<SpeechEngine> {
        if (engines.contains(QLatin1String("flite")))
            if (auto engine = makeQtSpeechEngine("flite"))
                return engine;
        throw PlatformError(QStringLiteral("speech"), QStringLiteral("No speech engine answers"));
    };
    // Made only once the service answered elsewhere, and then driven on a thread of its own:
    // every call into it waits for the service, which may stop answering at any time. Its first
    // answer is never waited for (the first card turned over froze for the whole limit): until
    // it comes, flite speaks.
    if (engines.contains(QLatin1String("speechd")) && !speechServiceGivenUp && speechServiceAnswer.isFinished() &&
        speechServiceAnswer.resultCount() > 0 && speechServiceAnswer.result()) {
        SpeechWorkerOptions options;
        options.startLimitMs = kSpeechStartLimitMs;
        options.onGivenUp = [] { speechServiceGivenUp = true; };
        return makeWorkerSpeechEngine([] { return std::make_unique<QtVoice>(QStringLiteral("speechd")); }, flite,
                                      std::move(options));
    }
    return flite();
}

} // namespace tolva
