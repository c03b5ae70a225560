/*
 * Runs FileSoundCache against a local sound store served over HTTP from a temporary directory,
 * with the cache in a second temporary directory. store() downloads into a ".part" file and keeps
 * a copy only after a complete, successful answer within the size and time limits; cachedFileUrl()
 * then returns a file: URL, and an empty copy counts as absent. Concurrent store() calls for one
 * file share one request, and remoteExists() probes with HEAD, giving true, false, or no answer.
 * Tests that need to steer time swap in FakeTimers through the global Timers instance, which
 * TearDown resets.
 */
#include "core/clock.h"
#include "features/audio/sound_cache_io.h"
#include "support/local_sound_store.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tolva;
using tolva::test::await;
using tolva::test::processUntil;

namespace {

struct SoundCacheFixture : ::testing::Test {
    QTemporaryDir served;
    QTemporaryDir cacheRoot;
    // served is declared first, so it already exists when the store is built on its path.
    test::LocalSoundStore store{served.path()};
    // A placeholder; SetUp replaces it with the store's own locator so that the sound URLs point
    // at the local server.
    SoundLocator locator{QStringLiteral("en"), QStringLiteral("en"), QString()};
    std::unique_ptr<FileSoundCache> cache;
    std::shared_ptr<FakeTimers> timers;
    // 6000 bytes, so a size limit of 5000 refuses it while the normal limit does not.
    const QByteArray sound = QByteArray(6000, 'S');

    void SetUp() override
    {
        ASSERT_TRUE(store.listen());
        locator = store.locator(QStringLiteral("en"), QStringLiteral("en"));
        // The directory may not exist yet; tests that write into it by hand create it first.
        cache = std::make_unique<FileSoundCache>(cacheRoot.filePath(QStringLiteral("support/card_sounds")));
    }
    // Clears any fake timers so that the global instance does not leak into later tests.
    void TearDown() override { Timers::setInstance(nullptr); }

    void useFakeTimers()
    {
        timers = std::make_shared<FakeTimers>();
        Timers::setInstance(timers);
    }
    // The remote address of a sound; file() gives the name it is kept under in the cache.
    QString url(qint64 id) const { return locator.s3SoundUrl(id); }
    QString file(qint64 id) const { return locator.soundFileName(id); }
    // Lists only files, so the "." and ".." entries never show up.
    QStringList cacheFiles() const { return QDir(cache->directory()).entryList(QDir::Files); }
};

} // namespace

TEST_F(SoundCacheFixture, DownloadsIntoTheCacheAndFindsTheCopy)
{
    store.putSound(locator, 12, sound);
    // Nothing is cached before the first store.
    EXPECT_FALSE(cache->cachedFileUrl(file(12)));
    EXPECT_TRUE(await(cache->store(url(12), file(12))));
    const auto copy = cache->cachedFileUrl(file(12));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->startsWith(QStringLiteral("file:")));
    QFile f(QUrl(*copy).toLocalFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), sound);
    // The finished download keeps only its final name; the name for id 12 in this locator is
    // en_12.mp3.
    EXPECT_EQ(cacheFiles(), QStringList{QStringLiteral("en_12.mp3")}) << "the part file is gone";
    // The download no longer counts as running once its task has finished.
    EXPECT_FALSE(cache->isDownloading(file(12)));

    cache->evict(file(12));
    EXPECT_FALSE(cache->cachedFileUrl(file(12)));
    cache->evict(file(12)); // a missing file is no failure
}

TEST_F(SoundCacheFixture, FailedAnswersLeaveNoFile)
{
    // Not on the store: 404. A server error with a body: 500.
    EXPECT_FALSE(await(cache->store(url(13), file(13))));
    // A 500 answer with a body is still refused; only a successful answer is kept.
    store.setResponse(test::LocalSoundStore::soundPath(locator, 14), test::CannedResponse(500, "error page"));
    EXPECT_FALSE(await(cache->store(url(14), file(14))));
    // Nobody listens any more: a transport failure.
    store.close();
    EXPECT_FALSE(await(cache->store(url(15), file(15))));
    EXPECT_TRUE(cacheFiles().isEmpty());
}

// An answer past the size limit of every download is no sound: nothing is kept, whether its
// length is announced or not.
TEST_F(SoundCacheFixture, AnAnswerPastTheSizeLimitLeavesNoFile)
{
    // The limit is static and shared by every cache, so the test sets it back before it ends.
    FileSoundCache::setMaxBytesForTests(5000);
    store.putSound(locator, 16, sound);
    // Both ways the body can be framed are tried: with a length header, and without one, where the
    // limit must be caught while reading.
    for (const bool announce : {true, false}) {
        SCOPED_TRACE(announce ? "announced" : "chunked");
        store.setAnnounceLength(announce);
        EXPECT_FALSE(await(cache->store(url(16), file(16))));
        EXPECT_TRUE(cacheFiles().isEmpty());
    }
    // Back at the normal limit, the same 6000-byte sound downloads.
    FileSoundCache::setMaxBytesForTests(kHttpBodyMaxBytes);
    store.setAnnounceLength(true);
    EXPECT_TRUE(await(cache->store(url(16), file(16))));
}

