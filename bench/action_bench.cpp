// A learner's actions on a generated course of 100,000 cards, through the application's own
// models and providers: the jobs each hands to the database worker, the events that come back
// to the UI thread, and its time against a bare hand-off (an empty job to the worker and back)
// measured in turn with it, repetition by repetition. Each action is measured from its start
// until the database layer is quiet again: what it makes other screens read counts too.

#include "features/course_database/app_database.h"
#include "features/course_database/db_holder.h"
#include "features/telemetry/prototype_flags.h"
#include "core/state/provider_container.h"
#include "features/exploration_screens/card_detail_screen_model.h"
#include "features/home_screens/home_providers.h"
#include "features/home_screens/next_step_home_model.h"
#include "features/learning_screens/learning_session.h"
#include "features/learning_screens/review_quota.h"
#include "features/learning/learning_counters.h"
#include "features/progress/progress_providers.h"
#include "generated_course.h"
#include "interleaved.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tolva;

namespace {

constexpr int kCards = 100000;

class FixedPrototype : public HomeNextStepPrototype {
public:
    QCoro::Task<bool> build() override { co_return true; }
};

// The course, and a state container over it as the application has one.
struct ActionCourse {
    QTemporaryDir dir;
    AppDatabasePtr db;
    std::unique_ptr<ProviderContainer> container;

    ActionCourse()
    {
        db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("actions.db"))));
        Batch batch;
        bench::addGeneratedCards(batch, kCards, kCards * 3 / 10, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        bench::wait(db->batch(std::move(batch)));
        container = newContainer();
    }
    // A state container as a start makes one, over the open course.
    std::unique_ptr<ProviderContainer> newContainer() const
    {
        auto holder = db;
        return std::make_unique<ProviderContainer>(std::vector<Override>{
            databaseHolderProvider.overrideWith([holder] { return std::make_unique<DbHolder>(holder); }),
            homeNextStepPrototypeProvider.overrideWith([] { return std::make_unique<FixedPrototype>(); }),
        });
    }
    static ActionCourse &instance()
    {
        static ActionCourse course;
        return course;
    }
};

// A review session on screen: its state and the counters that the application's navigation
// keeps watching. `span` 0 times the verdict to its save, 1 the save to the next card settled.
void answerAndNextCard(benchmark::State &state, int span)
{
    ActionCourse &course = ActionCourse::instance();
    ProviderContainer &container = *course.container;
    auto shown = container.listen(learningSessionProvider, [](const LearningSessionState &) {});
    auto counted = container.listen(learningCountsProvider, [](const AsyncValue<LearningCounts> &) {});
    auto &session = container.readNotifier(learningSessionProvider);
    bench::Interleaved measure;
    for (auto _ : state) {
        state.PauseTiming();
        // A session whose last card is answered ends (statistics, reminders): start anew first.
        if (session.state().remaining <= 1) {
            bench::runToEnd(session.start(SessionMode::review));
            bench::settleDatabase(databaseTraffic());
        }
        state.ResumeTiming();
        const auto start = bench::Interleaved::Clock::now();
        const DatabaseTraffic before = databaseTraffic();
        bench::runToEnd(session.answer(3));
        const auto saved = bench::Interleaved::Clock::now();
        const DatabaseTraffic afterSave = databaseTraffic();
        bench::settleDatabase(afterSave);
        if (span == 0)
            measure.measured(std::chrono::duration<double, std::micro>(saved - start).count(), afterSave - before);
        else
            measure.measured(bench::microsecondsSince(saved), databaseTraffic() - afterSave);
        state.PauseTiming();
        measure.baseline(bench::bareHandOff(*course.db->connection()));
        state.ResumeTiming();
    }
    measure.report(state, "bare_handoff");
}

