#pragma once

#include "core/state/provider_container.h"
#include "features/user_cards/user_cards_repository.h"

#include <vector>

namespace tolva {

// Rebuilt when the database, the learning language or the translation language changes.
extern const Provider<UserCardsRepositoryPtr> userCardsRepositoryProvider;
// The card form invalidates it after it made a category.
extern const FutureProvider<std::vector<CategoryRow>> userCategoriesProvider;

} // namespace tolva
