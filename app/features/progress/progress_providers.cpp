/*
 * Exposes the progress figures as providers that recompute after writes to the tables each one
 * names through watchTables, and keeps the foreground clock of the running application. Each
 * provider takes the statistics repository from statsRepositoryProvider and awaits its reads.
 * progressDetailsProvider also watches the foreground notifier and the learning counts, so that
 * running time not yet stored and the cards due enter its figures. AppForegroundSince holds a
 * ForegroundClock created in build and publishes the span's start as its state while counting.
 * recordForegroundTime stops the clock and stores the span.
 */
#include "features/progress/progress_providers.h"

#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/learning/learning_counters.h"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {
// The tables whose writes make the counters recompute.
const QStringList kProgressCounterTables = {QStringLiteral("card_stat"), QStringLiteral("stat"), QStringLiteral("variable")};
// The projection is bounded by the course's cards.
const QStringList kProgressDetailTables = {QStringLiteral("card"), QStringLiteral("card_stat"), QStringLiteral("stat"),
                                           QStringLiteral("variable")};
// The level and category lists also depend on the category tables, learner ones included.
const QStringList kProgressListTables = {QStringLiteral("card"), QStringLiteral("card_stat"), QStringLiteral("category"),
                                         QStringLiteral("user_category")};
} // namespace

const FutureProvider<ProgressCounters> progressCountersProvider(
    QStringLiteral("progressCountersProvider"), [](Ref ref) -> QCoro::Task<ProgressCounters> {
        watchTables(ref, kProgressCounterTables);
        const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
        // All sent before the first is awaited: they go to the worker together.
        auto knowing = stats->nbCardKnown();
        auto maturing = stats->nbCardMature();
        auto streaking = stats->currentLearningStreak();
        ProgressCounters counters;
        // The three reads were all started above, so these awaits only collect results already on
        // their way.
        counters.known = co_await std::move(knowing);
        counters.mature = co_await std::move(maturing);
        counters.streak = co_await std::move(streaking);
        co_return counters;
    });

int projectKnownIn3Months(int known, double perDay, int courseCards)
{
    // Adds 90 days at the pace, rounded down, then caps the result at the course size, or at the
    // known count when that is larger. Known 100 at 2.5 a day gives 325, which a 300-card course
    // caps to 300. With a course count of 50, the cap is 100.
    const double projected = double(known) + std::floor(perDay * 90);
    return int(std::min(projected, double(std::max(known, courseCards))));
}

QCoro::Task<ProgressDetails> progressDetails(StatsRepositoryPtr stats, int toReview, double runningSeconds)
{
    ProgressDetails d;
    d.known = co_await stats->nbCardKnown();
    const CardsPerDay cardsPerDay = co_await stats->cardsByDay();
    d.cardsByDay = cardsPerDay.value;
    d.remove30 = cardsPerDay.remove30;
    const int weeklyLearned = co_await stats->weeklyCardsLearned();
    d.mature = co_await stats->nbCardMature();
    d.currentStreak = co_await stats->currentLearningStreak();
    d.allTimeStreak = co_await stats->allTimeLearningStreak();
    d.averageTimeByCard = co_await stats->averageTimeByCard();
    d.totalReviewTime = co_await stats->totalReviewTime();
    d.usageSeconds = co_await stats->usageSeconds();
    // The stored foreground total plus the running span not yet stored; a negative running value
    // counts as 0.
    d.learningSeconds = co_await stats->foregroundSeconds() + std::max(0.0, runningSeconds);
    d.averageTimeByDaySec = co_await stats->averageTimeByDaySec();
    const int courseCards = co_await stats->nbCardInCourse();
    // The course count only bounds the projection.
    d.projection3Months = projectKnownIn3Months(d.known, d.cardsByDay, courseCards);
    // Cards learnt this week or cards due now are each enough to count as review activity.
    d.hasReviewActivity = weeklyLearned > 0 || toReview > 0;
    co_return d;
}

double watchRunningForegroundSeconds(Ref &ref)
{
    // Watching the state makes the asking provider recompute when a span starts or stops. No span
    // means no running time.
    const std::optional<qint64> since = ref.watch(appForegroundSinceProvider);
    if (!since)
        return 0.0;
    // The span runs from its start to the time the clock gives as counted until now, converted
    // from milliseconds to seconds.
    const qint64 until = ref.readNotifier(appForegroundSinceProvider).countedUntil(Clock::instance().now()).toMSecsSinceEpoch();
    return double(until - *since) / 1000.0;
}

