// The real platform path: QtMultimedia (GStreamer) plays a shipped sound to its end, and the
// recorder writes into the private folder. Without a sound card GStreamer's automatic sink falls
// back to a clocked fake sink, so playback still takes the sound's real time.

#include "features/audio/platform_audio_playback.h"
#include "features/audio/qt_audio_player.h"
#include "features/audio/qt_audio_recorder.h"
#include "features/audio/voice_recorder.h"
#include "core/async.h"
#include "support/audio_fakes.h"
#include "support/qt_test_helpers.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <limits>
#include <optional>
#include <vector>

using namespace tolva;
using tolva::test::await;

TEST(AudioPlatform, PlaysAShippedCardSoundToItsEnd)
{
    if (!QMediaPlayer().isAvailable())
        GTEST_SKIP() << "no QtMultimedia backend on this machine";
    auto engine = std::make_shared<PlatformAudioPlayback>(
        std::make_shared<TtsSpeech>(QStringLiteral("en"), 1.0, test::fakeSpeechFactory(std::make_shared<test::SpeechLog>())));
    QSignalSpy playing(engine.get(), &AudioPlayback::playingChanged);
    QElapsedTimer clock;
    clock.start();
    qint64 startedAt = -1;
    QObject::connect(engine.get(), &AudioPlayback::playingChanged, engine.get(), [&](bool now) {
        if (now && startedAt < 0)
            startedAt = clock.elapsed();
    });
    // "hello", 0.73 s long.
    EXPECT_TRUE(await(engine->playAsset(QStringLiteral("data/assets/sounds/en/sound/en_101001.mp3"), 1.0, true), 20000));
    const qint64 endedAt = clock.elapsed();
    ASSERT_GE(startedAt, 0) << "the playing stream said true";
    EXPECT_GE(endedAt - startedAt, 600) << "awaited until the sound ended";
    ASSERT_TRUE(test::processUntil([&] { return playing.size() >= 2; }));
    EXPECT_FALSE(playing.last().at(0).toBool());
    EXPECT_EQ(engine->cardPlayer().state().processing, ProcessingState::completed);

    // A copy in the cache ("file:") plays the same way. GStreamer does not always learn the
    // length of so short a sound; when it does, it is the sound's.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("en_101001.mp3"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/assets/data/assets/sounds/en/sound/en_101001.mp3"), copy));
    EXPECT_TRUE(await(engine->playUrl(QUrl::fromLocalFile(copy).toString(), 1.0, true), 20000));
    if (const auto duration = engine->currentDuration())
        EXPECT_NEAR(double(duration->count()), 733'560.0, 60'000.0);

    // A missing shipped file and a file that is no sound fail.
    EXPECT_FALSE(await(engine->playAsset(QStringLiteral("data/assets/sounds/en/sound/en_1.mp3"), 1.0, true)));
    EXPECT_FALSE(await(engine->playAsset(QStringLiteral("content/tolva_content_fr_en.json"), 1.0, true), 20000));
}

namespace {
// Loads and plays a shipped sound, then drops the player's only owner once play() returned.
QCoro::Task<void> playThenDropPlayer(std::shared_ptr<std::unique_ptr<QtAudioPlayer>> owner, std::shared_ptr<bool> dropped)
{
    try {
        co_await (*owner)->load(QUrl(QStringLiteral("qrc:/assets/data/assets/sounds/en/sound/en_101001.mp3")));
        co_await (*owner)->play();
    } catch (...) {
    }
    owner->reset();
    *dropped = true;
}
} // namespace

