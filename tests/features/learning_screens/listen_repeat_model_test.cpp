/*
 * Tests the listen-and-repeat body model over a fake recorder and player, fake timers and a card
 * sound whose length each test picks. A recording starts asynchronously: the test toggles it, then
 * waits until the model reports it is recording. From there it ends in one of three ways. The
 * automatic stop, timed from the card sound, and a stop by hand both play the take. Next and
 * turning the card end it without playback. The model gets a recorder from a factory, so tests can
 * check that a new card is given a new recorder and that the old one is disposed.
 */
#include "features/learning_screens/listen_repeat_model.h"

#include "core/clock.h"
#include "design_system/tolva_haptics.h"
#include "support/audio_fakes.h"
#include "support/qt_test_helpers.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A listen-and-repeat body over a fake recorder and player, fake timers, and a card sound of a
// chosen length.
struct ListenRepeatFixture : ::testing::Test {
    // Declared before both recorders: members are built in declaration order, so folder.path() is
    // valid when the recorders are made from it.
    QTemporaryDir folder;
    std::shared_ptr<tolva::test::RecorderLog> log = std::make_shared<tolva::test::RecorderLog>();
    // Ownership passes to the recorder's unique_ptr below; the fixture keeps this raw pointer only
    // to read the fake's calls and to complete its playback.
    tolva::test::FakeAudioPlayer *player = new tolva::test::FakeAudioPlayer;
    std::shared_ptr<tolva::VoiceRecorder> recorder = std::make_shared<tolva::VoiceRecorder>(
        std::make_unique<tolva::test::FakeAudioRecorder>(log), std::unique_ptr<tolva::AudioPlayer>(player),
        folder.path());
    std::shared_ptr<tolva::FakeTimers> timers = std::make_shared<tolva::FakeTimers>();
    std::optional<std::chrono::microseconds> cardSound;
    std::unique_ptr<tolva::ListenRepeatModel> model;
    // Counts the model's calls to the recorder factory: the first call gets `recorder`, every
    // later call gets `nextRecorder`.
    int recorders = 0;
    std::shared_ptr<tolva::test::RecorderLog> nextLog = std::make_shared<tolva::test::RecorderLog>();
    std::shared_ptr<tolva::VoiceRecorder> nextRecorder = std::make_shared<tolva::VoiceRecorder>(
        std::make_unique<tolva::test::FakeAudioRecorder>(nextLog), std::make_unique<tolva::test::FakeAudioPlayer>(),
        folder.path());

    void SetUp() override
    {
        // The fake timers are installed before the model is built, so advance() drives the model's
        // automatic stop.
        tolva::Timers::setInstance(timers);
        // Clears the haptics recorded by earlier tests, so callNames() only shows this test's
        // haptics.
        tolva::TolvaHaptics::instance().clear();
        model = std::make_unique<tolva::ListenRepeatModel>(
            nullptr, nullptr, [this] { return recorders++ == 0 ? recorder : nextRecorder; }, [this] { return cardSound; });
    }
    void TearDown() override
    {
        // The model is destroyed while the fake timers are still installed, before the instance is
        // cleared.
        model.reset();
        tolva::Timers::setInstance(nullptr);
    }
    void startRecording()
    {
        model->toggleRecording();
        // The start is not immediate, so the helper waits until the model reports recording.
        ASSERT_TRUE(tolva::test::processUntil([&] { return model->recording(); }));
    }
    // Each playback of a take is one "play" call on the fake player.
    int takePlays() const { return int(player->calls.count(QStringLiteral("play"))); }
};

