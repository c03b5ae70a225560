// The course database layer: a content-sized insert and the cost of one trip to the worker.

#include "features/course_database/app_database.h"
#include "generated_course.h"
#include "interleaved.h"

#include <QCoroTask>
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

qint64 processCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One awaited statement on the UI thread, as a screen sends it, in turn with the bare hand-off
// (an empty job to the worker and back) repetition by repetition: its time against the
// hand-off's of the same run (budget 2), and the processor time of the whole process per
// statement (caller and worker).
void BM_WorkerRoundTrip(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("trips.db"))));
    Batch batch;
    for (int i = 1; i <= 1000; ++i)
        batch.insert(CardsCompanion().set("id", i).set("original", QStringLiteral("card %1").arg(i)));
    QCoro::waitFor(db->batch(std::move(batch)));

    const QString sql = QStringLiteral("SELECT id, original FROM card WHERE id = ?");
    bench::Interleaved measure;
    qint64 cpu = 0;
    qint64 id = 1;
    for (auto _ : state) {
        const qint64 cpu0 = processCpuNanoseconds();
        const DatabaseTraffic before = databaseTraffic();
        const auto start = bench::Interleaved::Clock::now();
        bench::runToEnd([](AppDatabase &d, const QString &text, qint64 row) -> QCoro::Task<void> {
            benchmark::DoNotOptimize(co_await d.customSelect(text, row));
        }(*db, sql, id));
        measure.measured(bench::microsecondsSince(start), databaseTraffic() - before);
        cpu += processCpuNanoseconds() - cpu0;
        state.PauseTiming();
        measure.baseline(bench::bareHandOff(*db->connection()));
        state.ResumeTiming();
        id = id % 1000 + 1;
    }
    measure.report(state, "bare_handoff", 2.0);
    state.counters["cpu_us_per_round_trip"] = double(cpu) / 1000.0 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    QCoro::waitFor(db->close());
}
BENCHMARK(BM_WorkerRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