// A waiter may drop the player it waited on (a card's recorder goes with its card). Resumed
// inside one of the media player's signals, it would free the player under the backend, which
// goes on using it once the signal returns: waiters resume from the event loop instead.
TEST(AudioPlatform, AWaiterThatDropsThePlayerResumesOutsideTheBackendsSignals)
{
    if (!QMediaPlayer().isAvailable())
        GTEST_SKIP() << "no QtMultimedia backend on this machine";
    for (const bool stopEarly : {true, false}) {
        SCOPED_TRACE(stopEarly ? "stopped while playing" : "played to its end");
        auto owner = std::make_shared<std::unique_ptr<QtAudioPlayer>>(std::make_unique<QtAudioPlayer>());
        auto dropped = std::make_shared<bool>(false);
        QtAudioPlayer *player = owner->get();
        startDetached(playThenDropPlayer(owner, dropped));
        if (stopEarly) {
            ASSERT_TRUE(test::processUntil([&] { return player->state().playing; }, 20000));
            // The stop ends play() at once; its waiter must not run inside stop().
            player->stop();
            EXPECT_FALSE(*dropped);
        }
        ASSERT_TRUE(test::processUntil([&] { return *dropped; }, 20000));
        // The backend's messages that were still on their way arrive.
        test::processUntil([] { return false; }, 300);
    }
}

// The multimedia backend starts with the first sound, not with the player (which the root
// model makes at start), and a released player holds nothing until the next sound.
TEST(AudioPlatform, TheMediaPlayerIsMadeAtTheFirstSoundAndFreedByRelease)
{
    QtAudioPlayer player;
    player.setVolume(0.5);
    player.setSpeed(1.5);
    player.pause();
    player.stop();
    EXPECT_FALSE(player.hasMediaPlayer()) << "nothing was played yet";
    EXPECT_EQ(player.state(), PlayerState{});
    EXPECT_FALSE(player.duration());
    player.release();
    if (!QMediaPlayer().isAvailable())
        GTEST_SKIP() << "no QtMultimedia backend on this machine";
    try {
        await(player.load(QUrl(QStringLiteral("qrc:/assets/data/assets/sounds/en/sound/en_101001.mp3"))));
    } catch (const PlatformError &) {
        // A machine without an audio output may refuse the file; the player was made all the same.
    }
    EXPECT_TRUE(player.hasMediaPlayer());
    player.release();
    EXPECT_FALSE(player.hasMediaPlayer());
    EXPECT_EQ(player.state().processing, ProcessingState::idle);
}