TEST_F(ListenRepeatFixture, RecordingStopsByItselfAfterTheCardSoundAndPlaysTheTake)
{
    struct Case {
        std::optional<std::chrono::microseconds> sound;
        qint64 stopsAfterMs;
    };
    // The expected stop time per card sound: 8 s gives 11,334 ms, while a 2 s sound and no sound
    // both give 10,000 ms. The cases share one model, so the plays are counted relative to
    // `playsBefore`.
    for (const Case c : {Case{8s, 11'334}, Case{2s, 10'000}, Case{std::nullopt, 10'000}}) {
        SCOPED_TRACE(c.stopsAfterMs);
        cardSound = c.sound;
        const int playsBefore = takePlays();
        startRecording();
        EXPECT_FALSE(model->hasTake());
        // One millisecond short of the stop, the model must still be recording; the next
        // millisecond must end it.
        timers->advance(c.stopsAfterMs - 1);
        tolva::test::processEvents();
        EXPECT_TRUE(model->recording());
        timers->advance(1);
        ASSERT_TRUE(tolva::test::processUntil([&] { return !model->recording(); }));
        ASSERT_TRUE(tolva::test::processUntil([&] { return takePlays() == playsBefore + 1; }));
        EXPECT_TRUE(model->hasTake());
        // Ends the take's playback so the next case starts from an idle player.
        player->complete();
    }
}

TEST_F(ListenRepeatFixture, StoppingByHandPlaysTheTakeAndFollowsItsPlayback)
{
    startRecording();
    // A second toggle while recording is the stop by hand.
    model->toggleRecording();
    ASSERT_TRUE(tolva::test::processUntil([&] { return takePlays() == 1; }));
    EXPECT_FALSE(model->recording());
    EXPECT_TRUE(model->hasTake());
    EXPECT_TRUE(model->takePlaying()) << "the right-hand button is highlighted while the take plays";
    player->complete();
    ASSERT_TRUE(tolva::test::processUntil([&] { return !model->takePlaying(); }));
    // The automatic stop of the finished recording never fires.
    timers->advance(20'000);
    tolva::test::processEvents();
    EXPECT_EQ(log->calls.count(QStringLiteral("stop")), 1);
}

TEST_F(ListenRepeatFixture, NextStopsTheRecordingWithoutPlaybackThenAsksForTheSwipeOnce)
{
    QSignalSpy swipes(model.get(), &tolva::ListenRepeatModel::swipeRequested);
    startRecording();
    // The second next() arrives while the first stop is still pending; it must not produce a
    // second swipe or a second stop.
    model->next();
    model->next();
    ASSERT_TRUE(tolva::test::processUntil([&] { return swipes.size() == 1; }));
    EXPECT_EQ(swipes.first().first().toInt(), 1);
    EXPECT_FALSE(model->recording());
    EXPECT_EQ(log->calls.count(QStringLiteral("stop")), 1);
    EXPECT_EQ(takePlays(), 0) << "no playback of the take";
    tolva::test::processEvents();
    EXPECT_EQ(swipes.size(), 1) << "one swipe, so one answer, per card";
    // The only haptic is the single flip: the stop itself adds none.
    EXPECT_EQ(tolva::TolvaHaptics::instance().callNames(), QStringList{QStringLiteral("flip")});
}

TEST_F(ListenRepeatFixture, TurningTheCardEndsTheRecordingWithoutPlayback)
{
    startRecording();
    model->turnCard();
    ASSERT_TRUE(tolva::test::processUntil([&] { return !model->recording(); }));
    EXPECT_EQ(takePlays(), 0);
    EXPECT_TRUE(model->hasTake());
}

TEST_F(ListenRepeatFixture, ARefusedMicrophoneKeepsTheRecordButton)
{
    log->permission = false;
    model->toggleRecording();
    tolva::test::processEvents();
    EXPECT_FALSE(model->recording());
    EXPECT_FALSE(model->hasTake());
}

TEST_F(ListenRepeatFixture, TheNextCardStartsWithAFreshRecorderAndFlags)
{
    QSignalSpy swipes(model.get(), &tolva::ListenRepeatModel::swipeRequested);
    // Preview arguments are an id map, a flag and a count; the second preview below shows another
    // card id.
    model->showPreview({{QStringLiteral("id"), 1}}, false, 2);
    startRecording();
    model->next();
    ASSERT_TRUE(tolva::test::processUntil([&] { return swipes.size() == 1; }));
    model->showPreview({{QStringLiteral("id"), 2}}, false, 1);
    // Showing the new card called the factory a second time, so the model now holds
    // `nextRecorder`.
    EXPECT_EQ(recorders, 2);
    EXPECT_TRUE(log->calls.contains(QStringLiteral("dispose"))) << "the previous card's recorder is released";
    EXPECT_FALSE(model->hasTake()) << "no take of the previous card";
    model->next();
    ASSERT_TRUE(tolva::test::processUntil([&] { return swipes.size() == 2; })) << "the new card may leave";
}

TEST_F(ListenRepeatFixture, TheBodyGoingAwayCancelsTheAutomaticStop)
{
    startRecording();
    // Destroying the model disposes its recorder at once. The 20 s advance then checks that no
    // pending stop plays a take afterwards.
    model.reset();
    EXPECT_TRUE(log->calls.contains(QStringLiteral("dispose")));
    timers->advance(20'000);
    tolva::test::processEvents();
    EXPECT_EQ(takePlays(), 0);
}

} // namespace

namespace {

// Without a microphone (none answers, or its use is refused) the record button says so.
TEST_F(ListenRepeatFixture, ARecordingThatCannotStartIsSaid)
{
    // Covers both ways a start can fail: with refused false the microphone is allowed but fails to
    // start, and with refused true permission is denied. The spy is made anew each pass, so each
    // case must produce exactly one notice with non-empty text.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        log->failStart = !refused;
        log->permission = !refused;
        QSignalSpy notices(model.get(), &tolva::LearnBodyModel::noticeRequested);
        model->toggleRecording();
        ASSERT_TRUE(tolva::test::processUntil([&] { return notices.count() == 1; }));
        EXPECT_FALSE(notices.front().front().toString().isEmpty());
        EXPECT_FALSE(model->recording());
    }
}

} // namespace
