// The statistics store and the home on a generated course of 100,000 cards with five years of
// daily statistic rows (known, mature, reviewed, thinking time, foreground time: one row of
// each per day).

#include "features/course_database/app_database.h"
#include "features/course_database/db_holder.h"
#include "core/state/provider_container.h"
#include "features/home_screens/home_providers.h"
#include "features/learning/learning_counters.h"
#include "features/progress/progress_providers.h"
#include "features/progress/stats_repository.h"
#include "generated_course.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tolva;

namespace {

// Handed to bench::addGeneratedCards as its card count and state count.
constexpr int kStatsBenchCards = 100000;
constexpr int kStatsBenchStates = 30000;
// 1826 days; the stat query runs day indices 0 to kStatsBenchDays - 1, that is 0 to 1825.
constexpr int kStatsBenchDays = 5 * 365 + 1;

using bench::wait;

// Holds one seeded course database and a ProviderContainer whose database holder wraps it. Members
// are destroyed in reverse order, so the container and database are released before the temporary
// directory is removed.
struct StatsCourse {
    QTemporaryDir dir;
    AppDatabasePtr db;
    std::unique_ptr<ProviderContainer> container;

    StatsCourse()
    {
        db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("stats.db"))));
        // The single anchor for the data below. Stat k of day i is dated nowMs - i*86400000 -
        // k*1000 ms, so day 0 is now and one day's five names lie a second apart. Counts fall with
        // age: nbCardKnown is 30000 - 15i, which gives 29850 on day 10 and 2625 on day 1825.
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        Batch batch;
        // Empties the stat table so it holds only the daily rows generated below.
        batch.customStatement(QStringLiteral("DELETE FROM stat"));
        // Ten themes of thirty categories, the pack folder with two packs, six levels.
        batch.customStatement(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9) "
            "INSERT INTO category (id, name, type, father_cat_id, priority) SELECT printf('root_%d', i), printf('Root %d', i), "
            "'THEME', NULL, i FROM n"));
        // The integer division i / 30 places thirty categories under each root: cat_0 to cat_29
        // under root_0, and cat_299 under root_9.
        batch.customStatement(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
            "INSERT INTO category (id, name, father_cat_id, priority) SELECT printf('cat_%d', i), printf('Category %d', i), "
            "printf('root_%d', i / 30), i FROM n"));
        batch.customStatement(QStringLiteral(
            "INSERT INTO category (id, name, type, father_cat_id, priority) VALUES ('1673072', 'Packs', NULL, NULL, 30), "
            "('pack_1', 'Pack 1', 'PACK', '1673072', 1), ('pack_2', 'Pack 2', 'PACKS', '1673072', 2)"));
        // Six top-level rows, level_0 to level_5, with no parent.
        batch.customStatement(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
            "INSERT INTO category (id, name, father_cat_id, priority) SELECT printf('level_%d', i), printf('Level %d', i), "
            "NULL, i FROM n"));
        // The clock is passed in seconds as a double, while the stat dates below use milliseconds.
        bench::addGeneratedCards(batch, kStatsBenchCards, kStatsBenchStates, double(nowMs) / 1000.0);
        // Daily rows, newest today; the counts grow with the days.
        batch.customStatement(QStringLiteral(
                                  "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < %1), "
                                  "s(name, k) AS (VALUES ('nbCardKnown', 0), ('nbCardMature', 1), ('nbCardReviewed', 2), "
                                  "('reviewThinkingTime', 3), ('dailyAppTime', 4)) "
                                  "INSERT INTO stat (date, name, value) SELECT ?1 - i * 86400000.0 - k * 1000, name, "
                                  "CASE k WHEN 0 THEN 30000 - i * 15 WHEN 1 THEN 20000 - i * 10 WHEN 2 THEN 20 + i % 40 "
                                  "WHEN 3 THEN 300 + i % 200 ELSE 600 + i % 900 END FROM d, s")
                                  .arg(kStatsBenchDays - 1),
                              {double(nowMs)});
        // FirstRunTime is nowMs minus 1826 days, one day before the oldest stat row at i = 1825.
        // INSERT OR REPLACE overwrites any row that conflicts on a unique key.
        batch.customStatement(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES ('timeToSpendForDay', '15'), "
                                             "('FirstRunTime', ?1)"),
                              {QString::number(nowMs - qint64(kStatsBenchDays) * 86400000)});
        // Waiting here makes the course complete before the container that reads it is built.
        wait(db->batch(std::move(batch)));

        // The lambda captures the shared pointer by value, so each DbHolder made by the override
        // shares this one database.
        auto database = db;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            databaseHolderProvider.overrideWith([database] { return std::make_unique<DbHolder>(database); }),
        });
    }

    // A function-local static is built once, on the first call, and shared by every benchmark.
    // Each benchmark calls it before its timed loop, so seeding is never timed.
    static StatsCourse &instance()
    {
        static StatsCourse course;
        return course;
    }
};

