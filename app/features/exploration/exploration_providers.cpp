/*
 * Wires the exploration repository into the provider container. explorationRepositoryProvider
 * builds a repository over the watched course database. Each future provider or family runs a
 * coroutine that watches that repository, so a course switch rebuilds it, and then awaits one
 * repository call. The card lists, embedded cards and progress also watch
 * cardStatRevisionProvider. invalidateExplorationLists drops the tree, category-card and search
 * entries after a card is saved.
 */
#include "features/exploration/exploration_providers.h"

#include "features/cards/review_clock.h"
#include "features/course_database/db_holder.h"
#include "features/course_database/settings_repository.h"
#include "features/learning/learning_counters.h"
#include "features/learning/learning_repository.h"

namespace tolva {

namespace {

// Every useful-list query passes this cap except the no-learn list, which is read without a limit.
constexpr int kUsefulListLimit = 4000;

// Converts the learning repository's cards one by one into the browsing type and keeps their
// order.
std::vector<ExploreCard> toExploreCards(const std::vector<LearningCard> &cards)
{
    std::vector<ExploreCard> out;
    out.reserve(cards.size());
    for (const LearningCard &card : cards)
        out.push_back(ExploreCard::fromLearningCard(card));
    return out;
}

// Each build is a coroutine: a failure to make the repository (no database) becomes the
// provider's error, and the repository stays alive until its statement answered, even when a
// course switch replaces it meanwhile.
QCoro::Task<std::vector<CategoryRow>> rootCategoriesOf(Ref ref)
{
    // Writes to these two tables rerun the root list. It is the only build in this file that
    // watches tables.
    watchTables(ref, {QStringLiteral("category"), QStringLiteral("user_category")});
    const ExplorationRepositoryPtr repo = ref.watch(explorationRepositoryProvider);
    co_return co_await repo->rootCategories();
}

QCoro::Task<std::vector<CategoryRow>> subCategoriesOf(Ref ref, QString id)
{
    const ExplorationRepositoryPtr repo = ref.watch(explorationRepositoryProvider);
    // The level folder is answered by levelCategories, which keeps only the levels that hold more
    // than one countable card. This id never goes through alias resolution.
    if (id == category_ids::levelFolder) {
        co_return co_await repo->levelCategories();
    }
    co_return co_await repo->subCategories(std::move(id));
}

QCoro::Task<std::vector<ExploreCard>> categoryCards(Ref ref, QString id)
{
    ref.watch(cardStatRevisionProvider);
    const ExplorationRepositoryPtr repo = ref.watch(explorationRepositoryProvider);
    // The checks run in order: a "level_<n>" id first, then the five useful lists, then a plain
    // category. For example, "level_3" gives cardsOfLevel(3, learnerLevel, objective). The
    // objective and the learner's level are taken with read rather than watch, so changing them
    // alone does not rebuild this list.
    if (const auto level = ExplorationRepository::levelOf(id)) {
        const SettingsRepositoryPtr settings = ref.read(settingsRepositoryProvider);
        const QString objective = co_await settings->learningObjective();
        const int learnerLevel = co_await settings->level();
        co_return co_await repo->cardsOfLevel(*level, learnerLevel, objective);
    }
    if (isUsefulListId(id)) {
        // The useful lists are read through the learning repository, taken with ref.read, and
        // capped by kUsefulListLimit.
        co_return co_await usefulListCards(ref.read(learningRepositoryProvider), id);
    }
    co_return co_await repo->cardsOfCategory(id);
}

QCoro::Task<TaggedCards> embeddedCards(Ref ref, QString key)
{
    ref.watch(cardStatRevisionProvider);
    const ExplorationRepositoryPtr repo = ref.watch(explorationRepositoryProvider);
    // The key is split back into tags at every ",". Empty pieces, as in "a,,b", are dropped by
    // cardsWithAnyTag, and an empty key gives an empty result.
    co_return co_await repo->cardsWithAnyTag(key.split(QLatin1Char(',')));
}

QCoro::Task<CategoryProgressMap> childProgress(Ref ref, QString id)
{
    ref.watch(cardStatRevisionProvider);
    const ExplorationRepositoryPtr repo = ref.watch(explorationRepositoryProvider);
    co_return co_await repo->childCategoriesProgress(std::move(id));
}

QCoro::Task<std::vector<ExploreCard>> searchResults(Ref ref, QString query)
{
    const ExplorationRepositoryPtr repo = ref.watch(explorationRepositoryProvider);
    // Queries that are not blank are passed on trimmed, which is what searchCards expects. The
    // repository is watched even for a blank query.
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return std::vector<ExploreCard>{};
    co_return co_await repo->searchCards(trimmed);
}

} // namespace

// A new repository is built each time the watched database changes. Its constructor throws
// StateError when no database is open.
const Provider<ExplorationRepositoryPtr> explorationRepositoryProvider(QStringLiteral("explorationRepositoryProvider"), [](Ref &ref) {
    return std::make_shared<ExplorationRepository>(ref.watch(appDatabaseProvider));
});

const FutureProvider<std::vector<CategoryRow>> rootCategoriesProvider(QStringLiteral("rootCategoriesProvider"), [](Ref ref) {
    return rootCategoriesOf(std::move(ref));
});

const FutureFamily<std::vector<CategoryRow>, QString> &subCategoriesProvider
    = *makeFutureFamily<std::vector<CategoryRow>, QString>(QStringLiteral("subCategoriesProvider"), [](Ref ref, const QString &id) {
          return subCategoriesOf(std::move(ref), id);
      });

const FutureFamily<std::vector<ExploreCard>, QString> &categoryCardsProvider = *makeFutureFamily<std::vector<ExploreCard>, QString>(
    QStringLiteral("categoryCardsProvider"), [](Ref ref, const QString &id) { return categoryCards(std::move(ref), id); });

const FutureFamily<TaggedCards, QString> &embeddedCardsProvider = *makeFutureFamily<TaggedCards, QString>(
    QStringLiteral("embeddedCardsProvider"), [](Ref ref, const QString &key) { return embeddedCards(std::move(ref), key); }, true);

const FutureFamily<CategoryProgressMap, QString> &childCategoriesProgressProvider = *makeFutureFamily<CategoryProgressMap, QString>(
    QStringLiteral("childCategoriesProgressProvider"), [](Ref ref, const QString &id) { return childProgress(std::move(ref), id); });

const FutureFamily<std::vector<ExploreCard>, QString> &searchResultsProvider = *makeFutureFamily<std::vector<ExploreCard>, QString>(
    QStringLiteral("searchResultsProvider"), [](Ref ref, const QString &query) { return searchResults(std::move(ref), query); });

// Compares `id` exactly with the five category_ids constants. The level folder and "level_<n>" ids
// are not useful lists.
bool isUsefulListId(const QString &id)
{
    return id == category_ids::noLearn || id == category_ids::toLearn || id == category_ids::learning || id == category_ids::toReview
        || id == category_ids::favourite;
}

// Dispatches on the id, and an id that matches no branch gives an empty list. The review list uses
// ReviewClock::thresholdSeconds() as it stands at the moment of the call.
QCoro::Task<std::vector<ExploreCard>> usefulListCards(LearningRepositoryPtr repo, QString id)
{
    std::vector<LearningCard> cards;
    if (id == category_ids::noLearn) {
        cards = co_await repo->getCardsNoLearn();
    } else if (id == category_ids::toLearn) {
        cards = co_await repo->getCardsToLearn(kUsefulListLimit);
    } else if (id == category_ids::learning) {
        cards = co_await repo->getLearntCards(kUsefulListLimit);
    } else if (id == category_ids::toReview) {
        cards = co_await repo->getCardsToReview(kUsefulListLimit, ReviewClock::thresholdSeconds());
    } else if (id == category_ids::favourite) {
        cards = co_await repo->getFavouriteCards(kUsefulListLimit);
    }
    co_return toExploreCards(cards);
}

// childCategoriesProgressProvider and embeddedCardsProvider are left alone here, because both
// already rebuild through cardStatRevisionProvider.
void invalidateExplorationLists(ProviderContainer &container)
{
    container.invalidate(rootCategoriesProvider);
    subCategoriesProvider.invalidateAll(container);
    categoryCardsProvider.invalidateAll(container);
    searchResultsProvider.invalidateAll(container);
}

} // namespace tolva