// A card's recording (a local MP3 file) plays without GStreamer, at the learner's speed and for
// the time the sound lasts at that speed, pauses and goes on, and gives way to the next sound.
TEST(AudioPlatform, ARecordingPlaysAtTheLearnersSpeedPausesAndGivesWay)
{
    const QUrl sound(QStringLiteral("qrc:/assets/data/assets/sounds/en/sound/en_101001.mp3"));
    QtAudioPlayer player;
    await(player.load(sound));
    EXPECT_EQ(player.state(), (PlayerState{false, ProcessingState::ready}));
    ASSERT_TRUE(player.duration());
    // "hello", 0.73 s long: decoded whole, its length is known before it plays.
    EXPECT_NEAR(double(player.duration()->count()), 733'000.0, 60'000.0);

    // A sound server starts its output a little late (a fresh one up to a second and a half):
    // the speeds are told apart by how long each play lasts against the others. The module takes
    // the speeds that the settings offer (0.3 to 1.0): a faster one plays at the normal speed, a
    // tiny one (which asked the time stretch for terabytes) at the slowest, and one that is no
    // number leaves the speed as it was.
    const struct {
        double asked;
        double played;
    } speeds[] = {{1.0, 1.0}, {0.5, 0.5}, {2.0, 1.0}, {1.0, 1.0}, {1e-7, 0.3}, {std::numeric_limits<double>::quiet_NaN(), 0.3}};
    std::vector<qint64> lasted;
    for (const auto &speed : speeds) {
        SCOPED_TRACE(speed.asked);
        await(player.load(sound));
        player.setSpeed(speed.asked);
        QElapsedTimer clock;
        clock.start();
        await(player.play(), 20000);
        lasted.push_back(clock.elapsed());
        EXPECT_GE(double(lasted.back()), 733.0 / speed.played * 0.85) << "heard to its end";
        EXPECT_EQ(player.state(), (PlayerState{false, ProcessingState::completed}));
    }
    EXPECT_GT(lasted[1], lasted[0] + 400) << "half as fast";
    EXPECT_GT(lasted[4], lasted[1] + 400) << "slower again";

    // Paused for half a second on the way: it ends that much later.
    player.setSpeed(1.0);
    await(player.load(sound));
    QElapsedTimer clock;
    clock.start();
    startDetached(player.play());
    ASSERT_TRUE(test::processUntil([&] { return clock.elapsed() >= 200; }));
    player.pause();
    EXPECT_EQ(player.state(), (PlayerState{false, ProcessingState::ready}));
    test::processUntil([] { return false; }, 500);
    EXPECT_EQ(player.state().processing, ProcessingState::ready) << "a pause is no end";
    startDetached(player.play());
    ASSERT_TRUE(test::processUntil([&] { return player.state().processing == ProcessingState::completed; }, 20000));
    EXPECT_GE(clock.elapsed(), 733 * 0.85 + 500);

    // A new sound while one plays: the first play ends at once, the second sound loads.
    await(player.load(sound));
    bool firstEnded = false;
    startDetached([](QtAudioPlayer &p, bool &done) -> QCoro::Task<void> {
        co_await p.play();
        done = true;
    }(player, firstEnded));
    ASSERT_TRUE(test::processUntil([&] { return player.state().playing; }));
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("en_101001.mp3"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/assets/data/assets/sounds/en/sound/en_101001.mp3"), copy));
    await(player.load(QUrl::fromLocalFile(copy)));
    test::processEvents();
    EXPECT_TRUE(firstEnded) << "the first play ends with the load of the next sound";
    EXPECT_EQ(player.state(), (PlayerState{false, ProcessingState::ready}));
    player.stop();
    EXPECT_EQ(player.state(), PlayerState{});

    // The speed changes again while the sound is being stretched for the first one: it plays at
    // the last one.
    await(player.load(sound));
    player.setSpeed(0.8);
    QElapsedTimer restarted;
    restarted.start();
    startDetached(player.play());
    player.setSpeed(0.4);
    ASSERT_TRUE(test::processUntil([&] { return player.state().processing == ProcessingState::completed; }, 20000));
    EXPECT_GE(restarted.elapsed(), 733 / 0.4 * 0.85);
}

// GStreamer is set up before the backend starts it, by the first sound and the first source that
// is not a local MP3 file: MP3 goes to the mpg123 decoder rather than libav's (whose plugin maps
// the whole codec library), and no camera provider is started.
TEST(AudioPlatform, TheBackendPrefersMpg123AndStartsNoCameraProvider)
{
    // Alone in its process (as CTest runs it), nothing has started GStreamer yet. The decoders'
    // ranks are given to GStreamer when it starts: a test of this process that started it first
    // leaves nothing to check.
    if (dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_NOLOAD))
        GTEST_SKIP() << "GStreamer was started before this test, by another test of the process";
    QtAudioPlayer player;
    await(player.load(QUrl(QStringLiteral("qrc:/assets/data/assets/sounds/en/sound/en_101001.mp3"))));
    EXPECT_FALSE(dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_NOLOAD)) << "a card's recording needs no GStreamer";
    QTemporaryDir dir;
    QFile other(dir.filePath(QStringLiteral("other.wav")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QByteArray("RIFF\x24\x08\x00\x00WAVEfmt ", 16) + QByteArray(400, '\0'));
    other.close();
    try {
        await(player.load(QUrl::fromLocalFile(other.fileName())), 20000);
    } catch (const PlatformError &) {
        // Not a whole sound; GStreamer was asked all the same.
    }
    void *gst = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!gst)
        GTEST_SKIP() << "no GStreamer on this machine";
    const auto registry = reinterpret_cast<void *(*)()>(dlsym(gst, "gst_registry_get"));
    const auto lookup = reinterpret_cast<void *(*)(void *, const char *)>(dlsym(gst, "gst_registry_lookup_feature"));
    const auto getRank = reinterpret_cast<unsigned (*)(void *)>(dlsym(gst, "gst_plugin_feature_get_rank"));
    const auto unref = reinterpret_cast<void (*)(void *)>(dlsym(gst, "gst_object_unref"));
    ASSERT_TRUE(registry && lookup && getRank && unref);
    const auto rank = [&](const char *name) -> std::optional<unsigned> {
        void *feature = lookup(registry(), name);
        if (!feature)
            return std::nullopt;
        const unsigned value = getRank(feature);
        unref(feature);
        return value;
    };
    bool checked = false;
    if (const auto cameras = rank("v4l2deviceprovider")) {
        EXPECT_EQ(*cameras, 0u) << "a provider ranked none is not started";
        checked = true;
    }
    if (const auto light = rank("mpg123audiodec")) {
        for (const char *heavy : {"avdec_mp3", "avdec_mp3float"}) {
            if (const auto other = rank(heavy)) {
                EXPECT_GT(*light, *other) << heavy;
                checked = true;
            }
        }
    }
    dlclose(gst);
    if (!checked)
        GTEST_SKIP() << "neither the camera provider nor both MP3 decoders are installed";
}