// The home state and its figures computed afresh, as after an answer: the counters, the
// learning counts and both home providers.
void BM_HomeStateAndFigures(benchmark::State &state)
{
    // The container is shared, so any provider left un-invalidated here stays cached across
    // iterations and across benchmarks.
    ProviderContainer &c = *StatsCourse::instance().container;
    for (auto _ : state) {
        // All four are invalidated each iteration so the two reads below recompute them instead of
        // returning cached values.
        c.invalidate(progressCountersProvider);
        c.invalidate(learningCountsProvider);
        c.invalidate(homeStateProvider);
        c.invalidate(homeProgressProvider);
        const HomeState home = wait(c.readFuture(homeStateProvider));
        const HomeProgress progress = wait(c.readFuture(homeProgressProvider));
        benchmark::DoNotOptimize(home);
        benchmark::DoNotOptimize(progress);
        // Overwritten each iteration; the value from the last iteration is the one reported.
        state.counters["streak"] = progress.streak;
    }
}
BENCHMARK(BM_HomeStateAndFigures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WeeklyWindows(benchmark::State &state)
{
    // Queries the database directly rather than through the container, so no provider cache takes
    // part.
    StatsRepository stats(StatsCourse::instance().db);
    for (auto _ : state) {
        benchmark::DoNotOptimize(wait(stats.weeklyCardsReviewed()));
        benchmark::DoNotOptimize(wait(stats.weeklyCardsLearned()));
    }
}
BENCHMARK(BM_WeeklyWindows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Streaks(benchmark::State &state)
{
    StatsRepository stats(StatsCourse::instance().db);
    for (auto _ : state) {
        benchmark::DoNotOptimize(wait(stats.currentLearningStreak()));
        benchmark::DoNotOptimize(wait(stats.allTimeLearningStreak()));
    }
}
BENCHMARK(BM_Streaks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatisticsByLevel(benchmark::State &state)
{
    StatsRepository stats(StatsCourse::instance().db);
    for (auto _ : state) {
        const auto levels = wait(stats.statisticsByLevel());
        state.counters["rows"] = double(levels.size());
    }
}
BENCHMARK(BM_StatisticsByLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatisticsByCategory(benchmark::State &state)
{
    StatsRepository stats(StatsCourse::instance().db);
    for (auto _ : state) {
        const auto categories = wait(stats.statisticsByCategory());
        state.counters["rows"] = double(categories.size());
    }
}
BENCHMARK(BM_StatisticsByCategory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything the home screen's first frame waits for, in a container that has computed nothing
// yet (as at start-up): the next-step state and figures, the classic counters, the greeting's
// inputs and, on a wide screen, the themes in progress. `wide` is the range argument.
QCoro::Task<void> homeFirstFrameData(ProviderContainer *c, bool wide)
{
    // The reads run one after another, so the time measured is their sum, not the slowest.
    co_await c->readFuture(homeStateProvider);
    co_await c->readFuture(homeProgressProvider);
    co_await c->readFuture(learningCountsProvider);
    co_await c->readFuture(homeProfileProvider);
    co_await c->readFuture(homeFirstNameProvider);
    co_await c->readFuture(homeLessonsCategoryProvider);
    if (wide) {
        co_await c->readFuture(homeThemesProvider);
    }
}

void BM_HomeFirstFrameData(benchmark::State &state)
{
    auto database = StatsCourse::instance().db;
    for (auto _ : state) {
        // A fresh container each iteration starts with nothing computed; building it is part of
        // the timed work.
        ProviderContainer c({databaseHolderProvider.overrideWith([database] { return std::make_unique<DbHolder>(database); })});
        wait(homeFirstFrameData(&c, state.range(0) != 0));
    }
}
// Run once narrow (0) and once wide (1).
BENCHMARK(BM_HomeFirstFrameData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
