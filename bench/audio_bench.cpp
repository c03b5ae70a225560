// Card sounds: the sources of a card with the cache lookup before them (what every playCard
// does first), and the planning of a prefetch (which cards need a download) over a cold and a
// warm cache. Downloads are not measured: the stand-in store answers at once.

#include "features/audio/audio_controller.h"
#include "features/audio/sound_cache_io.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tolva;

namespace {

std::vector<CardRow> makeCards(int n)
{
    std::vector<CardRow> cards;
    cards.reserve(n);
    for (int i = 0; i < n; ++i) {
        CardRow c;
        // Mostly course cards, some edited, some the learner's own.
        c.id = i % 20 == 19 ? 90000001 + i : 101001 + i;
        if (i % 10 == 7) {
            c.linkedCard = QString::number(90000001 + i);
            c.sound = i % 20 == 7 ? QStringLiteral("keep") : QStringLiteral("mine.m4a");
        }
        c.original = QStringLiteral("card text %1").arg(i);
        cards.push_back(std::move(c));
    }
    return cards;
}

void fillCache(const FileSoundCache &cache, const SoundLocator &locator, const std::vector<CardRow> &cards, int every)
{
    QDir().mkpath(cache.directory());
    for (size_t i = 0; i < cards.size(); i += every) {
        QFile f(cache.cacheFilePath(locator.soundFileName(cards[i].id)));
        if (f.open(QIODevice::WriteOnly))
            f.write("ID3 sound");
    }
}

// The file cache's lookups, with downloads that succeed at once and write nothing.
class InstantStore final : public SoundCache {
public:
    explicit InstantStore(const FileSoundCache &files)
        : _files(files)
    {
    }
    std::optional<QString> cachedFileUrl(const QString &name) const override { return _files.cachedFileUrl(name); }
    QCoro::Task<bool> store(QString, QString) override
    {
        ++downloads;
        co_return true;
    }
    bool isDownloading(const QString &) const override { return false; }
    QCoro::Task<std::optional<bool>> remoteExists(QString) override { co_return true; }
    void evict(const QString &) override {}
    int downloads = 0;

private:
    const FileSoundCache &_files;
};

class SilentPlayback final : public AudioPlayback {
public:
    QCoro::Task<bool> playUrl(QString, double, bool) override { co_return true; }
    QCoro::Task<bool> playAsset(QString, double, bool) override { co_return true; }
    QCoro::Task<void> playUiAsset(QString) override { co_return; }
    QCoro::Task<bool> speak(QString, double, bool, std::optional<QString>) override { co_return true; }
    void setVolume(double) override {}
    void stop() override {}
    void pause() override {}
    void resume() override {}
    bool playing() const override { return false; }
    std::optional<std::chrono::microseconds> currentDuration() const override { return std::nullopt; }
};

} // namespace

// resolve + cache lookup for 10,000 cards, a third of them cached.
static void BM_ResolveAndCacheLookup10k(benchmark::State &state)
{
    QTemporaryDir dir;
    const SoundLocator locator(QStringLiteral("en"), QStringLiteral("en"));
    const FileSoundCache cache(dir.filePath(QStringLiteral("card_sounds")));
    const auto cards = makeCards(10000);
    fillCache(cache, locator, cards, 3);
    for (auto _ : state) {
        int cached = 0;
        size_t sources = 0;
        for (const CardRow &card : cards) {
            if (SoundLocator::hasRecording(card) && cache.cachedFileUrl(locator.soundFileName(card.id)))
                ++cached;
            sources += locator.resolve(card).size();
        }
        benchmark::DoNotOptimize(cached);
        benchmark::DoNotOptimize(sources);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(cards.size()));
}
BENCHMARK(BM_ResolveAndCacheLookup10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Planning of a prefetch of 200 cards: arg 0 a cold cache (every recording to download),
// arg 1 a warm cache (every recording already there).
static void BM_PrefetchPlanning200(benchmark::State &state)
{
    QTemporaryDir dir;
    const SoundLocator locator(QStringLiteral("en"), QStringLiteral("en"));
    const FileSoundCache files(dir.filePath(QStringLiteral("card_sounds")));
    const auto cards = makeCards(200);
    if (state.range(0) == 1)
        fillCache(files, locator, cards, 1);
    auto store = std::make_shared<InstantStore>(files);
    auto controller = std::make_shared<AudioController>(locator, std::make_shared<SilentPlayback>(), nullptr, store);
    for (auto _ : state) {
        auto prefetching = controller->prefetch(cards); // the stand-ins never suspend: done on return
        benchmark::DoNotOptimize(prefetching);
    }
    state.counters["downloads/run"] = double(store->downloads) / double(state.iterations());
}
BENCHMARK(BM_PrefetchPlanning200)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
