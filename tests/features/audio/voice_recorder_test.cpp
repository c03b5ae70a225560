/*
 * Checks VoiceRecorder: how long a recording may last given the card's sound, that recordings go
 * into an owner-only cache folder, and how start, automatic stop, manual stop, playback and
 * dispose drive the recorder and player fakes. The fixture hands a fake recorder and a fake player
 * to the VoiceRecorder, keeping a log and a raw player pointer to inspect what was called. A fake
 * timer source is installed for each test, so the automatic stop fires only when the test advances
 * time. Calls that return futures are awaited before their effects are checked.
 */
#include "core/clock.h"
#include "core/storage/app_directories.h"
#include "features/audio/voice_recorder.h"
#include "support/audio_fakes.h"
#include "support/qt_test_helpers.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using namespace std::chrono_literals;
using tolva::test::await;

// Every row fits the larger of 10 s and the card's length plus 3,333,333 µs. For example, 8 s
// gives 11,333,333 µs, and no card or a zero-length card gives 10 s.
TEST(VoiceRecorder, RecordTimeFollowsTheCardSound)
{
    struct Case {
        std::optional<std::chrono::microseconds> card;
        std::chrono::microseconds time;
    } cases[] = {
        {std::nullopt, 10s},
        {2s, 10s},
        {6'666'667us, 10s}, // 6.666667 + 3.333333 is exactly 10
        {6'666'668us, 10'000'001us},
        {8s, 11'333'333us},
        {0us, 10s},
    };
    // The trace prints the card length in microseconds, or -1 when there is none.
    for (const auto &c : cases)
        EXPECT_EQ(VoiceRecorder::recordTimeFor(c.card), c.time) << (c.card ? c.card->count() : -1);
}

// privateCache returns the named folder inside the caches folder with group and other bits
// cleared. Asking again narrows a folder whose rights were widened, and it returns an empty string
// when a symbolic link stands at that name.
TEST(VoiceRecorder, TheRecordingFolderIsPrivate)
{
    const QString folder = dirs::privateCache(QStringLiteral("recording"));
    ASSERT_FALSE(folder.isEmpty());
    // The folder must lie under the caches directory itself, not just exist.
    EXPECT_TRUE(folder.startsWith(dirs::caches()));
    const auto permissions = QFileInfo(folder).permissions();
    EXPECT_TRUE(permissions & QFile::WriteOwner);
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                QFile::WriteOther | QFile::ExeOther));
    // A folder left wider is closed again.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Asking again gives the same path, and the read bit for others is gone.
    EXPECT_EQ(dirs::privateCache(QStringLiteral("recording")), folder);
    EXPECT_FALSE(QFileInfo(folder).permissions() & QFile::ReadOther);
    // A link planted in its place is refused.
    QTemporaryDir elsewhere;
    // The link is made under the caches folder with the name that is then requested.
    ASSERT_TRUE(QFile::link(elsewhere.path(), dirs::caches() + QStringLiteral("/planted")));
    // An empty result is how a refused folder is reported; the recorder treats an empty folder as
    // unable to record.
    EXPECT_TRUE(dirs::privateCache(QStringLiteral("planted")).isEmpty());
}

namespace {
// Members are built in order of declaration, so the temporary folder exists before the recorder
// takes its path.
struct RecorderFixture : ::testing::Test {
    QTemporaryDir folder;
    std::shared_ptr<test::RecorderLog> log = std::make_shared<test::RecorderLog>();
    // Ownership passes to the recorder through the unique_ptr below. The fixture keeps this raw
    // pointer only to read the player's calls and to drive its state.
    test::FakeAudioPlayer *player = new test::FakeAudioPlayer;
    std::shared_ptr<VoiceRecorder> recorder = std::make_shared<VoiceRecorder>(
        std::make_unique<test::FakeAudioRecorder>(log), std::unique_ptr<AudioPlayer>(player), folder.path());
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();

    // The fake timers are installed after the recorder is built but before any start, so the
    // automatic-stop timer is made on the fake.
    void SetUp() override { Timers::setInstance(timers); }
    void TearDown() override { Timers::setInstance(nullptr); }
    QString file() const { return folder.filePath(QStringLiteral("myrecording.m4a")); }
};
} // namespace

