#pragma once

// Speech synthesis of card texts: the text cleaned of markup and learner notes, in the locale
// of the course (or of a given language), at the learner's speech speed.

#include <QCoroTask>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tolva {

// The platform speech synthesis as the wrapper drives it. `rate` is on the scale where 0.5 is
// the normal speed and 1.0 the fastest.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    virtual void setAwaitSpeakCompletion(bool await) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setLanguage(const QString &locale) = 0;
    virtual void setSpeechRate(double rate) = 0;
    // Completes once the text is handed over, or at its end when awaiting completion.
    virtual QCoro::Task<void> speak(QString text) = 0;
    virtual void stop() = 0;
};

using SpeechEngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

// A speech engine's own calls, any of which may block for good (a desktop service behind
// them): made, driven and destroyed only on a worker thread. `rate` as for SpeechEngine.
class BlockingSpeechVoice {
public:
    enum class State { Ready, Speaking, Error };
    virtual ~BlockingSpeechVoice() = default;
    virtual void setVolume(double volume) = 0;
    virtual void setLanguage(const QString &locale) = 0;
    virtual void setSpeechRate(double rate) = 0;
    // Hands the text over; throws PlatformError when refused.
    virtual void say(const QString &text) = 0;
    virtual void stop() = 0;
    // Told each state change, on the worker thread; set before the first call.
    std::function<void(State)> stateChanged;
};
// Called on the worker thread; throws when there is no such voice.
using BlockingSpeechVoiceFactory = std::function<std::unique_ptr<BlockingSpeechVoice>()>;

struct SpeechWorkerOptions {
    // A call into the voice not back within this counts the voice as stalled for good.
    qint64 callLimitMs = 3000;
    // How long a spoken text may take to begin before an awaited speech counts as over.
    qint64 startLimitMs = 5000;
    // Told once, on the caller's thread, when the voice stalls or cannot be made.
    std::function<void()> onGivenUp;
};

// Drives the voice on a thread of its own with queued calls; its state changes come back to the
// caller's thread, which never waits for it. Once a call has stalled (or the voice could not be
// made), `fallback` (made on the caller's thread) speaks instead. A stuck worker is left behind:
// never waited for, never destroyed.
std::unique_ptr<SpeechEngine> makeWorkerSpeechEngine(BlockingSpeechVoiceFactory voice, SpeechEngineFactory fallback,
                                                     SpeechWorkerOptions options = {});

// QtTextToSpeech over speech-dispatcher (espeak-ng voices), flite where speech-dispatcher does
// not answer; throws PlatformError when neither does. Speech-dispatcher is a service that may
// never answer, or stop answering at any time: it is asked once per run on a thread of its own
// (speechServiceAnswer), and nothing waits for its answer; until it has answered yes, flite
// speaks. Once it has, it is driven on a worker thread (makeWorkerSpeechEngine) and flite
// takes over for the rest of the run if it stalls.
std::unique_ptr<SpeechEngine> makePlatformSpeechEngine();
std::unique_ptr<SpeechEngine> makePlatformSpeechEngineGiven(QFuture<bool> speechServiceAnswer);
// Speech-dispatcher's answer; the first call asks it (and opens the audio backend module on
// its thread). Asked when a screen that plays card sounds opens (AudioController::prepare), so
// that it is known by the first card turned over, and at the latest by the first speech; not at
// start, where it would map the audio libraries for a learner who plays nothing.
QFuture<bool> speechServiceAnswer();

// "en" -> "en-US", "cn" -> "zh-CN", ...; other codes unchanged.
QString ttsLocaleOf(const QString &languageCode);
// Plain text without parenthesised or bracketed parts, "-" and ">", blanks collapsed.
QString ttsCleanText(const QString &text);

class TtsSpeech {
public:
    // Without a factory: the platform's speech (makePlatformSpeechEngine).
    explicit TtsSpeech(QString defaultLanguage, double volume = 1.0, SpeechEngineFactory factory = {});
    ~TtsSpeech();

    // The platform's speech asks its service ahead of the first text (speechServiceAnswer);
    // another factory has nothing to ask.
    void prepare();

    // True when the text was handed to the platform; false for a text empty once cleaned and
    // for any platform failure.
    QCoro::Task<bool> speak(QString text, double speed, bool awaitEnd, std::optional<QString> languageCode = std::nullopt);
    void setVolume(double volume);
    void stop();

    const QString &defaultLanguage() const { return _defaultLanguage; }
    double volume() const { return _volume; }

private:
    QString _defaultLanguage;
    double _volume;
    SpeechEngineFactory _factory;
    bool _platform;
    // Made on the first speak; shared so that a speech in progress keeps it.
    std::shared_ptr<SpeechEngine> _engine;
};

} // namespace tolva
