/*
 * Builds the figures shown at the end of a session and the bonus that session unlocked.
 * endSessionStatsProvider watches the tables being written and takes known, mature and streak from
 * the progress counters. It adds the counts due now and by tomorrow, the average daily learning
 * time and a three-month projection. unlockedBonusProvider is a family keyed by mode, and
 * invalidateUnlockedBonuses drops each of its listed members.
 */
#include "features/learning_screens/session_end_stats.h"

#include "features/cards/review_clock.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "features/learning/learning_repository.h"
#include "features/progress/progress_providers.h"
#include "features/progress/stats_repository.h"

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {
// The end view opens while the session's last answers and statistics are still being written:
// its figures follow them as the home's do.
const QStringList kEndSessionTables = {QStringLiteral("card"), QStringLiteral("card_stat"), QStringLiteral("stat"), QStringLiteral("variable")};
} // namespace

const FutureProvider<EndSessionStats> endSessionStatsProvider(
    QStringLiteral("endSessionStatsProvider"), [](Ref ref) -> QCoro::Task<EndSessionStats> {
        watchTables(ref, kEndSessionTables);
        const LearningRepositoryPtr repo = ref.watch(learningRepositoryProvider);
        const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
        // Known, mature and the streak are the home's own counters.
        auto counting = ref.watchFuture(progressCountersProvider);
        // The seconds of the current foreground stretch; a negative value is clamped to 0 below.
        const double running = watchRunningForegroundSeconds(ref);
        const double nowSeconds = double(Clock::instance().nowMs()) / 1000.0;
        const ProgressCounters counters = co_await std::move(counting);
        const int known = counters.known;
        const double usage = co_await stats->usageSeconds();
        // Counts at least one day, so short use does not inflate the averages: 43200 s gives 1,
        // and 259200 s gives 3.
        const double days = usage < 86400 ? 1.0 : usage / 86400;
        EndSessionStats result;
        // Counts the cards due by this time tomorrow.
        result.toReviewTomorrow = co_await repo->countCardsToReview(nowSeconds + 86400);
        result.toReviewNow = co_await repo->countCardsToReview(ReviewClock::thresholdSeconds());
        result.mature = counters.mature;
        result.streak = counters.streak;
        // The time per day is the learning time that Progress and the home show (the
        // application's foreground time), not the thinking time of the answers alone.
        const double learning = co_await stats->foregroundSeconds() + std::max(0.0, running);
        // For example, 1800 s of stored foreground time plus 600 s running, over 3 days, gives 800
        // s.
        result.avgTimeByDaySeconds = learning / days;
        result.known = known;
        const int courseCards = co_await stats->nbCardInCourse();
        // The daily rate is known / days: 300 known cards over 3 days gives 100 a day.
        result.knownIn3Months = projectKnownIn3Months(known, double(known) / days, courseCards);
        co_return result;
    });

namespace {
QCoro::Task<std::optional<UnlockedBonus>> unlockedBonus(Ref ref, SessionMode mode)
{
    const BonusRepositoryPtr bonus = ref.watch(bonusRepositoryProvider);
    const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
    // Review sessions unlock by the mature count; every other mode unlocks by the known count.
    if (mode == SessionMode::review) {
        const int mature = co_await stats->nbCardMature();
        co_return co_await bonus->unlockNext(QStringLiteral("mature"), mature);
    }
    const int known = co_await stats->nbCardKnown();
    co_return co_await bonus->unlockNext(QStringLiteral("mem"), known);
}

// invalidateUnlockedBonuses drops only the modes listed here.
constexpr SessionMode kBonusSessionModes[] = {SessionMode::learnNewCards, SessionMode::review, SessionMode::memorize, SessionMode::write,
                                     SessionMode::listenRepeat};
} // namespace

const FutureFamily<std::optional<UnlockedBonus>, SessionMode> &unlockedBonusProvider =
    *makeFutureFamily<std::optional<UnlockedBonus>, SessionMode>(
        QStringLiteral("unlockedBonusProvider"), [](Ref ref, const SessionMode &mode) { return unlockedBonus(std::move(ref), mode); });

void invalidateUnlockedBonuses(ProviderContainer &container)
{
    for (const SessionMode mode : kBonusSessionModes)
        container.invalidate(unlockedBonusProvider(mode));
}

} // namespace tolva
