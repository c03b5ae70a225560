/*
 * Drives PlatformAudioPlayback through two fake players, one for card sounds and one for interface
 * sounds, plus a speech factory that writes into a shared log, and checks the calls each fake
 * records. A card sound runs stop, load, speed and play on the card player, while interface sounds
 * touch only the other player. Playback tasks are awaited with the test helpers; a task asked to
 * wait for the end finishes only on completion or on a stop. The last test covers playDetached,
 * which logs platform failures under the audio tag and leaves interruptions unlogged.
 */
#include "core/log.h"
#include "features/audio/platform_audio_playback.h"
#include "features/audio/play_detached.h"
#include "support/audio_fakes.h"
#include "support/qt_test_helpers.h"

#include <QSignalSpy>

#include <limits>

#include <gtest/gtest.h>

using namespace tolva;
using tolva::test::await;
using tolva::test::processUntil;

namespace {

// Each test gets a fresh engine and fresh fakes; no state carries over between tests.
struct EngineFixture : ::testing::Test {
    std::shared_ptr<test::SpeechLog> log = std::make_shared<test::SpeechLog>();
    // The engine takes ownership through unique_ptr, so these raw pointers stay valid only as long
    // as engine lives, which is the whole test.
    test::FakeAudioPlayer *card = new test::FakeAudioPlayer;
    test::FakeAudioPlayer *ui = new test::FakeAudioPlayer;
    std::shared_ptr<PlatformAudioPlayback> engine = std::make_shared<PlatformAudioPlayback>(
        std::make_shared<TtsSpeech>(QStringLiteral("en"), 1.0, test::fakeSpeechFactory(log)),
        std::unique_ptr<AudioPlayer>(card), std::unique_ptr<AudioPlayer>(ui));
};

} // namespace

TEST_F(EngineFixture, PlaysAShippedFileFromTheAssets)
{
    // An asset path is mapped under qrc:/assets/, as the next line checks; false means the task
    // does not wait for the sound to end.
    EXPECT_TRUE(await(engine->playAsset(QStringLiteral("data/assets/sounds/en/sound/en_1.mp3"), 0.75, false)));
    EXPECT_EQ(card->loads, QList<QUrl>{QUrl(QStringLiteral("qrc:/assets/data/assets/sounds/en/sound/en_1.mp3"))});
    // The player is stopped before loading, so the new sound replaces any earlier one, and the
    // speed is set before play.
    EXPECT_EQ(card->calls, (QStringList{QStringLiteral("stop"), QStringLiteral("load"), QStringLiteral("speed 0.75"),
                                        QStringLiteral("play")}));
}

