#include "features/audio/tts_speech.h"
#include "support/audio_fakes.h"
#include "support/qt_test_helpers.h"

#include "core/clock.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace tolva;
using tolva::test::await;

TEST(TtsCleanText, RemovesMarkupNotesAndSigns)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"to (be) [fam.] well-known", "to wellknown"},
        {"<b>hello</b> <i>world</i>", "hello world"},
        {"a (b) (c) d", "a d"},
        {"(only)", ""},
        {"<span>[x]</span>", ""},
        {"x > y", "x y"},
        {"  many    blanks  ", "many blanks"},
        {"line\tkept(tab)", "line kept"}, // markup stripping turns the tab into a blank
        {"open (without end", "open (without end"},
        {"half-way - there", "halfway there"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ttsCleanText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(TtsLocaleOf, MapsTheCourseCodes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"en", "en-US"}, {"fr", "fr-FR"}, {"es", "es-ES"}, {"it", "it-IT"}, {"de", "de-DE"}, {"pt", "pt-BR"},
        {"ru", "ru-RU"}, {"cn", "zh-CN"}, {"jp", "ja-JP"}, {"ko", "ko-KR"}, {"ar", "ar-XA"}, {"pl", "pl-PL"},
        // The learning-language codes of Chinese and Japanese reach the platform unchanged.
        {"zh", "zh"}, {"ja", "ja"}, {"nl", "nl"}, {"", ""},
    };
    for (const auto &[code, locale] : cases)
        EXPECT_EQ(ttsLocaleOf(QLatin1String(code)), QLatin1String(locale)) << code;
}

namespace {
struct SpeechFixture : ::testing::Test {
    std::shared_ptr<test::SpeechLog> log = std::make_shared<test::SpeechLog>();
    TtsSpeech speech{QStringLiteral("fr"), 1.0, test::fakeSpeechFactory(log)};
};
} // namespace

TEST_F(SpeechFixture, SpeaksTheCleanedTextInTheCourseLocale)
{
    EXPECT_TRUE(await(speech.speak(QStringLiteral("<b>bonjour</b> (fam.)"), 1.0, true)));
    EXPECT_EQ(log->calls, (QStringList{QStringLiteral("await true"), QStringLiteral("volume 1"),
                                       QStringLiteral("language fr-FR"), QStringLiteral("rate 0.5"),
                                       QStringLiteral("speak bonjour")}));
    log->calls.clear();
    EXPECT_TRUE(await(speech.speak(QStringLiteral("hello"), 1.5, false, QStringLiteral("en"))));
    EXPECT_EQ(log->calls, (QStringList{QStringLiteral("await false"), QStringLiteral("volume 1"),
                                       QStringLiteral("language en-US"), QStringLiteral("rate 0.75"),
                                       QStringLiteral("speak hello")}));
    EXPECT_EQ(log->engines, 1) << "the engine is made once and kept";
}

TEST_F(SpeechFixture, NothingToSayOrNoEngineGivesFalse)
{
    EXPECT_FALSE(await(speech.speak(QStringLiteral("<br/>"), 1.0, false)));
    EXPECT_FALSE(await(speech.speak(QStringLiteral("(fam.)"), 1.0, false)));
    EXPECT_EQ(log->engines, 0) << "nothing was handed to the platform";

    log->failCreate = true;
    EXPECT_FALSE(await(speech.speak(QStringLiteral("bonjour"), 1.0, false)));
    log->failCreate = false;
    log->failSpeak = true;
    EXPECT_FALSE(await(speech.speak(QStringLiteral("bonjour"), 1.0, false)));
}

TEST_F(SpeechFixture, VolumeIsClampedAndAppliedOnceTheEngineExists)
{
    speech.setVolume(1.4);
    EXPECT_EQ(speech.volume(), 1.0);
    speech.setVolume(-1);
    EXPECT_EQ(speech.volume(), 0.0);
    speech.stop();
    EXPECT_TRUE(log->calls.isEmpty()) << "no engine yet";
    speech.setVolume(0.3);
    EXPECT_TRUE(await(speech.speak(QStringLiteral("x"), 1.0, false)));
    EXPECT_TRUE(log->calls.contains(QStringLiteral("volume 0.3")));
    log->calls.clear();
    speech.setVolume(0.6);
    speech.stop();
    EXPECT_EQ(log->calls, (QStringList{QStringLiteral("volume 0.6"), QStringLiteral("stop")}));
}

