#include "features/audio/tts_speech.h"
#include "support/audio_fakes.h"
#include "support/qt_test_helpers.h"

#include <QElapsedTimer>
#include <QPromise>

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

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

// Speech-dispatcher's answer is never waited for: before it comes, the engine is made without
// it (the first card turned over used to freeze for the whole limit).
TEST(SpeechEngineCreation, AServiceThatHasNotAnsweredYetIsNotWaitedFor)
{
    QPromise<bool> pending;
    pending.start();
    QElapsedTimer clock;
    clock.start();
    try {
        makePlatformSpeechEngineGiven(pending.future());
    } catch (const PlatformError &) {
        // No other engine on this machine: said at once all the same.
    }
    EXPECT_LT(clock.elapsed(), 1000);
    pending.finish();
}

// A speech service that never answers must not freeze the application: the engine is first
// asked elsewhere, and given up past its limit.
TEST(SpeechEngineCreation, AProbeThatNeverAnswersIsGivenUpAtItsLimit)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(answersWithin([released] { released.wait(); return true; }, 200));
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_LT(clock.elapsed(), 2000);
    release.set_value();

    EXPECT_TRUE(answersWithin([] { return true; }, 2000));
    EXPECT_FALSE(answersWithin([] { return false; }, 2000));
    EXPECT_FALSE(answersWithin([]() -> bool { throw std::runtime_error("no engine"); }, 2000));
}
