#pragma once

// The exploration queries in the state container.
//
// Recomputation: the card lists of a category (and the useful lists), the cards embedded in a
// lesson page and the per-category progress follow every card_stat write
// (cardStatRevisionProvider); the root categories follow writes to category and user_category;
// the search results and the other category lists only change when the repository does (course
// switch) or when a screen invalidates them (invalidateExplorationLists after a saved card).

#include "core/state/provider_container.h"
#include "features/exploration/exploration_repository.h"
#include "features/learning/category_lookup.h"

#include <QString>

#include <optional>
#include <vector>

namespace tolva {

// A new repository over the current course database.
extern const Provider<ExplorationRepositoryPtr> explorationRepositoryProvider;

extern const FutureProvider<std::vector<CategoryRow>> rootCategoriesProvider;
// The level folder lists its level categories; any other id its child categories.
extern const FutureFamily<std::vector<CategoryRow>, QString> &subCategoriesProvider;
// A level category's cards, a useful list (limited to 4000 cards) or a category's cards.
extern const FutureFamily<std::vector<ExploreCard>, QString> &categoryCardsProvider;
// Key: the tags joined by ","; dropped when its lesson page closes.
extern const FutureFamily<TaggedCards, QString> &embeddedCardsProvider;
extern const FutureFamily<CategoryProgressMap, QString> &childCategoriesProgressProvider;
// A blank query gives the empty list without a statement.
extern const FutureFamily<std::vector<ExploreCard>, QString> &searchResultsProvider;

// Whether `id` names one of the five useful lists.
bool isUsefulListId(const QString &id);
// The useful list `id` through the learning repository, at most 4000 cards.
QCoro::Task<std::vector<ExploreCard>> usefulListCards(LearningRepositoryPtr repo, QString id);

// After the learner saved a card: the category tree, the category cards and the search results.
void invalidateExplorationLists(ProviderContainer &container);

} // namespace tolva