// Whoever asks, the player gets a speed that the settings offer (0.3 to 1.0); a tiny one would ask
// the time stretch for terabytes, and one that is no number plays at the normal speed.
TEST_F(EngineFixture, PlaysAtASpeedThatTheSettingsOffer)
{
    // played is the exact call text the fake records, so clamped values show up as the limits 0.3
    // and 1.
    const struct {
        double asked;
        const char *played;
    } cases[] = {
        {0.75, "speed 0.75"}, {0.3, "speed 0.3"}, {1.0, "speed 1"},
        {0.2, "speed 0.3"}, {1e-7, "speed 0.3"}, {1e-300, "speed 0.3"}, {std::numeric_limits<double>::denorm_min(), "speed 0.3"},
        {1.5, "speed 1"}, {1e300, "speed 1"},
        {0.0, "speed 1"}, {-0.5, "speed 1"},
        {std::numeric_limits<double>::quiet_NaN(), "speed 1"}, {std::numeric_limits<double>::infinity(), "speed 1"},
        {-std::numeric_limits<double>::infinity(), "speed 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        // Cleared on each pass so that contains() sees only this case's calls.
        card->calls.clear();
        EXPECT_TRUE(await(engine->playUrl(QStringLiteral("file:///sounds/en_1.mp3"), c.asked, false)));
        EXPECT_TRUE(card->calls.contains(QLatin1String(c.played))) << card->calls.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(EngineFixture, FailuresGiveFalse)
{
    // The fake fails loads of these exact URLs; the asset name on the next line maps onto the
    // first of them.
    card->unplayable << QUrl(QStringLiteral("qrc:/assets/missing.mp3")) << QUrl(QStringLiteral("https://down.test/x.mp3"));
    EXPECT_FALSE(await(engine->playAsset(QStringLiteral("missing.mp3"), 1, false)));
    // An https address is accepted and loaded; it fails only because the fake refuses it.
    EXPECT_FALSE(await(engine->playUrl(QStringLiteral("https://down.test/x.mp3"), 1, false)));
    // Paths and addresses from content never leave the assets or reach other schemes.
    card->loads.clear();
    EXPECT_FALSE(await(engine->playAsset(QStringLiteral("../../etc/passwd"), 1, false)));
    EXPECT_FALSE(await(engine->playAsset(QStringLiteral("/etc/passwd"), 1, false)));
    EXPECT_FALSE(await(engine->playUrl(QStringLiteral("ftp://x.test/a.mp3"), 1, false)));
    // Plain http is refused like ftp, while https (above) and file URLs are allowed.
    EXPECT_FALSE(await(engine->playUrl(QStringLiteral("http://x.test/a.mp3"), 1, false)));
    // All four refusals happen before anything reaches the player.
    EXPECT_TRUE(card->loads.isEmpty());
}

TEST_F(EngineFixture, AwaitingTheEndCompletesOnlyWhenTheSoundEnded)
{
    bool done = false;
    // The coroutine takes the engine by value, so it stays alive while the task is suspended; flag
    // shows whether the await has returned yet.
    auto playing = [](std::shared_ptr<PlatformAudioPlayback> e, bool *flag) -> QCoro::Task<bool> {
        const bool ok = co_await e->playUrl(QStringLiteral("file:///tmp/a.mp3"), 1, true);
        *flag = true;
        co_return ok;
    }(engine, &done);
    // Lets the coroutine run up to its wait, so that done being false means it is really waiting
    // and not merely unstarted.
    test::processEvents();
    EXPECT_FALSE(done);
    card->complete();
    EXPECT_TRUE(await(std::move(playing)));

    // A stop (another card) ends the wait too.
    done = false;
    auto second = [](std::shared_ptr<PlatformAudioPlayback> e, bool *flag) -> QCoro::Task<bool> {
        const bool ok = co_await e->playUrl(QStringLiteral("file:///tmp/b.mp3"), 1, true);
        *flag = true;
        co_return ok;
    }(engine, &done);
    test::processEvents();
    EXPECT_FALSE(done);
    // A stop ends the wait with true, like a completed sound.
    engine->stop();
    EXPECT_TRUE(await(std::move(second)));
}

TEST_F(EngineFixture, PlayingStreamDropsRepeatsAndEndsAtCompletionOrIdle)
{
    QSignalSpy spy(engine.get(), &AudioPlayback::playingChanged);
    // The stream emits true while the player plays in any state but completed or idle. Traced:
    // loading gives true, ready and buffering repeat it and are dropped, completed gives false,
    // the paused ready repeats false, playing ready gives true, idle gives false.
    card->setState({true, ProcessingState::loading});
    card->setState({true, ProcessingState::ready});
    card->setState({true, ProcessingState::buffering});
    card->setState({true, ProcessingState::completed});
    card->setState({false, ProcessingState::ready});
    card->setState({true, ProcessingState::ready});
    card->setState({true, ProcessingState::idle});
    QList<bool> values;
    for (const auto &args : spy)
        values << args.at(0).toBool();
    EXPECT_EQ(values, (QList<bool>{true, false, true, false}));
}

TEST_F(EngineFixture, InterfaceSoundsUseTheirOwnPlayer)
{
    await(engine->playUrl(QStringLiteral("file:///tmp/a.mp3"), 1, false));
    card->calls.clear();
    await(engine->playUiAsset(QStringLiteral("sounds/pageflipping.mp3")));
    EXPECT_TRUE(card->calls.isEmpty()) << "the card sound goes on";
    EXPECT_EQ(ui->loads, QList<QUrl>{QUrl(QStringLiteral("qrc:/assets/sounds/pageflipping.mp3"))});
    ui->unplayable << QUrl(QStringLiteral("qrc:/assets/sounds/none.mp3"));
    // The interface sound is refused by the fake, yet the await still returns normally.
    await(engine->playUiAsset(QStringLiteral("sounds/none.mp3"))); // never fails
}

TEST_F(EngineFixture, VolumeStopPauseAndResume)
{
    engine->setVolume(0.5);
    // Only the volume call is recorded; setting the volume issues no other player call.
    EXPECT_EQ(card->calls, QStringList{QStringLiteral("volume 0.5")});
    EXPECT_TRUE(await(engine->speak(QStringLiteral("x"), 1, false, std::nullopt)));
    // The volume set before speaking also reaches the speech engine.
    EXPECT_TRUE(log->calls.contains(QStringLiteral("volume 0.5"))) << "the speech volume follows";
    log->calls.clear();
    card->calls.clear();
    engine->stop();
    // One stop halts both speech and the card player.
    EXPECT_EQ(log->calls, QStringList{QStringLiteral("stop")});
    EXPECT_EQ(card->calls, QStringList{QStringLiteral("stop")});
    engine->pause();
    engine->resume();
    // mid(1) skips the leading "stop" left from the stop above.
    EXPECT_EQ(card->calls.mid(1), (QStringList{QStringLiteral("pause"), QStringLiteral("play")}));
    card->knownDuration = std::chrono::milliseconds(1500);
    // The duration comes back in microseconds: 1500 ms is 1,500,000 µs.
    EXPECT_EQ(engine->currentDuration(), std::chrono::microseconds(1'500'000));
}

TEST(PlayDetached, LogsPlatformFailuresAndIgnoresInterruptions)
{
    test::FakeAudioPlayer player;
    LogCapture logs;
    playDetached(player);
    // An interrupted play, as by a call, writes nothing under the audio tag.
    player.failPlay(std::make_exception_ptr(PlaybackInterrupted(QStringLiteral("call"))));
    test::processEvents();
    EXPECT_TRUE(logs.withTag(QStringLiteral("audio")).empty());
    playDetached(player);
    player.failPlay(std::make_exception_ptr(PlatformError(QStringLiteral("-11800"), QStringLiteral("decoder"))));
    // The failure is logged asynchronously, so the test waits for the entry instead of checking
    // right away.
    ASSERT_TRUE(processUntil([&] { return !logs.withTag(QStringLiteral("audio")).empty(); }));
    EXPECT_TRUE(logs.contains(QStringLiteral("audio"), QStringLiteral("Lecture refusée par le système")));
}
