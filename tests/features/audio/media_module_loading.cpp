// The audio backend module is opened at the first sound, not when the application makes its
// audio at start: a start maps none of QtMultimedia's and QtTextToSpeech's libraries. A module
// that cannot be opened leaves the application without audio, never crashes it.
//
// Its own executable (tolva_media_loading_tests), which links neither QtMultimedia nor
// QtTextToSpeech (tolva_tests links them through the share program's code), and each case in a
// process of its own (CTest runs them so): the module, once open, stays open.

#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "features/product/current_course.h"
#include "features/audio/audio_providers.h"
#include "features/audio/media_module.h"
#include "features/audio/qt_audio_player.h"
#include "features/audio/tts_speech.h"
#include "features/audio/voice_recorder.h"
#include "support/course_db.h"
#include "support/qt_test_helpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

using namespace tolva;
using tolva::test::await;
using tolva::test::processUntil;

namespace {

// The libraries of ours and of Qt's that only the audio backend needs, as "a, b".
std::string audioLibrariesMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return "(no /proc/self/maps)";
    const QByteArray text = maps.readAll();
    std::string found;
    for (const char *name : {"libquendrel-media.so", "libQt6Multimedia.so", "libQt6TextToSpeech.so"})
        if (text.contains(name))
            found += (found.empty() ? "" : ", ") + std::string(name);
    return found;
}

bool isMapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

class FixedCourse : public CurrentCourse {
public:
    Course build() override { return Course(QStringLiteral("en")); }
};

// The audio as the application makes it at start: the current course's controller, read and
// watched through the providers (the root model follows whether a sound plays).
struct StartAudio {
    test::CourseDb course;
    ProviderContainer container{{databaseHolderProvider.overrideWith([db = course.db] { return std::make_unique<DbHolder>(db); }),
                                 courseProvider.overrideWith([] { return std::make_unique<FixedCourse>(); })}};
    AudioControllerPtr controller = container.read(audioControllerProvider);
    ProviderSubscription playing = container.listen(audioPlayingProvider, [](const AsyncValue<bool> &) {}, true);
    // Each card body has one.
    std::shared_ptr<VoiceRecorder> recorder = std::make_shared<VoiceRecorder>();

    ~StartAudio()
    {
        controller->release();
        recorder->dispose();
        // What the players leave to the event loop.
        processUntil([] { return false; }, 100);
    }
};

const QString kShippedSound = QStringLiteral("data/assets/sounds/en/sound/en_101001.mp3");

} // namespace

TEST(MediaModuleLoading, MakingTheAudioOpensNothingAndTheFirstSoundOpensTheModule)
{
    if (mediaBackendOpened())
        GTEST_SKIP() << "the module is already open: run each case in a process of its own";
    StartAudio audio;
    processUntil([] { return false; }, 200);
    EXPECT_EQ(audioLibrariesMapped(), "") << "nothing played yet";
    EXPECT_FALSE(mediaBackendOpened());

    // Whether this machine can play it or not, the sound opens the backend. A card's recording
    // (an MP3 file) plays without GStreamer.
    await(audio.controller->playback().playAsset(kShippedSound, 1.0, false), 20000);
    EXPECT_TRUE(mediaBackendOpened());
    EXPECT_EQ(audioLibrariesMapped(), "libquendrel-media.so, libQt6Multimedia.so, libQt6TextToSpeech.so");
    EXPECT_FALSE(isMapped("libgstreamer-1.0.so"));
}

// The module's time stretch (SoundTouch) is built to flush denormal numbers to zero, and sets it
// on the thread that loads it: whichever thread opens the module computes as before.
TEST(MediaModuleLoading, OpeningTheModuleLeavesTheThreadsArithmeticAsItWas)
{
    if (mediaBackendOpened())
        GTEST_SKIP() << "the module is already open: run each case in a process of its own";
    volatile double tiny = std::numeric_limits<double>::denorm_min();
    ASSERT_GT(tiny * 2.0, 0.0) << "denormal numbers before";
    ASSERT_TRUE(mediaBackend());
    EXPECT_TRUE(isMapped("libSoundTouch.so"));
    EXPECT_GT(tiny * 2.0, 0.0) << "denormal numbers after";
}

// A screen that plays card sounds asks speech-dispatcher when it opens, on a thread of its own:
// the module opens there, and the caller does not wait for it.
TEST(MediaModuleLoading, ASessionsPreparationOpensTheModuleOnAThreadOfItsOwn)
{
    if (mediaBackendOpened())
        GTEST_SKIP() << "the module is already open: run each case in a process of its own";
    StartAudio audio;
    audio.controller->prepare();
    EXPECT_TRUE(processUntil([] { return mediaBackendOpened(); }, 20000));
    EXPECT_EQ(audioLibrariesMapped(), "libquendrel-media.so, libQt6Multimedia.so, libQt6TextToSpeech.so");
}

// No module beside the executable, a file that is not a library, a library without the entry:
// the loader's reason is logged once, sounds fail, speech is not heard, recording counts as
// refused.
class UnopenableMediaModule : public ::testing::TestWithParam<const char *> {};

TEST_P(UnopenableMediaModule, LeavesTheApplicationWithoutAudio)
{
    if (mediaBackendOpened())
        GTEST_SKIP() << "the module is already open: run each case in a process of its own";
    QTemporaryDir dir;
    const QString kind = QLatin1String(GetParam());
    QString file = dir.filePath(QStringLiteral("libquendrel-media.so"));
    if (kind == QLatin1String("not a library")) {
        QFile text(file);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a shared object\n");
    } else if (kind == QLatin1String("no entry")) {
        // A real library, already mapped, that has no such function.
        file = QStringLiteral("libQt6Core.so.6");
    }
    setMediaModuleFileForTests(file);
    LogCapture log;
    StartAudio audio;

    EXPECT_FALSE(await(audio.controller->playback().playAsset(kShippedSound, 1.0, true), 5000));
    QtAudioPlayer player;
    EXPECT_THROW(await(player.load(QUrl(QStringLiteral("qrc:/assets/") + kShippedSound))), PlatformError);
    EXPECT_FALSE(player.hasMediaPlayer());
    EXPECT_FALSE(await(audio.controller->playback().speak(QStringLiteral("hello"), 1.0, true, std::nullopt), 5000));
    EXPECT_FALSE(await(audio.recorder->start({})));
    audio.controller->prepare();
    // The preparation asks speech-dispatcher on a thread of its own, which tries the module too.
    ASSERT_TRUE(processUntil([] { return speechServiceAnswer().isFinished(); }));
    tolva::test::processEvents();

    EXPECT_FALSE(mediaBackendOpened());
    EXPECT_EQ(audioLibrariesMapped().find("libquendrel-media.so"), std::string::npos);
    QStringList said;
    for (const auto &record : log.records())
        if (record.tag == QLatin1String("audio") && record.message.startsWith(QStringLiteral("Module audio non chargé")))
            said << record.message;
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(said.front().size(), QStringLiteral("Module audio non chargé, l'application reste sans son : ").size())
        << "with the loader's reason";
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenableMediaModule, ::testing::Values("missing", "not a library", "no entry"),
                         [](const auto &info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });
