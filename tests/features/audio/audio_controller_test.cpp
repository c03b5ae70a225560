/*
 * Tests how the audio controller picks a source for a card: bundled asset, cached file, remote URL
 * or text-to-speech. It runs against a local sound server, a file cache in a temporary directory
 * and a fake playback that records each call as a text line. The fixture builds the server,
 * locator, cache and controller in SetUp, in that order, so the controller sees the server's
 * locator. The tests also cover cancellation, the offline notice, the clamping of settings,
 * prefetching, and the providers that hand out the controller per course.
 */
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "features/audio/audio_controller.h"
#include "features/audio/audio_providers.h"
#include "features/audio/sound_cache_io.h"
#include "features/product/current_course.h"
#include "support/audio_fakes.h"
#include "support/course_db.h"
#include "support/local_sound_store.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using tolva::test::await;
using tolva::test::processUntil;

namespace {

// Only the id and text are set; every other field keeps its default.
CardRow card(qint64 id, QString text = QStringLiteral("hello"))
{
    CardRow c;
    c.id = id;
    c.original = std::move(text);
    return c;
}

struct ControllerFixture : ::testing::Test {
    test::CourseDb course;
    QTemporaryDir served;
    QTemporaryDir cacheRoot;
    test::LocalSoundStore store{served.path()};
    // This placeholder is replaced in SetUp by the locator the store hands out once it listens.
    SoundLocator locator{QStringLiteral("en"), QStringLiteral("en"), QString()};
    SettingsRepositoryPtr settings = std::make_shared<SettingsRepository>(course.db);
    std::shared_ptr<test::FakePlayback> playback = std::make_shared<test::FakePlayback>();
    std::shared_ptr<FileSoundCache> cache;
    std::shared_ptr<AudioController> controller;

    // The cache and controller are made after the locator is replaced, so the controller uses the
    // store's URLs rather than the placeholder.
    void SetUp() override
    {
        ASSERT_TRUE(store.listen());
        locator = store.locator(QStringLiteral("en"), QStringLiteral("en"));
        cache = std::make_shared<FileSoundCache>(cacheRoot.filePath(QStringLiteral("card_sounds")));
        controller = std::make_shared<AudioController>(locator, playback, settings, cache);
    }

    std::optional<AudioSource> play(const CardRow &c, IsCancelled cancelled = {})
    {
        return await(controller->playCard(c, false, std::move(cancelled)));
    }
    QString bundled(qint64 id) const { return locator.bundledSoundPath(id); }
    QString remote(qint64 id) const { return locator.s3SoundUrl(id); }
    // Drops volume calls and keeps the first two space-separated words, so "asset path 1 now"
    // becomes "asset path". Tests can then compare the source kind and target without the rate.
    QStringList plays() const
    {
        QStringList out;
        for (const auto &c : playback->calls)
            if (!c.startsWith(QStringLiteral("volume")))
                out << c.section(QLatin1Char(' '), 0, 1);
        return out;
    }
    // Writes the bytes straight to the file path the cache would use, creating the directory
    // first, as if a copy had been downloaded earlier.
    void putCached(qint64 id, const QByteArray &bytes)
    {
        QDir().mkpath(cache->directory());
        QFile f(cache->cacheFilePath(locator.soundFileName(id)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace

TEST_F(ControllerFixture, AShippedSoundPlaysFirst)
{
    // The fake plays only assets listed here, so the first attempt succeeds.
    playback->playableAssets << bundled(12);
    const auto source = play(card(12));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->toString(), QStringLiteral("BundledSound(data/assets/sounds/en/sound/en_12.mp3)"));
    // The volume is set first, then the asset plays at rate 1.
    EXPECT_EQ(playback->calls, (QStringList{QStringLiteral("volume 1"),
                                            QStringLiteral("asset data/assets/sounds/en/sound/en_12.mp3 1 now")}));
}

TEST_F(ControllerFixture, ARemoteSoundPlaysAndIsCachedForTheNextTime)
{
    store.putSound(locator, 12, QByteArray(3000, 'm'));
    playback->playableUrls << remote(12);
    const auto first = play(card(12));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, AudioSource::Kind::remote);
    // The bundled asset is tried first and fails because it is not listed as playable, so the
    // remote URL follows.
    EXPECT_EQ(plays(), (QStringList{QStringLiteral("asset ") + bundled(12), QStringLiteral("url ") + remote(12)}));
    // The copy is written after play returns, so the test spins the event loop until it appears.
    ASSERT_TRUE(processUntil([&] { return cache->cachedFileUrl(QStringLiteral("en_12.mp3")).has_value(); }));
    EXPECT_EQ(store.requestCount(test::LocalSoundStore::soundPath(locator, 12)), 1);

    playback->calls.clear();
    const auto second = play(card(12));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, AudioSource::Kind::cached);
    EXPECT_EQ(second->value, *cache->cachedFileUrl(QStringLiteral("en_12.mp3")));
    EXPECT_EQ(plays(), QStringList{QStringLiteral("url ") + second->value});
}

TEST_F(ControllerFixture, ADamagedCopyIsThrownAwayUnlessTheCallerLeft)
{
    // With files refusing to play, the cached copy fails and the bundled asset is the fallback;
    // the failed copy is deleted.
    playback->filesPlay = false;
    playback->playableAssets << bundled(12);
    putCached(12, "not audio");
    const auto source = play(card(12));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->kind, AudioSource::Kind::bundled);
    EXPECT_FALSE(cache->cachedFileUrl(QStringLiteral("en_12.mp3")));

    // Cancelled during the cached attempt: the copy stays and nothing else is tried.
    putCached(13, "maybe audio");
    bool cancelled = false;
    playback->calls.clear();
    // The callback answers false on its first call and true on every later one. The check before
    // the cached attempt passes and the check after it reports cancellation, so the copy is kept
    // and only one play was tried.
    auto playing = controller->playCard(card(13), false, [&] {
        const bool now = cancelled;
        cancelled = true; // the caller leaves once the cached copy was tried
        return now;
    });
    EXPECT_EQ(await(std::move(playing)), std::nullopt);
    EXPECT_TRUE(cache->cachedFileUrl(QStringLiteral("en_13.mp3")));
    EXPECT_EQ(plays().size(), 1);
}

TEST_F(ControllerFixture, CancelledBeforeTheFirstAttemptPlaysNothing)
{
    playback->playableAssets << bundled(12);
    // A cancellation seen before any attempt stops even the cached copy from being tried.
    EXPECT_EQ(play(card(12), [] { return true; }), std::nullopt);
    EXPECT_TRUE(plays().isEmpty());
    putCached(12, "audio");
    EXPECT_EQ(play(card(12), [] { return true; }), std::nullopt);
    EXPECT_TRUE(plays().isEmpty());
}

TEST_F(ControllerFixture, CardsWithoutRecordingAreSpokenAtOnce)
{
    // This card has no recording, so it goes straight to speech; plays() shows only "speak my"
    // because it keeps two words.
    CardRow own = card(90000001, QStringLiteral("my word"));
    auto source = play(own);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->toString(), QStringLiteral("TtsSound(my word)"));
    EXPECT_EQ(plays(), QStringList{QStringLiteral("speak my")});

    CardRow edited = card(12, QStringLiteral("edited"));
    // With a linked card and its own sound file, the edited card is spoken. With the sound "keep"
    // it uses the bundled recording again.
    edited.linkedCard = QStringLiteral("90000044");
    edited.sound = QStringLiteral("mine.m4a");
    playback->playableAssets << bundled(12);
    EXPECT_EQ(play(edited)->kind, AudioSource::Kind::tts);
    edited.sound = QStringLiteral("keep");
    EXPECT_EQ(play(edited)->kind, AudioSource::Kind::bundled);

    // Nothing at all plays: none.
    playback->speechWorks = false;
    EXPECT_EQ(play(own), std::nullopt);
}

TEST_F(ControllerFixture, OneOfflineNoticePerRunOfRemoteFailures)
{
    QSignalSpy notices(controller.get(), &AudioController::recordingUnavailable);
    // With connections refused, both the remote play and the probe that follows fail.
    store.setRefuse(true); // no connection: the play fails and the probe gets no answer
    EXPECT_EQ(play(card(21))->kind, AudioSource::Kind::tts);
    // The notice is emitted after the probe, not during play, hence the wait.
    ASSERT_TRUE(processUntil([&] { return notices.size() == 1; }));
    EXPECT_EQ(play(card(22))->kind, AudioSource::Kind::tts);
    test::processEvents();
    EXPECT_EQ(notices.size(), 1) << "no second notice in the same run";

    // A remote sound that plays arms the notice again.
    store.setRefuse(false);
    store.putSound(locator, 23, "x");
    playback->playableUrls << remote(23);
    // A remote play that succeeds arms the notice again, so the next failure emits a second one.
    EXPECT_EQ(play(card(23))->kind, AudioSource::Kind::remote);
    store.setRefuse(true);
    EXPECT_EQ(play(card(24))->kind, AudioSource::Kind::tts);
    ASSERT_TRUE(processUntil([&] { return notices.size() == 2; }));
}

TEST_F(ControllerFixture, AFileMissingOnTheStoreIsNoConnectionProblem)
{
    QSignalSpy notices(controller.get(), &AudioController::recordingUnavailable);
    const QByteArray path = test::LocalSoundStore::soundPath(locator, 31);
    // The store is reachable but has no sound 31, so the remote attempt fails without any notice.
    EXPECT_EQ(play(card(31))->kind, AudioSource::Kind::tts);
    ASSERT_TRUE(processUntil([&] { return store.requestCount(path) == 1; }));
    ASSERT_TRUE(processUntil([&] { return controller->offlineNoticeArmed(); })) << "the probe's 404 arms it again";
    test::processEvents();
    EXPECT_EQ(notices.size(), 0);
    // The 404 armed the notice again: the next failure probes again.
    EXPECT_EQ(play(card(31))->kind, AudioSource::Kind::tts);
    // A second request proves that the re-armed notice led to a second probe.
    ASSERT_TRUE(processUntil([&] { return store.requestCount(path) == 2; }));
    test::processEvents();
    EXPECT_EQ(notices.size(), 0);
}

TEST_F(ControllerFixture, SettingsAreReadOnEveryUseAndClamped)
{
    // The expected values give the rules: a rate that cannot be parsed, is not finite, or is zero
    // or negative falls back to 1.0. Other rates are clamped to 0.3–1.0, so "1e-7" plays at 0.3
    // and "1.5" at 1.0. Volume falls back to 1.0 when unparsable, not finite or empty, and is
    // otherwise clamped to 0–1, so "-2" plays at 0.
    struct Case {
        std::optional<const char *> rate;
        std::optional<const char *> volume;
        double playedRate;
        double playedVolume;
    } cases[] = {
        {std::nullopt, std::nullopt, 1.0, 1.0},
        {"0.75", "0.4", 0.75, 0.4},
        {"abc", "abc", 1.0, 1.0},
        {"nan", "inf", 1.0, 1.0},
        {"0", "", 1.0, 1.0},
        {"-0.5", "0.5", 1.0, 0.5},
        // Within the speeds that the settings offer (0.3 to 1.0): a tiny speed would ask the time
        // stretch for terabytes.
        {"1.5", "1.7", 1.0, 1.0},
        {" 1.25 ", "-2", 1.0, 0.0},
        {"0.3", "1", 0.3, 1.0},
        {"0.1", "1", 0.3, 1.0},
        {"1e-7", "1", 0.3, 1.0},
        {"1e-300", "1", 0.3, 1.0},
        {"1e300", "1", 1.0, 1.0},
    };
    playback->playableAssets << bundled(12);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate.value_or("none"));
        // Each case sets or removes both keys just before playing, so each play must read the
        // settings afresh.
        await(c.rate ? settings->setLocalParam(settings_keys::playbackRate, QString::fromUtf8(*c.rate))
                     : settings->removeLocalParam(settings_keys::playbackRate));
        await(c.volume ? settings->setLocalParam(settings_keys::playbackVolume, QString::fromUtf8(*c.volume))
                       : settings->removeLocalParam(settings_keys::playbackVolume));
        playback->calls.clear();
        play(card(12));
        // QString::arg on a double prints 1.0 as "1" and 0.75 as "0.75", matching the fake's text.
        EXPECT_EQ(playback->calls, (QStringList{QStringLiteral("volume %1").arg(c.playedVolume),
                                                QStringLiteral("asset %1 %2 now").arg(bundled(12)).arg(c.playedRate)}));
    }
}

TEST_F(ControllerFixture, SpeechAtTheLearnersSpeed)
{
    // Speech uses the stored speed and the given language. Whitespace-only text and a cancelled
    // request produce no call at all.
    await(settings->setVariable(settings_keys::speechSpeed, QStringLiteral("1.5")));
    await(controller->speakText(QStringLiteral("bonjour"), false, {}, QStringLiteral("fr")));
    await(controller->speakText(QStringLiteral("   "), false));
    await(controller->speakText(QStringLiteral("late"), false, [] { return true; }));
    EXPECT_EQ(playback->calls, QStringList{QStringLiteral("speak bonjour 1.5 fr")});
    EXPECT_EQ(await(controller->speechSpeed()), 1.5);
}

TEST_F(ControllerFixture, InterfaceSoundsFollowTheSoundEffectsSwitch)
{
    await(controller->playPageFlip());
    await(controller->playBonusUnlocked());
    // Once the switch is off, the next page flip records nothing.
    await(settings->setVariable(settings_keys::soundEffectsEnabled, QStringLiteral("false")));
    await(controller->playPageFlip());
    EXPECT_EQ(playback->calls, (QStringList{QStringLiteral("ui sounds/pageflipping.mp3"),
                                            QStringLiteral("ui sounds/bonusunlocked.mp3")}));
}

