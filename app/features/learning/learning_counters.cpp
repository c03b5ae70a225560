/*
 * Shared learning figures and switches, each exposed as a provider that re-evaluates when what it
 * watches changes. The counts and the reverse-learning settings re-run on writes to their tables,
 * through `watchTables`. The transcript switch combines the course's target language with the
 * loaded setting. The revision stream counts change notices of card_stat for watchers that need a
 * tick rather than data.
 */
#include "features/learning/learning_counters.h"

#include "features/product/current_course.h"
#include "features/cards/review_clock.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "features/course_database/settings_repository.h"
#include "features/learning/learning_repository.h"

#include <cmath>

namespace tolva {

namespace {
// Outside the coroutine: g++ 12 destroys braced lists inside coroutine bodies twice.
const QStringList kCountedTables = {QStringLiteral("card_stat"), QStringLiteral("card")};
} // namespace

const FutureProvider<LearningCounts> learningCountsProvider(
    QStringLiteral("learningCountsProvider"), [](Ref ref) -> QCoro::Task<LearningCounts> {
        // Registers the tables first, so any later write to card or card_stat re-runs this
        // provider.
        watchTables(ref, kCountedTables);
        const LearningRepositoryPtr repo = ref.watch(learningRepositoryProvider);
        // Both sent before either is awaited: they go to the worker together.
        auto toLearn = repo->countCardsToLearn();
        auto toReview = repo->countCardsToReview(ReviewClock::thresholdSeconds());
        LearningCounts counts;
        counts.toLearn = co_await std::move(toLearn);
        counts.toReview = co_await std::move(toReview);
        co_return counts;
    });

const FutureProvider<ReverseLearning> reverseLearningProvider(
    QStringLiteral("reverseLearningProvider"), [](Ref ref) -> QCoro::Task<ReverseLearning> {
        watchTables(ref, {QStringLiteral("variable")});
        const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
        auto enabling = settings->getVariable(settings_keys::reverseLearningEnabled);
        auto levelling = settings->getVariable(settings_keys::changeDirectionFromLevel);
        const std::optional<QString> enabled = co_await std::move(enabling);
        const std::optional<QString> level = co_await std::move(levelling);
        ReverseLearning result;
        // Only the exact text "true" enables reverse learning; an absent variable or any other
        // text leaves it off.
        result.enabled = enabled == QStringLiteral("true");
        bool ok = false;
        // An absent, empty or non-integer level leaves ok false, so fromLevel becomes -1. For
        // example "3" gives 3 and "abc" gives -1.
        const int parsed = level ? level->toInt(&ok) : 0;
        result.fromLevel = ok ? parsed : -1;
        co_return result;
    });

bool languageHasTranscript(const QString &languageCode)
{
    static const QStringList withTranscript = {QStringLiteral("ru"), QStringLiteral("zh"), QStringLiteral("ja"), QStringLiteral("ko"),
                                               QStringLiteral("ar")};
    // Exact match on the code, so a code carrying a region suffix is not in the list.
    return withTranscript.contains(languageCode);
}

const Provider<bool> showTranscriptProvider(QStringLiteral("showTranscriptProvider"), [](Ref &ref) {
    if (!languageHasTranscript(ref.watch(targetLanguageProvider)))
        return false;
    const AsyncValue<bool> &enabled = ref.watch(transcriptionEnabledProvider);
    const bool *value = enabled.valueOrNull();
    // With no value available yet, transcription shows by default.
    return value ? *value : true;
});

const StreamProvider<int> cardStatRevisionProvider(QStringLiteral("cardStatRevisionProvider"), [](Ref &ref, StreamProvider<int>::Sink &sink) {
    const AppDatabasePtr db = ref.watch(appDatabaseProvider);
    // The counter is shared by every call of the listener, so each notice yields the next value,
    // starting at 1.
    auto count = std::make_shared<int>(0);
    auto *out = &sink;
    auto subscription = std::make_shared<TableSubscription>(
        db->tableUpdates().listen({QStringLiteral("card_stat")}, [count, out](const QSet<QString> &) { out->add(++*count); }));
    // The listener is closed when the provider is disposed, so notices stop with it.
    ref.onDispose([subscription] { subscription->close(); });
});

} // namespace tolva