namespace {
// Lets something go (a service's answer, a stuck voice) from a thread of its own once the test
// says so, and only then: a call that waited for it would never return. So that such a call
// fails instead of hanging, it is let go all the same after a long while; the test then sees
// that it came first.
class LetGo {
public:
    explicit LetGo(std::function<void()> letGo)
        : _thread([this, letGo = std::move(letGo)] {
            std::unique_lock lock(_mutex);
            _cameFirst = !_told.wait_for(lock, std::chrono::minutes(1), [this] { return _now; });
            lock.unlock();
            letGo();
        })
    {
    }
    ~LetGo() { now(); }
    // Lets it go now (unless it already went) and waits until it has.
    void now()
    {
        {
            std::lock_guard lock(_mutex);
            _now = true;
        }
        _told.notify_all();
        if (_thread.joinable())
            _thread.join();
    }
    // It went before the test said so: what the test called waited for it.
    bool cameFirst()
    {
        now();
        return _cameFirst;
    }

private:
    std::mutex _mutex;
    std::condition_variable _told;
    bool _now = false;
    bool _cameFirst = false;
    std::thread _thread;
};
} // namespace

// Speech-dispatcher's answer is never waited for: before it comes, the engine is made without
// it (the first card turned over used to freeze for the whole limit).
TEST(SpeechEngineCreation, AServiceThatHasNotAnsweredYetIsNotWaitedFor)
{
    QPromise<bool> pending;
    pending.start();
    LetGo answer([&pending] {
        pending.addResult(false);
        pending.finish();
    });
    try {
        makePlatformSpeechEngineGiven(pending.future());
    } catch (const PlatformError &) {
        // No other engine on this machine: said at once all the same.
    }
    EXPECT_FALSE(answer.cameFirst()) << "the engine was made only once the service had answered";
}

namespace {
// A voice on the worker thread whose say either answers (Speaking, then Ready) or blocks until
// the test lets it go, as a speech service that stopped answering does.
struct VoiceGate {
    std::mutex mutex;
    std::condition_variable released;
    bool blockSay = false;
    bool open = false;
    QStringList calls;
    std::atomic<bool> gone{false};
    std::atomic<bool> onCallerThread{false};