TEST_F(ControllerFixture, PrefetchSkipsWhatNeedsNoDownloadAndStopsAfterThreeFailures)
{
    for (qint64 id : {1, 2, 5, 9})
        store.putSound(locator, id, "sound");
    putCached(2, "already");
    CardRow own = card(90000003);
    CardRow edited = card(4);
    edited.linkedCard = QStringLiteral("90000004");
    // 1 ok, 2 cached, own and edited skipped, 3 fails, 5 ok (resets), 6, 7, 8 fail: stop before 9.
    std::vector<CardRow> cards{card(1), card(2), own, edited, card(3), card(5), card(6), card(7), card(8), card(9)};
    await(controller->prefetch(cards));
    QStringList asked;
    // Only the file name at the end of each request path is kept.
    for (const auto &r : store.requests())
        asked << QString::fromUtf8(r.path).section(QLatin1Char('/'), -1);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("en_1.mp3"), QStringLiteral("en_3.mp3"), QStringLiteral("en_5.mp3"),
                                  QStringLiteral("en_6.mp3"), QStringLiteral("en_7.mp3"), QStringLiteral("en_8.mp3")}));
    EXPECT_TRUE(cache->cachedFileUrl(QStringLiteral("en_5.mp3")));
    EXPECT_FALSE(cache->cachedFileUrl(QStringLiteral("en_9.mp3")));
    // The running flag is cleared once the prefetch stops.
    EXPECT_FALSE(controller->prefetchRunning());
}

TEST_F(ControllerFixture, OnePrefetchAtATime)
{
    store.putSound(locator, 1, "sound");
    store.putSound(locator, 2, "sound");
    // Holding keeps the first download unanswered, so the first prefetch stays running.
    store.setHold(true);
    auto first = controller->prefetch({card(1)});
    ASSERT_TRUE(processUntil([&] { return store.requests().size() == 1; }));
    EXPECT_TRUE(controller->prefetchRunning());
    // A prefetch started while another runs makes no request.
    await(controller->prefetch({card(2)})); // returns at once
    EXPECT_EQ(store.requests().size(), 1u);
    // Closing the store fails the held download, which lets the first prefetch finish.
    store.close(); // the held download fails
    await(std::move(first));
    EXPECT_FALSE(controller->prefetchRunning());
}

namespace {
// Supplies an English course as the starting course.
class FixedCourse : public CurrentCourse {
public:
    Course build() override { return Course(QStringLiteral("en")); }
};
} // namespace

TEST_F(ControllerFixture, StreamsOfTheCurrentController)
{
    auto fixed = controller;
    // The provider returns the fixture's controller, so signals emitted on it reach the listeners.
    ProviderContainer container({audioControllerProvider.overrideWith([fixed](Ref &) { return fixed; })});
    std::vector<bool> playing;
    std::vector<int> notices;
    auto a = container.listen(audioPlayingProvider, [&](const AsyncValue<bool> &v) {
        if (v.hasValue())
            playing.push_back(v.value());
    }, true);
    auto b = container.listen(recordingUnavailableProvider, [&](const AsyncValue<int> &v) {
        if (v.hasValue())
            notices.push_back(v.value());
    }, true);
    // Listeners hear the latest value of each turn of the event loop.
    emit playback->playingChanged(true);
    emit controller->recordingUnavailable();
    // Each pair of emits is awaited separately because a listener hears only the latest value of
    // each event-loop turn.
    ASSERT_TRUE(processUntil([&] { return playing.size() == 1 && notices.size() == 1; }));
    emit playback->playingChanged(false);
    emit controller->recordingUnavailable();
    ASSERT_TRUE(processUntil([&] { return playing.size() == 2 && notices.size() == 2; }));
    EXPECT_EQ(playing, (std::vector<bool>{true, false}));
    // Each notice carries a value one higher than the last, so two notices in a row still count as
    // changes.
    EXPECT_EQ(notices[1], notices[0] + 1) << "every notice is a new value";
}

TEST_F(ControllerFixture, ACourseSwitchGivesANewController)
{
    auto db = course.db;
    ProviderContainer container({databaseHolderProvider.overrideWith([db] { return std::make_unique<DbHolder>(db); }),
                                 courseProvider.overrideWith([] { return std::make_unique<FixedCourse>(); })});
    const AudioControllerPtr english = container.read(audioControllerProvider);
    EXPECT_EQ(english->locator().soundFileName(3), QStringLiteral("en_3.mp3"));
    EXPECT_EQ(english->locator().s3SoundUrl(3), AppConfig{}.cardSoundBaseUrl + QStringLiteral("/en/data/assets/sounds/en/sound/en_3.mp3"));
    // Switching the course rebuilds the controller, and its file names change from the "en" prefix
    // to "cn".
    container.readNotifier(courseProvider).set(Course(QStringLiteral("zh")));
    const AudioControllerPtr chinese = container.read(audioControllerProvider);
    EXPECT_NE(chinese, english);
    EXPECT_EQ(chinese->locator().soundFileName(3), QStringLiteral("cn_3.mp3"));
}