void BM_ActionAnswerAndSave(benchmark::State &state)
{
    answerAndNextCard(state, 0);
}
BENCHMARK(BM_ActionAnswerAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

void BM_ActionNextCard(benchmark::State &state)
{
    answerAndNextCard(state, 1);
}
BENCHMARK(BM_ActionNextCard)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

// A card page opened from a list: its model asks for the card (and, for an own card, the
// moves an exchange made).
void BM_ActionOpenCardPage(benchmark::State &state)
{
    ActionCourse &course = ActionCourse::instance();
    bench::Interleaved measure;
    qint64 id = 1;
    for (auto _ : state) {
        const auto start = bench::Interleaved::Clock::now();
        const DatabaseTraffic before = databaseTraffic();
        {
            CardDetailScreenModel page(nullptr, course.container.get());
            page.setCardId(id);
            bench::settleDatabase(before);
            measure.measured(bench::microsecondsSince(start), databaseTraffic() - before);
            state.PauseTiming();
        }
        id = id % 90000 + 7;
        measure.baseline(bench::bareHandOff(*course.db->connection()));
        state.ResumeTiming();
    }
    measure.report(state, "bare_handoff");
}
BENCHMARK(BM_ActionOpenCardPage)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);

// The home on screen when a session ends: the end's statistics and counters are invalidated
// and the session's tables announced, as the end of a session does; the home reads again.
void BM_ActionHomeAfterSession(benchmark::State &state)
{
    ActionCourse &course = ActionCourse::instance();
    ProviderContainer &container = *course.container;
    NextStepHomeModel home(nullptr, &container);
    bench::settleDatabase(databaseTraffic());
    const QSet<QString> written{QStringLiteral("card_stat"), QStringLiteral("card"), QStringLiteral("stat"), QStringLiteral("variable")};
    bench::Interleaved measure;
    for (auto _ : state) {
        const auto start = bench::Interleaved::Clock::now();
        const DatabaseTraffic before = databaseTraffic();
        container.invalidate(progressCountersProvider);
        container.invalidate(reviewBatchProvider);
        course.db->tableUpdates().deliver(written);
        bench::settleDatabase(before);
        measure.measured(bench::microsecondsSince(start), databaseTraffic() - before);
        state.PauseTiming();
        measure.baseline(bench::bareHandOff(*course.db->connection()));
        state.ResumeTiming();
    }
    measure.report(state, "bare_handoff");
}
BENCHMARK(BM_ActionHomeAfterSession)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100);

// The first home of a start: a new state container over the course (opened and repaired, as
// the start's splash leaves it) and the next-step home made in it, until the layer is quiet.
void BM_ActionFirstHome(benchmark::State &state)
{
    ActionCourse &course = ActionCourse::instance();
    bench::Interleaved measure;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ProviderContainer> container = course.newContainer();
        state.ResumeTiming();
        const auto start = bench::Interleaved::Clock::now();
        const DatabaseTraffic before = databaseTraffic();
        {
            NextStepHomeModel home(nullptr, container.get());
            bench::settleDatabase(before);
            measure.measured(bench::microsecondsSince(start), databaseTraffic() - before);
            state.PauseTiming();
        }
        container.reset();
        measure.baseline(bench::bareHandOff(*course.db->connection()));
        state.ResumeTiming();
    }
    measure.report(state, "bare_handoff");
}
BENCHMARK(BM_ActionFirstHome)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

// The bare hand-off against itself: the spread of the yardstick on this machine.
void BM_BareHandOff(benchmark::State &state)
{
    ActionCourse &course = ActionCourse::instance();
    bench::Interleaved measure;
    for (auto _ : state) {
        const DatabaseTraffic before = databaseTraffic();
        const double us = bench::bareHandOff(*course.db->connection());
        measure.measured(us, databaseTraffic() - before);
        measure.baseline(bench::bareHandOff(*course.db->connection()));
    }
    measure.report(state, "bare_handoff");
}
BENCHMARK(BM_BareHandOff)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);

} // namespace
