#include "features/learning/learning_counters.h"

#include "core/app_config_providers.h"
#include "core/cards/review_clock.h"
#include "core/clock.h"
#include "core/database/db_holder.h"
#include "core/storage/settings_repository.h"
#include "features/learning/learning_repository.h"
#include "features/progress/progress_providers.h"
#include "features/progress/stats_repository.h"

#include <cmath>

namespace tolva {

namespace {
// Outside the coroutine: g++ 12 destroys braced lists inside coroutine bodies twice.
const QStringList kCountedTables = {QStringLiteral("card_stat"), QStringLiteral("card")};
// The end view opens while the session's last answers and statistics are still being written:
// its figures follow them as the home's do.
const QStringList kEndSessionTables = {QStringLiteral("card_stat"), QStringLiteral("stat"), QStringLiteral("variable")};
} // namespace

const FutureProvider<LearningCounts> learningCountsProvider(
    QStringLiteral("learningCountsProvider"), [](Ref ref) -> QCoro::Task<LearningCounts> {
        watchTables(ref, kCountedTables);
        const LearningRepositoryPtr repo = ref.watch(learningRepositoryProvider);
        LearningCounts counts;
        auto toLearn = repo->countCardsToLearn();
        counts.toLearn = co_await std::move(toLearn);
        auto toReview = repo->countCardsToReview(ReviewClock::thresholdSeconds());
        counts.toReview = co_await std::move(toReview);
        co_return counts;
    });

const FutureProvider<EndSessionStats> endSessionStatsProvider(
    QStringLiteral("endSessionStatsProvider"), [](Ref ref) -> QCoro::Task<EndSessionStats> {
        watchTables(ref, kEndSessionTables);
        const LearningRepositoryPtr repo = ref.watch(learningRepositoryProvider);
        const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
        // Known, mature and the streak are the home's own counters.
        auto counting = ref.watchFuture(progressCountersProvider);
        const double nowSeconds = double(Clock::instance().nowMs()) / 1000.0;
        const ProgressCounters counters = co_await std::move(counting);
        const int known = counters.known;
        auto usageReading = stats->usageSeconds();
        const double usage = co_await std::move(usageReading);
        const double days = usage < 86400 ? 1.0 : usage / 86400;
        EndSessionStats result;
        auto tomorrow = repo->countCardsToReview(nowSeconds + 86400);
        result.toReviewTomorrow = co_await std::move(tomorrow);
        auto now = repo->countCardsToReview(ReviewClock::thresholdSeconds());
        result.toReviewNow = co_await std::move(now);
        result.mature = counters.mature;
        result.streak = counters.streak;
        auto totalReading = stats->totalReviewTime();
        const double total = co_await std::move(totalReading);
        result.avgTimeByDaySeconds = total / days;
        result.known = known;
        result.knownIn3Months = known + int(std::floor(double(known) / days * 90));
        co_return result;
    });

const FutureProvider<ReverseLearning> reverseLearningProvider(
    QStringLiteral("reverseLearningProvider"), [](Ref ref) -> QCoro::Task<ReverseLearning> {
        const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
        auto enabledReading = settings->getVariable(settings_keys::reverseLearningEnabled);
        const std::optional<QString> enabled = co_await std::move(enabledReading);
        auto levelReading = settings->getVariable(settings_keys::changeDirectionFromLevel);
        const std::optional<QString> level = co_await std::move(levelReading);
        ReverseLearning result;
        result.enabled = enabled == QStringLiteral("true");
        bool ok = false;
        const int parsed = level ? level->toInt(&ok) : 0;
        result.fromLevel = ok ? parsed : -1;
        co_return result;
    });

const FutureProvider<bool> transcriptionEnabledProvider(QStringLiteral("transcriptionEnabledProvider"), [](Ref ref) -> QCoro::Task<bool> {
    const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    auto reading = settings->getVariable(settings_keys::transcriptionEnabled);
    const std::optional<QString> value = co_await std::move(reading);
    co_return value != QStringLiteral("false");
});

bool languageHasTranscript(const QString &languageCode)
{
    static const QStringList withTranscript = {QStringLiteral("ru"), QStringLiteral("zh"), QStringLiteral("ja"), QStringLiteral("ko"),
                                               QStringLiteral("ar")};
    return withTranscript.contains(languageCode);
}

const Provider<bool> showTranscriptProvider(QStringLiteral("showTranscriptProvider"), [](Ref &ref) {
    if (!languageHasTranscript(ref.watch(targetLanguageProvider)))
        return false;
    const AsyncValue<bool> &enabled = ref.watch(transcriptionEnabledProvider);
    const bool *value = enabled.valueOrNull();
    return value ? *value : true;
});

const StreamProvider<int> cardStatRevisionProvider(QStringLiteral("cardStatRevisionProvider"), [](Ref &ref, StreamProvider<int>::Sink &sink) {
    const AppDatabasePtr db = ref.watch(appDatabaseProvider);
    auto count = std::make_shared<int>(0);
    auto *out = &sink;
    auto subscription = std::make_shared<TableSubscription>(
        db->tableUpdates().listen({QStringLiteral("card_stat")}, [count, out](const QSet<QString> &) { out->add(++*count); }));
    ref.onDispose([subscription] { subscription->close(); });
});

namespace {
QCoro::Task<std::optional<UnlockedBonus>> unlockedBonus(Ref ref, SessionMode mode)
{
    const BonusRepositoryPtr bonus = ref.watch(bonusRepositoryProvider);
    const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
    if (mode == SessionMode::review) {
        auto counting = stats->nbCardMature();
        const int mature = co_await std::move(counting);
        auto unlocking = bonus->unlockNext(QStringLiteral("mature"), mature);
        co_return co_await std::move(unlocking);
    }
    auto counting = stats->nbCardKnown();
    const int known = co_await std::move(counting);
    auto unlocking = bonus->unlockNext(QStringLiteral("mem"), known);
    co_return co_await std::move(unlocking);
}

constexpr SessionMode kAllModes[] = {SessionMode::learnNewCards, SessionMode::review, SessionMode::memorize, SessionMode::write,
                                     SessionMode::listenRepeat};
} // namespace

const FutureFamily<std::optional<UnlockedBonus>, SessionMode> &unlockedBonusProvider =
    *makeFutureFamily<std::optional<UnlockedBonus>, SessionMode>(
        QStringLiteral("unlockedBonusProvider"), [](Ref ref, const SessionMode &mode) { return unlockedBonus(std::move(ref), mode); });

void invalidateUnlockedBonuses(ProviderContainer &container)
{
    for (const SessionMode mode : kAllModes)
        container.invalidate(unlockedBonusProvider(mode));
}

} // namespace tolva