    void log(const QString &call)
    {
        std::lock_guard lock(mutex);
        calls << call;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
    QStringList seen()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

class GatedVoice final : public BlockingSpeechVoice {
public:
    explicit GatedVoice(std::shared_ptr<VoiceGate> gate)
        : _gate(std::move(gate))
    {
    }
    ~GatedVoice() override { _gate->gone = true; }
    void setVolume(double volume) override { _gate->log(QStringLiteral("volume %1").arg(volume)); }
    void setLanguage(const QString &locale) override { _gate->log(QStringLiteral("language ") + locale); }
    void setSpeechRate(double rate) override { _gate->log(QStringLiteral("rate %1").arg(rate)); }
    void say(const QString &text) override
    {
        _gate->log(QStringLiteral("say ") + text);
        std::unique_lock lock(_gate->mutex);
        if (_gate->blockSay) {
            _gate->released.wait(lock, [this] { return _gate->open; });
            return;
        }
        lock.unlock();
        stateChanged(State::Speaking);
        stateChanged(State::Ready);
    }
    void stop() override { _gate->log(QStringLiteral("stop")); }

private:
    std::shared_ptr<VoiceGate> _gate;
};

// The call and start limits run on fake timers: they pass only when the test says so.
struct WorkerSpeechFixture : ::testing::Test {
    void SetUp() override { Timers::setInstance(timers); }
    void TearDown() override { Timers::setInstance(nullptr); }

    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<VoiceGate> gate = std::make_shared<VoiceGate>();
    std::shared_ptr<test::SpeechLog> fallbackLog = std::make_shared<test::SpeechLog>();
    int givenUp = 0;
    bool voiceFails = false;

    std::unique_ptr<TtsSpeech> makeSpeech(qint64 callLimitMs, qint64 startLimitMs)
    {
        return std::make_unique<TtsSpeech>(QStringLiteral("fr"), 1.0, [=, this] {
            SpeechWorkerOptions options{callLimitMs, startLimitMs, [this] { ++givenUp; }};
            const auto callerThread = QThread::currentThread();
            return makeWorkerSpeechEngine(
                [gate = gate, callerThread, fails = voiceFails]() -> std::unique_ptr<BlockingSpeechVoice> {
                    gate->onCallerThread = QThread::currentThread() == callerThread;
                    if (fails)
                        throw PlatformError(QStringLiteral("speech"), QStringLiteral("no voice"));
                    return std::make_unique<GatedVoice>(gate);
                },
                test::fakeSpeechFactory(fallbackLog), std::move(options));
        });
    }

    // Lets a blocked worker go and waits for it to end, so that nothing outlives the test.
    void releaseWorker()
    {
        gate->release();
        EXPECT_TRUE(test::processUntil([this] { return gate->gone.load(); }, 5000));
        drain();
    }
    // Lets an ended worker's thread be deleted.
    static void drain()
    {
        test::processUntil([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); return false; }, 100);
    }
};
} // namespace

// The voice is driven on a thread of its own, and its state changes end an awaited speech (no
// limit passes here).
TEST_F(WorkerSpeechFixture, AnAnsweringVoiceSpeaksOnItsThreadAndEndsAwaitedSpeech)
{
    auto speech = makeSpeech(5000, 20000);
    EXPECT_TRUE(await(speech->speak(QStringLiteral("<b>bonjour</b>"), 1.0, true)));
    EXPECT_TRUE(await(speech->speak(QStringLiteral("salut"), 1.0, true, QStringLiteral("en"))));
    EXPECT_FALSE(gate->onCallerThread.load());
    EXPECT_EQ(gate->seen(), (QStringList{QStringLiteral("volume 1"), QStringLiteral("language fr-FR"), QStringLiteral("rate 0.5"),
                                         QStringLiteral("say bonjour"), QStringLiteral("language en-US"),
                                         QStringLiteral("say salut")}));
    EXPECT_EQ(fallbackLog->engines, 0);
    EXPECT_EQ(givenUp, 0);
    speech.reset();
    releaseWorker();
}

// A voice that stops answering (speech-dispatcher without audio output) never holds up the
// caller: the awaited speech ends at the call limit, that text and later ones go to the
// fallback, and everything goes while the voice is still stuck.
TEST_F(WorkerSpeechFixture, AStalledVoiceGivesWayToTheFallbackAndIsLeftBehind)
{
    gate->blockSay = true;
    auto speech = makeSpeech(150, 20000);
    EXPECT_TRUE(await(speech->speak(QStringLiteral("un"), 1.0, false))) << "a speech not awaited returns at once";
    test::detail::Outcome<bool> deux;
    auto speaking = test::detail::settle(speech->speak(QStringLiteral("deux"), 1.0, true), &deux);
    test::processEvents();
    EXPECT_FALSE(deux.done) << "an awaited speech waits for the voice";
    EXPECT_EQ(givenUp, 0);
    timers->advance(150);
    ASSERT_TRUE(test::processUntil([&] { return deux.done; })) << "an awaited speech ends at the call limit";
    EXPECT_TRUE(deux.value.value_or(false));
    EXPECT_EQ(givenUp, 1);
    EXPECT_TRUE(await(speech->speak(QStringLiteral("trois"), 1.5, true)));
    speech->stop();
    EXPECT_EQ(fallbackLog->engines, 1);
    EXPECT_TRUE(fallbackLog->calls.contains(QStringLiteral("speak deux")));
    EXPECT_TRUE(fallbackLog->calls.contains(QStringLiteral("speak trois")));
    EXPECT_TRUE(fallbackLog->calls.contains(QStringLiteral("rate 0.75")));
    EXPECT_EQ(fallbackLog->calls.back(), QStringLiteral("stop"));
    EXPECT_FALSE(gate->seen().contains(QStringLiteral("say trois")));

    LetGo unstick([gate = gate] { gate->release(); });
    speech.reset();
    test::processEvents();
    EXPECT_FALSE(gate->gone.load());
    EXPECT_FALSE(unstick.cameFirst()) << "the stuck worker is not waited for";
    releaseWorker();
}

// Going before the limit with the voice stuck, or with a voice that could not be made.
TEST_F(WorkerSpeechFixture, GoingWithTheVoiceStuckOrMissingWaitsForNothing)
{
    gate->blockSay = true;
    auto speech = makeSpeech(5000, 20000);
    EXPECT_TRUE(await(speech->speak(QStringLiteral("un"), 1.0, false)));
    LetGo unstick([gate = gate] { gate->release(); });
    speech.reset();
    EXPECT_FALSE(unstick.cameFirst()) << "the stuck voice is not waited for";
    releaseWorker();

    voiceFails = true;
    speech = makeSpeech(5000, 20000);
    EXPECT_TRUE(await(speech->speak(QStringLiteral("deux"), 1.0, true)));
    EXPECT_EQ(givenUp, 1);
    EXPECT_TRUE(fallbackLog->calls.contains(QStringLiteral("speak deux")));
    speech.reset();
    drain();
}
