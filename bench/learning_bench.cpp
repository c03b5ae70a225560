// The learning queries and the answer path on a generated course of 100,000 cards, 30,000 of
// them with a learning state and 5,000 of those due.

#include "core/database/app_database.h"
#include "generated_course.h"
#include "features/learning/learning_repository.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tolva;

namespace {

constexpr int kCards = 100000;
constexpr int kStates = 30000;
constexpr int kToLearn = 3000;

template <class T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// One course database for every benchmark of this file, built on first use.
struct Course {
    QTemporaryDir dir;
    AppDatabasePtr db;
    double now = 0;

    Course()
    {
        db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("learning.db"))));
        now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        Batch batch;
        bench::addGeneratedCards(batch, kCards, kStates, now);
        wait(db->batch(std::move(batch)));
    }

    static Course &instance()
    {
        static Course course;
        return course;
    }
};

QCoro::Task<void> reviewBatches(benchmark::State &state, LearningRepository &repo, double threshold)
{
    const int limit = int(state.range(0));
    for (auto _ : state) {
        auto task = repo.getCardsToReview(limit, threshold);
        const auto cards = co_await std::move(task);
        benchmark::DoNotOptimize(cards.data());
        state.counters["cards"] = double(cards.size());
    }
}

void BM_ReviewBatch100k(benchmark::State &state)
{
    Course &course = Course::instance();
    LearningRepository repo(course.db, false);
    QCoro::waitFor(reviewBatches(state, repo, course.now + 3600));
}
BENCHMARK(BM_ReviewBatch100k)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

QCoro::Task<void> learnBatches(benchmark::State &state, LearningRepository &repo)
{
    const int limit = int(state.range(0));
    for (auto _ : state) {
        auto task = repo.getCardsToLearn(limit);
        const auto cards = co_await std::move(task);
        benchmark::DoNotOptimize(cards.data());
        state.counters["cards"] = double(cards.size());
    }
}

void BM_CardsToLearn100k(benchmark::State &state)
{
    Course &course = Course::instance();
    LearningRepository repo(course.db, false);
    QCoro::waitFor(learnBatches(state, repo));
}
BENCHMARK(BM_CardsToLearn100k)->Arg(20)->Arg(kToLearn)->Unit(benchmark::kMillisecond)->UseRealTime();

QCoro::Task<void> answers(benchmark::State &state, LearningRepository &repo, std::vector<LearningCard> cards)
{
    size_t next = 0;
    for (auto _ : state) {
        const LearningCard &card = cards[next++ % cards.size()];
        card.stat->thinkingDuration = 4;
        auto task = repo.answerCard(card, 3);
        co_await std::move(task);
    }
}

// One verdict through the scheduler and its save (an update of an existing row).
void BM_AnswerAndSave(benchmark::State &state)
{
    Course &course = Course::instance();
    LearningRepository repo(course.db, false);
    std::vector<LearningCard> cards = wait(repo.getCardsToReview(500, course.now + 3600));
    if (cards.empty()) {
        state.SkipWithError("no due card");
        return;
    }
    QCoro::waitFor(answers(state, repo, std::move(cards)));
}
BENCHMARK(BM_AnswerAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