// Each card body has a recorder, and most cards are never recorded: the capture session (a
// pipeline of the backend) is made by a recording only and goes with it (it holds the microphone
// open), and a disposed recorder does not record.
TEST(AudioPlatform, TheRecorderHoldsACaptureSessionOnlyWhileItRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take.m4a"));
    QtAudioRecorder recorder;
    const bool canRecord = await(recorder.hasPermission());
    EXPECT_FALSE(await(recorder.stop())) << "nothing was recorded";
    EXPECT_FALSE(recorder.hasCaptureSession());
    if (canRecord) {
        await(recorder.start(RecordingFormat{}, path));
        EXPECT_TRUE(recorder.hasCaptureSession());
        await(recorder.stop());
        EXPECT_FALSE(recorder.hasCaptureSession()) << "the microphone closes with the recording";
        // And the next recording opens it again.
        await(recorder.start(RecordingFormat{}, path));
        EXPECT_TRUE(recorder.hasCaptureSession());
        EXPECT_TRUE(await(recorder.stop()));
        EXPECT_FALSE(recorder.hasCaptureSession());
    }
    recorder.dispose();
    EXPECT_FALSE(recorder.hasCaptureSession());
    EXPECT_THROW(await(recorder.start(RecordingFormat{}, path)), PlatformError);
    EXPECT_FALSE(recorder.hasCaptureSession());
}

TEST(AudioPlatform, RecordsIntoThePrivateFolder)
{
    auto recorder = std::make_shared<VoiceRecorder>();
    ASSERT_FALSE(recorder->folder().isEmpty());
    if (QMediaDevices::audioInputs().isEmpty()) {
        EXPECT_FALSE(await(recorder->start({})));
        GTEST_SKIP() << "no audio input on this machine: the microphone counts as refused and start() gave false";
    }
    // Over PulseAudio the recorder reports "recording" about a second before the first data
    // arrives (on two loaded cores, at times not within ten seconds), and a file that got no
    // data holds no audio track: longer recordings then, until one holds audio.
    QByteArray bytes;
    for (const int recordMs : {3000, 10000, 30000}) {
        ASSERT_TRUE(await(recorder->start({})));
        bool waited = false;
        QTimer::singleShot(recordMs, [&] { waited = true; });
        ASSERT_TRUE(test::processUntil([&] { return waited; }, recordMs + 5000));
        await(recorder->stop());
        ASSERT_TRUE(recorder->lastRecording());
        const QFileInfo file(*recorder->lastRecording());
        EXPECT_EQ(file.absolutePath(), QFileInfo(recorder->folder()).absoluteFilePath());
        EXPECT_EQ(file.fileName(), QStringLiteral("myrecording.m4a"));
        QFile written(file.absoluteFilePath());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        bytes = written.readAll();
        if (bytes.contains("mp4a"))
            break;
    }
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("ftyp")) << "an MPEG-4 file";
    EXPECT_TRUE(bytes.contains("mp4a")) << "with AAC audio";
}