TEST_F(SoundCacheFixture, AnEmptyCopyCountsAsAbsent)
{
    // The empty file is written straight into the cache directory, bypassing store().
    QDir().mkpath(cache->directory());
    QFile f(cache->cacheFilePath(file(20)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(cache->cachedFileUrl(file(20)));
    // A name that climbs out of the cache directory is never found.
    EXPECT_FALSE(cache->cachedFileUrl(QStringLiteral("../escape.mp3")));
}

TEST_F(SoundCacheFixture, TwoCallersOfOneFileShareOneDownload)
{
    store.putSound(locator, 30, sound);
    // The body comes slowly in 1000-byte chunks, so the download is still running when the second
    // call comes in.
    store.setChunks(1000, 5);
    auto first = cache->store(url(30), file(30));
    EXPECT_TRUE(cache->isDownloading(file(30)));
    auto second = cache->store(url(30), file(30));
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_TRUE(await(std::move(second)));
    // Only one request reached the store for the two callers.
    EXPECT_EQ(store.requestCount(test::LocalSoundStore::soundPath(locator, 30)), 1);
    EXPECT_FALSE(cache->isDownloading(file(30)));
    // Once done, a new call downloads again.
    EXPECT_TRUE(await(cache->store(url(30), file(30))));
    EXPECT_EQ(store.requestCount(test::LocalSoundStore::soundPath(locator, 30)), 2);
}

TEST_F(SoundCacheFixture, ASlowAnswerPastTheLimitFailsAndLeavesNoFile)
{
    useFakeTimers();
    store.putSound(locator, 40, sound);
    store.setChunks(1000, 1);
    // After two chunks the store sends nothing more and keeps the connection open.
    store.setStallAfterChunks(2); // the head and some data, then nothing
    auto storing = cache->store(url(40), file(40));
    const QString part = cache->cacheFilePath(file(40)) + QStringLiteral(".part");
    // Waits until the part file exists, so the download has begun writing before time is moved on.
    ASSERT_TRUE(processUntil([&] { return QFile::exists(part); })) << "the body is being written";
    // One millisecond short of the limit, the download is still running even though data has
    // stopped.
    timers->advance(kSoundDownloadLimitMs - 1);
    test::processEvents();
    EXPECT_TRUE(cache->isDownloading(file(40)));
    // Reaching the limit fails the download, removes the part file, and closes the connection,
    // which the last check waits for.
    timers->advance(1);
    EXPECT_FALSE(await(std::move(storing)));
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_TRUE(cacheFiles().isEmpty());
    ASSERT_TRUE(processUntil([&] { return store.openConnections() == 0; })) << "the connection is closed";
}

TEST_F(SoundCacheFixture, ABrokenDownloadLeavesNoFile)
{
    store.putSound(locator, 50, sound);
    store.setChunks(1000, 1);
    store.setStallAfterChunks(2);
    auto storing = cache->store(url(50), file(50));
    const QString part = cache->cacheFilePath(file(50)) + QStringLiteral(".part");
    ASSERT_TRUE(processUntil([&] { return QFile::exists(part); }));
    // Closing the store drops the open connection halfway through the body; the part file is
    // removed and nothing is cached.
    store.close(); // the connection drops in the middle of the body
    EXPECT_FALSE(await(std::move(storing)));
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_FALSE(cache->cachedFileUrl(file(50)));
}

TEST_F(SoundCacheFixture, AnOlderCopyIsReplacedWhole)
{
    QDir().mkpath(cache->directory());
    QFile old(cache->cacheFilePath(file(60)));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Three bytes of an older copy, which the download must replace entirely.
    old.write("old");
    old.close();
    store.putSound(locator, 60, sound);
    EXPECT_TRUE(await(cache->store(url(60), file(60))));
    QFile now(cache->cacheFilePath(file(60)));
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), sound);
}

TEST_F(SoundCacheFixture, RemoteExistsAnswersTrueFalseOrNone)
{
    store.putSound(locator, 70, sound);
    EXPECT_EQ(await(cache->remoteExists(url(70))), std::optional(true));
    // The probe asks with HEAD, so no body is fetched.
    EXPECT_EQ(store.requests().back().method, QByteArray("HEAD"));
    EXPECT_EQ(await(cache->remoteExists(url(71))), std::optional(false));
    store.setStatusOverride(503);
    // A 503 answer counts as absent (false), not as no answer.
    EXPECT_EQ(await(cache->remoteExists(url(70))), std::optional(false));
    store.setStatusOverride(std::nullopt);
    // Not an allowed address: no answer.
    EXPECT_EQ(await(cache->remoteExists(QStringLiteral("http://example.test/x.mp3"))), std::nullopt);

    // No answer within 5 seconds.
    useFakeTimers();
    store.setHold(true);
    // Counting requests first lets the test wait until the held request has reached the store
    // before moving time on.
    const size_t before = store.requests().size();
    auto probing = cache->remoteExists(url(70));
    ASSERT_TRUE(processUntil([&] { return store.requests().size() == before + 1; }));
    // Advancing exactly by the probe limit ends the wait with no answer.
    timers->advance(kSoundProbeLimitMs);
    EXPECT_EQ(await(std::move(probing)), std::nullopt);

    // Nobody listens.
    store.close();
    // The real timers are back for the last probe, which fails because nothing is listening.
    Timers::setInstance(nullptr);
    EXPECT_EQ(await(cache->remoteExists(url(70))), std::nullopt);
}
