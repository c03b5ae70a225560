/*
 * Tests DialogPlayer and its HandoffCountdown. The player plays a dialog's lines one after another
 * through an AudioController. When the last line ends, it runs a countdown before handing off to
 * the next DialogMode. The fixture uses a playback that holds each sound until the test finishes
 * it, and timers that move only when advanced. The tests cover ordering, stop, replay, pause,
 * countdown pause, step changes and destruction.
 */
#include "features/dialogs_screens/dialog_player.h"

#include "features/course_database/settings_repository.h"
#include "features/learning_screens/session_fixture.h"
#include "support/audio_fakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tolva;

// The player over a real audio controller whose sounds last until the test ends them, and
// timers that move only when told.
class DialogPlayerTest : public test::SessionTest {
protected:
    // Fake timers are installed before the player is built. The advance callback records each next
    // mode, and the player gets three lines with ids 11, 12 and 13.
    void SetUp() override
    {
        SessionTest::SetUp();
        Timers::setInstance(timers);
        makeContainer();
        audio = std::make_shared<AudioController>(SoundLocator(QStringLiteral("en"), QStringLiteral("en")), playback,
                                                  container->read(settingsRepositoryProvider),
                                                  std::make_shared<test::FakeSoundCache>());
        player = std::make_unique<DialogPlayer>(audio);
        player->setAdvance([this](DialogMode next) { advances.push_back(next); });
        std::vector<DialogLine> lines;
        for (qint64 id : {11, 12, 13}) {
            DialogLine line;
            line.card.card.id = id;
            line.card.card.original = QStringLiteral("line %1").arg(id);
            lines.push_back(line);
        }
        player->setLines(lines);
    }
    // The player is released before the audio controller, and the fake timers are uninstalled only
    // after both are gone.
    void TearDown() override
    {
        player.reset();
        audio.reset();
        Timers::setInstance(nullptr);
        SessionTest::TearDown();
    }

    // The sound address the "en" locator is expected to request for a card id.
    static QString soundOf(qint64 id) { return QStringLiteral("asset data/assets/sounds/en/sound/en_%1.mp3").arg(id); }
    // Waits until `count` sounds were started and one is playing.
    void untilSounds(int count)
    {
        ASSERT_TRUE(test::processUntil([&] { return playback->sounds().size() == count && playback->pending() == 1; }))
            << playback->calls.join(QLatin1Char('|')).toStdString();
    }
    // Plays all three lines in audio mode, finishing each held sound, and waits until the player
    // reports finished.
    void playToTheEnd()
    {
        player->begin(DialogMode::audio);
        for (int i = 1; i <= 3; ++i) {
            untilSounds(i);
            playback->finish();
        }
        ASSERT_TRUE(test::processUntil([&] { return player->finished(); }));
    }
    // Events are processed after advancing so timer callbacks run before the next check.
    void tick(qint64 ms)
    {
        timers->advance(ms);
        test::processEvents();
    }

    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<test::HeldPlayback> playback = std::make_shared<test::HeldPlayback>();
    AudioControllerPtr audio;
    std::unique_ptr<DialogPlayer> player;
    std::vector<DialogMode> advances;
};

// The countdown starts at 1.0 and loses 0.01 per tick, so the hundredth tick returns true at 0.0.
// A paused tick neither moves nor returns true, and reset restores 1.0 unpaused.
TEST(HandoffCountdownTest, TicksDownInTenthsAndStandsStillWhilePaused)
{
    HandoffCountdown countdown;
    EXPECT_DOUBLE_EQ(countdown.fraction(), 1.0);
    for (int i = 0; i < 99; ++i)
        ASSERT_FALSE(countdown.tick()) << i;
    EXPECT_DOUBLE_EQ(countdown.fraction(), 0.01);
    countdown.togglePause();
    EXPECT_FALSE(countdown.tick());
    EXPECT_DOUBLE_EQ(countdown.fraction(), 0.01) << "a paused countdown does not move";
    countdown.togglePause();
    EXPECT_TRUE(countdown.tick());
    EXPECT_DOUBLE_EQ(countdown.fraction(), 0.0);
    countdown.reset();
    EXPECT_DOUBLE_EQ(countdown.fraction(), 1.0);
    EXPECT_FALSE(countdown.paused());
}

