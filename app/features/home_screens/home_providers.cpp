/*
 * Builds the home tab's providers as coroutines that watch other providers or repositories and
 * assemble one value each: the next-step state, the figures, the profile, the first name, the
 * themes and the lesson category. homeFiguresProvider starts all its repository reads before
 * awaiting any. homeProgressProvider only merges those figures with the progress counters, so a
 * new counters result redoes the merge but not the reads. The figures and the profile also follow
 * the tables they watch. startHomeReads reads five of these providers so that their work begins
 * before the screen asks for it.
 */
#include "features/home_screens/home_providers.h"

#include "features/product/current_course.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/number_text.h"
#include "features/course_database/settings_repository.h"
#include "features/exploration/exploration_providers.h"
#include "features/learning/learning_counters.h"
#include "features/learning/learning_repository.h"
#include "features/learning_screens/learning_resume.h"
#include "features/learning_screens/review_quota.h"
#include "features/progress/progress_providers.h"

namespace tolva {

namespace {

// Trims the text and parses it as a whole number; missing text, text parseIntegerText rejects, or
// a value outside int's range gives none, so the narrowing cast only sees values that fit. For
// example, " 42 " gives 42.
std::optional<int> homeWholeNumber(const std::optional<QString> &text)
{
    const auto value = text ? parseIntegerText(text->trimmed()) : std::nullopt;
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

// The home figures follow the statistics rows, the card states and the variables (the daily
// goal) themselves.
const QStringList kHomeProgressTables = {QStringLiteral("stat"), QStringLiteral("card_stat"), QStringLiteral("variable")};

} // namespace

// The next step comes from the batch size, the session cap, the known cards, whether the review
// quota is used, the resume position within the target language's steps and the cards to review.
// All five futures are watched before the first await, so each one starts at once.
const FutureProvider<HomeState> homeStateProvider(QStringLiteral("homeStateProvider"), [](Ref ref) -> QCoro::Task<HomeState> {
    const bool quotaUsed = ref.watch(reviewQuotaUsedProvider);
    const std::vector<LearningStep> steps = learningStepsFor(ref.watch(targetLanguageProvider));
    auto resuming = ref.watchFuture(learningResumeProvider);
    auto counting = ref.watchFuture(progressCountersProvider);
    auto learning = ref.watchFuture(learningCountsProvider);
    auto batching = ref.watchFuture(reviewBatchProvider);
    auto capping = ref.watchFuture(reviewSessionCapProvider);

    std::optional<LearningResume> resume;
    // Only the resume read is guarded: any exception from it leaves resume empty, while a failure
    // of the other four reads propagates out of the provider.
    try {
        resume = co_await std::move(resuming);
    } catch (...) {
        // An unreadable resume point counts as none.
    }
    const ProgressCounters counters = co_await std::move(counting);
    const LearningCounts counts = co_await std::move(learning);
    const int batch = co_await std::move(batching);
    const int cap = co_await std::move(capping);
    co_return resolveHomeState(batch, cap, counters.known, quotaUsed, resumePositionOf(resume, steps), counts.toReview);
});

const FutureProvider<HomeProgress> homeFiguresProvider(QStringLiteral("homeFiguresProvider"), [](Ref ref) -> QCoro::Task<HomeProgress> {
    watchTables(ref, kHomeProgressTables);
    const StatsRepositoryPtr stats = ref.watch(statsRepositoryProvider);
    const LearningRepositoryPtr learning = ref.watch(learningRepositoryProvider);
    const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    // Watching the foreground start rebuilds the figures when it changes; the end of the counted
    // foreground time comes from the notifier without watching it.
    const std::optional<qint64> since = ref.watch(appForegroundSinceProvider);
    const QDateTime now = Clock::instance().now();
    const QDateTime until = ref.readNotifier(appForegroundSinceProvider).countedUntil(now);

    // Every read is sent before the first is awaited: they go to the worker together.
    const QDateTime monday = now.date().addDays(-(now.date().dayOfWeek() - 1)).startOfDay();
    // The week's entries are read from the start of this week's Monday, computed above: on a
    // Wednesday dayOfWeek is 3, so the date steps back 2 days.
    auto reviewing = stats->userStatsTwoStats(stat_names::reviewed);
    auto learning7 = stats->weeklyCardsLearned();
    auto timing = stats->averageTimeByCard();
    // The cutoff is now in seconds since the epoch plus 86400, which is the same moment tomorrow.
    auto dueing = learning->countCardsToReview(double(now.toMSecsSinceEpoch()) / 1000.0 + 86400.0);
    auto weekly = stats->statEntriesSince(monday);
    auto goalling = settings->getVariable(settings_keys::timeToSpendForDay);
    auto todaying = stats->todayStatValue();

    HomeProgress p;
    const std::vector<StatEntry> reviewed = co_await std::move(reviewing);
    std::vector<QDateTime> dates;
    dates.reserve(reviewed.size());
    for (const StatEntry &entry : reviewed)
        dates.push_back(entry.date);
    p.weekActivity = weekActivity(dates, now);

    p.learnedThisWeek = co_await std::move(learning7);
    // Qt numbers Monday 1 to Sunday 7, so subtracting one gives the Monday-0 index.
    p.todayIndex = now.date().dayOfWeek() - 1;
    p.secondsPerCard = co_await std::move(timing);
    p.dueWithinDay = co_await std::move(dueing);

    const std::vector<StatEntry> week = co_await std::move(weekly);
    std::vector<DatedCount> counted;
    counted.reserve(week.size());
    for (const StatEntry &entry : week)
        counted.push_back(DatedCount{entry.date, homeWholeNumber(entry.value).value_or(0)});
    p.weekValues = weekValues(counted, now);

    const auto goal = parseDailyGoalMinutes(co_await std::move(goalling));
    const qint64 stored = co_await std::move(todaying);
    // Without a daily goal, dailyGoal stays empty. With one, the minutes are the stored seconds
    // plus today's foreground seconds, floored and clamped at 0. For example, 540 stored plus 75
    // in the foreground gives 615 seconds, which is 10 minutes.
    if (goal) {
        const qint64 seconds = stored + foregroundSecondsToday(since, until);
        p.dailyGoal = DailyGoal{int(std::max<qint64>(0, seconds / 60)), *goal};
    }
    co_return p;
});

// Reads nothing itself: rebuilt when the counters' or the figures' reads come back, it sends
// no statement again.
const FutureProvider<HomeProgress> homeProgressProvider(QStringLiteral("homeProgressProvider"), [](Ref ref) -> QCoro::Task<HomeProgress> {
    // Both futures are watched before either is awaited. The counters then overwrite the zeros
    // that the figures provider leaves in known, mature and streak.
    auto figuring = ref.watchFuture(homeFiguresProvider);
    auto counting = ref.watchFuture(progressCountersProvider);
    HomeProgress p = co_await std::move(figuring);
    const ProgressCounters counters = co_await std::move(counting);
    p.known = counters.known;
    p.mature = counters.mature;
    p.streak = counters.streak;
    co_return p;
});

const FutureProvider<HomeProfile> homeProfileProvider(QStringLiteral("homeProfileProvider"), [](Ref ref) -> QCoro::Task<HomeProfile> {
    watchTables(ref, {QStringLiteral("variable")});
    const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    auto objectiving = settings->getVariable(settings_keys::learningObjective);
    auto levelling = settings->getVariable(settings_keys::level);
    auto minuting = settings->getVariable(settings_keys::timeToSpendForDay);
    HomeProfile profile;
    const auto objective = co_await std::move(objectiving);
    // An empty objective counts as none.
    if (objective && !objective->isEmpty())
        profile.objective = objective;
    profile.level = homeWholeNumber(co_await std::move(levelling));
    profile.minutesPerDay = homeWholeNumber(co_await std::move(minuting));
    co_return profile;
});

const FutureProvider<std::optional<QString>> homeFirstNameProvider(
    QStringLiteral("homeFirstNameProvider"), [](Ref ref) -> QCoro::Task<std::optional<QString>> {
        const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
        // The name is read as a local parameter and trimmed; a blank or missing name becomes none.
        const QString name = (co_await settings->localParam(settings_keys::firstname)).value_or(QString()).trimmed();
        co_return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    });

const FutureProvider<std::vector<StatItem>> homeThemesProvider(QStringLiteral("homeThemesProvider"), [](Ref ref) -> QCoro::Task<std::vector<StatItem>> {
    // themesInProgress reduces the per-category statistics to the themes shown on the card.
    const std::vector<StatItem> categories = co_await ref.watchFuture(statsByCategoryProvider);
    co_return themesInProgress(categories);
});

const FutureProvider<std::optional<CategoryRow>> homeLessonsCategoryProvider(
    QStringLiteral("homeLessonsCategoryProvider"), [](Ref ref) -> QCoro::Task<std::optional<CategoryRow>> {
        const std::vector<CategoryRow> roots = co_await ref.watchFuture(rootCategoriesProvider);
        // Roots are scanned in order and the type is compared in upper case. The first lesson root
        // wins; none is returned when no root has that type.
        for (const CategoryRow &row : roots)
            if (row.type && row.type->toUpper() == QStringLiteral("LESSON"))
                co_return row;
        co_return std::nullopt;
    });

// One completer per container, made the first time the provider is read.
const Provider<std::shared_ptr<StartupMessagesCompleter>> homeStartupMessagesShownProvider(
    QStringLiteral("homeStartupMessagesShownProvider"), [](Ref &) { return std::make_shared<StartupMessagesCompleter>(); });

// The results are discarded: these reads only start the work. The themes provider is not started
// here.
void startHomeReads(ProviderContainer &container)
{
    container.read(homeStateProvider);
    container.read(homeProgressProvider);
    container.read(homeProfileProvider);
    container.read(homeFirstNameProvider);
    container.read(homeLessonsCategoryProvider);
}

} // namespace tolva