// With an 8 s card the limit is 11,333,333 µs. At 11,333 ms it has not passed, and one more
// millisecond passes it.
TEST_F(RecorderFixture, RecordsAndStopsOnItsOwn)
{
    int autoStops = 0;
    // The callback counts automatic stops; only the timer, not a manual stop, should call it.
    EXPECT_TRUE(await(recorder->start([&] { ++autoStops; }, 8s)));
    EXPECT_EQ(log->calls, QStringList{QStringLiteral("start ") + file()});
    EXPECT_EQ(log->format, RecordingFormat{});
    // Starting first stops the player, so an earlier recording that is still playing is silenced.
    EXPECT_EQ(player->calls, QStringList{QStringLiteral("stop")}) << "the previous recording is silenced";
    EXPECT_TRUE(recorder->recording());
    timers->advance(11'333);
    test::processEvents();
    EXPECT_EQ(autoStops, 0);
    // The automatic stop calls the fake recorder's stop, ends recording and leaves the file as the
    // last recording.
    timers->advance(1);
    ASSERT_TRUE(test::processUntil([&] { return autoStops == 1; }));
    EXPECT_EQ(log->calls.last(), QStringLiteral("stop"));
    EXPECT_FALSE(recorder->recording());
    EXPECT_EQ(recorder->lastRecording(), file());
}

// Stopping by hand removes the pending limit, so the recorder is stopped only once and the
// callback never runs.
TEST_F(RecorderFixture, AStopByHandCancelsTheAutomaticStop)
{
    int autoStops = 0;
    // With no card length the limit is 10 s; advancing 20 s later would have passed it.
    EXPECT_TRUE(await(recorder->start([&] { ++autoStops; })));
    await(recorder->stop());
    timers->advance(20'000);
    test::processEvents();
    EXPECT_EQ(autoStops, 0);
    EXPECT_EQ(log->calls.count(QStringLiteral("stop")), 1);
}

// Without microphone permission the fake recorder is never called. A start that fails leaves the
// recorder not recording, and both cases resolve to false.
TEST_F(RecorderFixture, RefusedMicrophoneOrFailedStartGivesFalse)
{
    log->permission = false;
    EXPECT_FALSE(await(recorder->start({})));
    EXPECT_TRUE(log->calls.isEmpty());
    log->permission = true;
    log->failStart = true;
    EXPECT_FALSE(await(recorder->start({})));
    EXPECT_FALSE(recorder->recording());

    // Without a private folder nothing is recorded anywhere.
    auto noFolder = std::make_shared<VoiceRecorder>(std::make_unique<test::FakeAudioRecorder>(log),
                                                    std::make_unique<test::FakeAudioPlayer>(), QString());
    log->failStart = false;
    log->calls.clear();
    EXPECT_FALSE(await(noFolder->start({})));
    EXPECT_TRUE(log->calls.isEmpty());
}

// Playback loads the single fixed recording file, stopping the player before loading and playing.
TEST_F(RecorderFixture, PlaysTheLastRecording)
{
    // Before any recording there is no file, so nothing is loaded.
    await(recorder->play());
    EXPECT_TRUE(player->loads.isEmpty()) << "nothing before a recording";
    await(recorder->start({}));
    await(recorder->stop());
    await(recorder->start({}));
    await(recorder->stop());
    EXPECT_EQ(log->calls.filter(QStringLiteral("start")).size(), 2);
    // Both starts name the same file, so the second recording overwrites the first.
    EXPECT_EQ(log->calls.filter(QStringLiteral("start")).removeDuplicates(), 1) << "a new recording replaces the file";
    await(recorder->play());
    EXPECT_EQ(player->loads, QList<QUrl>{QUrl::fromLocalFile(file())});
    EXPECT_EQ(player->calls.mid(player->calls.size() - 3),
              (QStringList{QStringLiteral("stop"), QStringLiteral("load"), QStringLiteral("play")}));
    recorder->stopPlayback();
    EXPECT_EQ(player->calls.last(), QStringLiteral("stop"));
}

// playingChanged is emitted on every player state, even a repeated one. Playing with an idle state
// still counts as playing, while a completed state or a false playing flag counts as not playing.
TEST_F(RecorderFixture, PlayingStreamCountsIdleAndKeepsRepeats)
{
    QSignalSpy spy(recorder.get(), &VoiceRecorder::playingChanged);
    player->setState({true, ProcessingState::ready});
    player->setState({true, ProcessingState::ready});
    player->setState({true, ProcessingState::idle});
    player->setState({true, ProcessingState::completed});
    player->setState({false, ProcessingState::ready});
    QList<bool> values;
    for (const auto &args : spy)
        values << args.at(0).toBool();
    // The five states map in order to true, true, true, false, false.
    EXPECT_EQ(values, (QList<bool>{true, true, true, false, false}));
}

// Dispose releases the fake recorder and cancels the pending automatic stop. After it, start
// resolves to false.
TEST_F(RecorderFixture, DisposeReleasesTheRecorderAndStopsTheTimer)
{
    int autoStops = 0;
    await(recorder->start([&] { ++autoStops; }));
    recorder->dispose();
    EXPECT_EQ(log->calls.last(), QStringLiteral("dispose"));
    timers->advance(20'000);
    test::processEvents();
    EXPECT_EQ(autoStops, 0);
    EXPECT_FALSE(await(recorder->start({})));
}