// Each line starts only after the previous sound is finished. After the last one, the countdown
// runs for 10 000 ms: 5000 ms leaves 0.5, and the advance comes exactly at 5000 + 4900 + 100.
TEST_F(DialogPlayerTest, PlaysTheLinesInOrderEachToItsEndThenCountsDownToTheNextStep)
{
    player->begin(DialogMode::audioOst);
    // begin starts nothing synchronously. The first sound comes on a later event-loop pass.
    EXPECT_EQ(playback->sounds().size(), 0) << "nothing before the first frame";
    for (qint64 id : {11, 12, 13}) {
        untilSounds(int(id - 10));
        EXPECT_EQ(playback->sounds().last(), soundOf(id));
        EXPECT_EQ(player->lineIndex(), int(id - 11));
        EXPECT_TRUE(player->playing());
        EXPECT_FALSE(player->finished());
        test::processEvents();
        EXPECT_EQ(playback->sounds().size(), int(id - 10)) << "the next line waits for the end of this one";
        playback->finish();
    }
    ASSERT_TRUE(test::processUntil([&] { return player->finished(); }));
    EXPECT_FALSE(player->playing());
    EXPECT_DOUBLE_EQ(player->progress(), 1.0);
    EXPECT_TRUE(player->countdownRunning());

    tick(5000);
    EXPECT_DOUBLE_EQ(player->countdownFraction(), 0.5);
    tick(4900);
    EXPECT_TRUE(advances.empty());
    tick(100);
    // The step after audioOst is audioTrad.
    EXPECT_EQ(advances, std::vector<DialogMode>{DialogMode::audioTrad}) << "the step after subtitles in the learned language";
    EXPECT_FALSE(player->countdownRunning());
    tick(20000);
    EXPECT_EQ(advances.size(), 1u) << "one advance only";
}

TEST_F(DialogPlayerTest, ACancelledPlayThroughNeverPlaysAnotherLineOrHandsOff)
{
    // Stop while each line plays: the sound ends, and neither that run nor its hand-off goes on.
    for (int line = 1; line <= 3; ++line) {
        SCOPED_TRACE(line);
        playback->calls.clear();
        player->begin(DialogMode::audio);
        for (int i = 1; i < line; ++i) {
            untilSounds(i);
            playback->finish();
        }
        untilSounds(line);
        player->stop();
        EXPECT_EQ(playback->pending(), 0) << "stop ends the sound";
        tick(20000);
        EXPECT_EQ(playback->sounds().size(), line);
        EXPECT_FALSE(player->finished());
        EXPECT_FALSE(player->countdownRunning());
        EXPECT_TRUE(advances.empty());
    }
}

TEST_F(DialogPlayerTest, ReplayDuringPlaybackLeavesOnlyTheNewPlayThrough)
{
    player->begin(DialogMode::audio);
    untilSounds(1);
    playback->finish();
    untilSounds(2);
    player->replay();
    // The old run's sound ends late: it must not go on to line 13.
    playback->finish();
    ASSERT_TRUE(test::processUntil([&] { return playback->sounds().size() == 3 && playback->pending() == 1; }));
    test::processEvents();
    EXPECT_EQ(playback->sounds(), (QStringList{soundOf(11), soundOf(12), soundOf(11)}));
    EXPECT_EQ(player->lineIndex(), 0);
}

