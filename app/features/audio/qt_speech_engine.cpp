// The platform speech synthesis: QtTextToSpeech.

#include "core/clock.h"
#include "core/errors.h"
#include "features/audio/change_waiters.h"
#include "features/audio/tts_speech.h"

#include <QFuture>
#include <QPromise>
#include <QTextToSpeech>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace tolva {

namespace {

// How long a spoken text may take to begin before an awaited speech counts as over.
constexpr qint64 kSpeechStartLimitMs = 5000;

struct SpeechShared {
    QTextToSpeech::State state = QTextToSpeech::Ready;
    bool gone = false;
    bool startPassed = false;
    quint64 generation = 0;
    ChangeWaiters waiters;

    static void wakeLater(const std::shared_ptr<SpeechShared> &shared) { ChangeWaiters::wakeLater({shared, &shared->waiters}); }
};

class QtSpeechEngine final : public SpeechEngine {
public:
    explicit QtSpeechEngine(QTextToSpeech *tts)
        : _tts(tts)
        , _shared(std::make_shared<SpeechShared>())
    {
        auto shared = _shared;
        QObject::connect(_tts, &QTextToSpeech::stateChanged, _tts, [shared](QTextToSpeech::State state) {
            shared->state = state;
            SpeechShared::wakeLater(shared);
        });
    }
    ~QtSpeechEngine() override
    {
        _shared->gone = true;
        SpeechShared::wakeLater(_shared);
        _tts->disconnect();
        _tts->stop();
        delete _tts;
    }

    void setAwaitSpeakCompletion(bool await) override { _await = await; }
    void setVolume(double volume) override { _tts->setVolume(volume); }
    void setLanguage(const QString &locale) override
    {
        QString name = locale;
        _tts->setLocale(QLocale(name.replace(QLatin1Char('-'), QLatin1Char('_'))));
    }
    void setSpeechRate(double rate) override { _tts->setRate(std::clamp((rate - 0.5) * 2.0, -1.0, 1.0)); }

    QCoro::Task<void> speak(QString text) override
    {
        auto shared = _shared;
        const quint64 mine = ++shared->generation;
        const bool await = _await;
        _tts->say(text);
        if (_tts->state() == QTextToSpeech::Error)
            throw PlatformError(QStringLiteral("speech"), _tts->errorString());
        if (!await)
            co_return;
        // The engine says Speaking once the text begins and Ready at its end; a text that never
        // begins (no audio output) ends the wait after a while.
        shared->startPassed = false;
        auto timer = Timers::instance().start(kSpeechStartLimitMs, [shared, mine] {
            if (shared->generation == mine) {
                shared->startPassed = true;
                SpeechShared::wakeLater(shared);
            }
        });
        bool begun = shared->state == QTextToSpeech::Speaking;
        while (!shared->gone && shared->generation == mine) {
            if (shared->state == QTextToSpeech::Speaking)
                begun = true;
            else if (begun || shared->state == QTextToSpeech::Error)
                break;
            else if (shared->startPassed)
                break;
            co_await shared->waiters.next();
        }
        timer->cancel();
    }

    void stop() override
    {
        ++_shared->generation;
        _tts->stop();
        SpeechShared::wakeLater(_shared);
    }

private:
    QTextToSpeech *_tts;
    std::shared_ptr<SpeechShared> _shared;
    bool _await = false;
};

} // namespace

QFuture<bool> speechServiceAnswer()
{
    static const QFuture<bool> answer = [] {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> future = promise->future();
        // A thread of its own, which the end of the process does not wait for: the service may
        // never answer.
        std::thread([promise] {
            bool ok = false;
            try {
                QTextToSpeech probe(QStringLiteral("speechd"));
                ok = probe.state() != QTextToSpeech::Error;
            } catch (...) {
            }
            promise->addResult(ok);
            promise->finish();
        }).detach();
        return future;
    }();
    return answer;
}

bool answersWithin(std::function<bool()> probe, qint64 limitMs)
{
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    std::thread([probe = std::move(probe), answer] {
        bool ok = false;
        try {
            ok = probe();
        } catch (...) {
        }
        answer->set_value(ok);
    }).detach();
    return answered.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready && answered.get();
}

std::unique_ptr<SpeechEngine> makePlatformSpeechEngine()
{
    return makePlatformSpeechEngineGiven(speechServiceAnswer());
}

std::unique_ptr<SpeechEngine> makePlatformSpeechEngineGiven(QFuture<bool> speechServiceAnswer)
{
    const QStringList engines = QTextToSpeech::availableEngines();
    for (const char *name : {"speechd", "flite"}) {
        if (!engines.contains(QLatin1String(name)))
            continue;
        // Made on the UI thread only once the service answered elsewhere: an engine that waits
        // for it would freeze the application. Its answer is never waited for (the first card
        // turned over froze for the whole limit): until it comes, flite speaks.
        if (QLatin1String(name) == QLatin1String("speechd") &&
            (!speechServiceAnswer.isFinished() || speechServiceAnswer.resultCount() == 0 || !speechServiceAnswer.result()))
            continue;
        auto *tts = new QTextToSpeech(QLatin1String(name));
        if (tts->state() != QTextToSpeech::Error && !tts->availableLocales().isEmpty())
            return std::make_unique<QtSpeechEngine>(tts);
        delete tts;
    }
    throw PlatformError(QStringLiteral("speech"), QStringLiteral("No speech engine answers"));
}

} // namespace tolva
