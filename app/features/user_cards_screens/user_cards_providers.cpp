#include "features/user_cards_screens/user_cards_providers.h"

#include "features/product/current_course.h"
#include "features/course_database/db_holder.h"
#include "features/exploration_screens/card_detail_screen_model.h"
#include "features/exploration/exploration_providers.h"
#include "features/learning/learning_counters.h"
#include "features/localization/app_locale.h"

namespace tolva {

namespace {
QCoro::Task<std::vector<CategoryRow>> categoriesOf(Ref ref)
{
    // An exchange brings or moves categories.
    watchTables(ref, {QStringLiteral("user_category")});
    // Inside the coroutine: a repository that cannot be made is the provider's error.
    const UserCardsRepositoryPtr repo = ref.watch(userCardsRepositoryProvider);
    co_return co_await repo->userCategories();
}
} // namespace

const Provider<UserCardsRepositoryPtr> userCardsRepositoryProvider(QStringLiteral("userCardsRepositoryProvider"), [](Ref &ref) {
    return std::make_shared<UserCardsRepository>(ref.watch(appDatabaseProvider), ref.watch(targetLanguageProvider),
                                                 ref.watch(translationLanguageProvider));
});

const FutureProvider<std::vector<CategoryRow>> userCategoriesProvider(QStringLiteral("userCategoriesProvider"), [](Ref ref) {
    return categoriesOf(std::move(ref));
});

const NotifierProvider<CardSavedNotices> cardSavedNoticesProvider(QStringLiteral("cardSavedNoticesProvider"));

void invalidateAfterCardSave(ProviderContainer &container)
{
    invalidateExplorationLists(container);
    // The card page under the form shows the saved card.
    cardDetailProvider.invalidateAll(container);
    container.invalidate(learningCountsProvider);
}

} // namespace tolva