TEST_F(DialogPlayerTest, PausingTheCountdownHoldsTheAdvanceAndStartNowAdvancesAtOnce)
{
    playToTheEnd();
    // After 3000 of 10 000 ms, 0.7 remains. While paused, 30 s changes nothing. After resuming,
    // the advance comes after the remaining 7000 ms (6900 + 100).
    tick(3000);
    player->toggleCountdownPause();
    EXPECT_TRUE(player->countdownPaused());
    tick(30000);
    EXPECT_TRUE(advances.empty());
    EXPECT_DOUBLE_EQ(player->countdownFraction(), 0.7);
    player->toggleCountdownPause();
    tick(6900);
    EXPECT_TRUE(advances.empty()) << "resumes from the time that was left";
    tick(100);
    // The step after audio is audioOst.
    EXPECT_EQ(advances, std::vector<DialogMode>{DialogMode::audioOst});

    advances.clear();
    playback->calls.clear();
    player->replay();
    for (int i = 1; i <= 3; ++i) {
        untilSounds(i);
        playback->finish();
    }
    ASSERT_TRUE(test::processUntil([&] { return player->finished(); }));
    // startNow advances at once and ends the countdown.
    player->startNow();
    EXPECT_EQ(advances, std::vector<DialogMode>{DialogMode::audioOst});
    EXPECT_FALSE(player->countdownRunning());
}

TEST_F(DialogPlayerTest, AnAdvancedStepPlaysAgainFromTheFirstLineAndTheCardStepPlaysNothing)
{
    playToTheEnd();
    playback->calls.clear();
    // Setting a new step ends the running countdown and plays again from the first line.
    player->setStep(DialogMode::audioOst);
    EXPECT_FALSE(player->countdownRunning()) << "the hand-off ends with the step";
    untilSounds(1);
    EXPECT_EQ(playback->sounds(), QStringList{soundOf(11)});
    EXPECT_TRUE(player->playing());

    player->stop();
    playback->calls.clear();
    // The chooseCard step starts no sound, even after 20 s of ticks.
    player->setStep(DialogMode::chooseCard);
    tick(20000);
    EXPECT_TRUE(playback->sounds().isEmpty());
}

TEST_F(DialogPlayerTest, TheFinishedStepHasNoNextStep)
{
    // The lines still play in the finished step, but neither the countdown nor startNow gives an
    // advance.
    player->begin(DialogMode::finished);
    for (int i = 1; i <= 3; ++i) {
        untilSounds(i);
        playback->finish();
    }
    ASSERT_TRUE(test::processUntil([&] { return player->finished(); }));
    tick(10000);
    player->startNow();
    EXPECT_TRUE(advances.empty());
}

TEST_F(DialogPlayerTest, PauseAndResumeHoldTheSoundAndAStoppedRunStartsAtItsLine)
{
    player->begin(DialogMode::audio);
    untilSounds(1);
    playback->finish();
    untilSounds(2);
    EXPECT_TRUE(player->showsPause());
    // playPause pauses the held sound without ending it, and a second call resumes it.
    player->playPause();
    EXPECT_TRUE(player->paused());
    EXPECT_FALSE(player->showsPause());
    EXPECT_EQ(playback->calls.last(), QStringLiteral("pause"));
    EXPECT_EQ(playback->pending(), 1) << "pausing keeps the sound where it is";
    player->playPause();
    EXPECT_EQ(playback->calls.last(), QStringLiteral("resume"));
    EXPECT_TRUE(player->showsPause());

    // Not paused and not playing: play resumes from the line it stopped at.
    player->stop();
    playback->calls.clear();
    player->playPause();
    untilSounds(1);
    EXPECT_EQ(playback->sounds(), QStringList{soundOf(12)});
}

TEST_F(DialogPlayerTest, DisposalStopsTheSoundAndTheCountdown)
{
    player->begin(DialogMode::audio);
    untilSounds(1);
    // Destroying the player stops its sound, and no later line starts.
    player.reset();
    EXPECT_EQ(playback->pending(), 0);
    EXPECT_EQ(playback->calls.last(), QStringLiteral("stop"));
    tick(20000);
    EXPECT_EQ(playback->sounds().size(), 1);

    player = std::make_unique<DialogPlayer>(audio);
    player->setAdvance([this](DialogMode next) { advances.push_back(next); });
    DialogLine line;
    line.card.card.id = 11;
    player->setLines({line});
    player->begin(DialogMode::audio);
    // `calls` was not cleared, so the single line of the new player is the second sound.
    // Destroying the player while its countdown runs gives no advance.
    untilSounds(2);
    playback->finish();
    ASSERT_TRUE(test::processUntil([&] { return player->countdownRunning(); }));
    player.reset();
    tick(20000);
    EXPECT_TRUE(advances.empty());
}

} // namespace