const FutureProvider<ProgressDetails> progressDetailsProvider(
    QStringLiteral("progressDetailsProvider"), [](Ref ref) -> QCoro::Task<ProgressDetails> {
        watchTables(ref, kProgressDetailTables);
        const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
        // The span that runs now counts as learning time before it is stored.
        const double running = watchRunningForegroundSeconds(ref);
        const LearningCounts counts = co_await ref.watchFuture(learningCountsProvider);
        co_return co_await progressDetails(stats, counts.toReview, running);
    });

const FutureProvider<ProgressSeries> progressChartSeriesProvider(
    QStringLiteral("progressChartSeriesProvider"), [](Ref ref) -> QCoro::Task<ProgressSeries> {
        watchTables(ref, {QStringLiteral("stat")});
        const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
        co_return co_await stats->progressSeries();
    });

const FutureProvider<std::vector<StatItem>> statsByLevelProvider(
    QStringLiteral("statsByLevelProvider"), [](Ref ref) -> QCoro::Task<std::vector<StatItem>> {
        watchTables(ref, kProgressListTables);
        const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
        co_return co_await stats->statisticsByLevel();
    });

const FutureProvider<std::vector<StatItem>> statsByCategoryProvider(
    QStringLiteral("statsByCategoryProvider"), [](Ref ref) -> QCoro::Task<std::vector<StatItem>> {
        watchTables(ref, kProgressListTables);
        const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
        co_return co_await stats->statisticsByCategory();
    });

// Returns true here. build reads the value once and then follows it through listen, and stop reads
// it again.
const Provider<bool> foregroundCountingProvider(QStringLiteral("foregroundCountingProvider"), [](Ref &) { return true; });

std::optional<qint64> AppForegroundSince::build()
{
    const qint64 now = Clock::instance().nowMs();
    // The clock starts at now, counting or not according to the gate's value at this moment.
    _clock.emplace(now, ref().read(foregroundCountingProvider));
    // Listened to, not watched: a change of the gate must not restart the notifier's clock.
    ref().listen(foregroundCountingProvider, [this](bool counting) {
        _clock->setCounting(Clock::instance().nowMs(), counting);
        publish();
    });
    // The state is the span's start only while counting; a closed gate gives none.
    return _clock->counting() ? _clock->since() : std::nullopt;
}

void AppForegroundSince::publish()
{
    // Called after every change of counting, so that watchers see either the start or none.
    setState(_clock->counting() ? _clock->since() : std::nullopt);
}

void AppForegroundSince::start(QDateTime now)
{
    _clock->start(now.toMSecsSinceEpoch());
    publish();
}

std::optional<double> AppForegroundSince::stop(QDateTime now)
{
    // The gate is read again first, so the clock's counting at the stop matches the gate at that
    // moment. The state then becomes none, so watchers stop adding running time.
    _clock->setCounting(now.toMSecsSinceEpoch(), ref().read(foregroundCountingProvider));
    const auto seconds = _clock->stop(now.toMSecsSinceEpoch());
    setState(std::nullopt);
    return seconds;
}

void AppForegroundSince::touch(QDateTime now)
{
    // touch and setHandsFree change only the clock and publish nothing. The state moves only
    // through start, stop and a gate change.
    _clock->touch(now.toMSecsSinceEpoch());
}

void AppForegroundSince::setHandsFree(QDateTime now, bool playing)
{
    _clock->setHandsFree(now.toMSecsSinceEpoch(), playing);
}

QDateTime AppForegroundSince::countedUntil(QDateTime now) const
{
    return QDateTime::fromMSecsSinceEpoch(_clock->countedUntil(now.toMSecsSinceEpoch()));
}

const NotifierProvider<AppForegroundSince> appForegroundSinceProvider(QStringLiteral("appForegroundSinceProvider"));

QCoro::Task<void> recordForegroundTime(ProviderContainer *container)
{
    std::exception_ptr failure;
    try {
        const auto span = container->readNotifier(appForegroundSinceProvider).stop(Clock::instance().now());
        // Without a span, the task ends without touching the database.
        if (!span)
            co_return;
        const auto stats = container->read(statsRepositoryProvider);
        co_await stats->addAppForegroundTime(*span);
    } catch (...) {
        // An exception from the stop or from the write is kept and logged as a warning after the
        // handler, so the task completes without throwing.
        failure = std::current_exception();
    }
    if (failure)
        logWarn(QStringLiteral("stats"), QStringLiteral("Temps au premier plan non enregistré : ") + describeError(failure).text);
}

} // namespace tolva
