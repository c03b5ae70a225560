#pragma once

#include "core/state/provider_container.h"
#include "features/user_cards_screens/user_cards_repository.h"

#include <vector>

namespace tolva {

// Rebuilt when the database, the learning language or the translation language changes.
extern const Provider<UserCardsRepositoryPtr> userCardsRepositoryProvider;
// The card form invalidates it after it made a category.
extern const FutureProvider<std::vector<CategoryRow>> userCategoriesProvider;

} // namespace tolva

namespace tolva {

// One raise per saved card: the shell shows "cardCreated" over whatever screen is in front
// (the form closes as it saves).
class CardSavedNotices : public Notifier<int> {
public:
    int build() override { return 0; }
    void raise() { setState(state() + 1); }
};
extern const NotifierProvider<CardSavedNotices> cardSavedNoticesProvider;

// After a saved card: the lists that show cards and categories, and the learning counters.
void invalidateAfterCardSave(ProviderContainer &container);

} // namespace tolva
