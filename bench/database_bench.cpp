// The course database layer: a content-sized insert and the cost of one trip to the worker.

#include "core/database/app_database.h"
#include "generated_course.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

using namespace tolva;

namespace {

constexpr int kCards = 50000;

// Cards shaped like the content: texts, tags, a category, a level.
Batch cardBatch()
{
    Batch batch;
    for (int i = 1; i <= kCards; ++i) {
        CardsCompanion card;
        card.set("id", i)
            .set("original", QStringLiteral("la phrase numéro %1 pour apprendre").arg(i))
            .set("translation", QStringLiteral("sentence number %1 to learn").arg(i))
            .set("typeCard", "WORD")
            .set("sound", QStringLiteral("snd_%1.mp3").arg(i))
            .set("tags", i % 7 == 0 ? "mem,verbs" : "travel")
            .set("category", QStringLiteral("cat_%1").arg(i % 300))
            .set("level", i % 6)
            .set("row", i % 40);
        batch.insert(card);
    }
    return batch;
}

using bench::wait;

void BM_InsertCards50k(benchmark::State &state)
{
    QTemporaryDir dir;
    const Batch batch = cardBatch();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("insert_%1.db").arg(round++))));
        wait(db->customSelect(QStringLiteral("SELECT 1"))); // opens and repairs outside the measure
        Batch copy = batch;
        state.ResumeTiming();

        QCoro::waitFor(db->batch(std::move(copy)));

        state.PauseTiming();
        if (wait(db->customSelect(QStringLiteral("SELECT count(*) AS n FROM card"))).at(0).intValue(QStringLiteral("n")) != kCards)
            state.SkipWithError("rows missing");
        QCoro::waitFor(db->close());
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] = benchmark::Counter(kCards, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InsertCards50k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

QCoro::Task<void> roundTrips(benchmark::State &state, AppDatabase &db)
{
    const QString sql = QStringLiteral("SELECT id, original FROM card WHERE id = ?");
    qint64 id = 1;
    for (auto _ : state) {
        auto rows = co_await db.customSelect(sql, {id});
        benchmark::DoNotOptimize(rows);
        id = id % 1000 + 1;
    }
}

qint64 processCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One awaited statement on the UI thread, as a screen sends it: the time per statement and the
// processor time of the whole process per statement (caller and worker).
void BM_WorkerRoundTrip(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("trips.db"))));
    Batch batch;
    for (int i = 1; i <= 1000; ++i)
        batch.insert(CardsCompanion().set("id", i).set("original", QStringLiteral("card %1").arg(i)));
    QCoro::waitFor(db->batch(std::move(batch)));

    const qint64 cpu0 = processCpuNanoseconds();
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(roundTrips(state, *db));
    const double trips = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["us_per_round_trip"] = double(timer.nsecsElapsed()) / 1000.0 / trips;
    state.counters["cpu_us_per_round_trip"] = double(processCpuNanoseconds() - cpu0) / 1000.0 / trips;
    QCoro::waitFor(db->close());
}
BENCHMARK(BM_WorkerRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
