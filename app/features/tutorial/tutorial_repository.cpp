#include "features/tutorial/tutorial_repository.h"

#include "core/storage/global_param_store.h"

namespace tolva {

QCoro::Task<bool> TutorialRepository::hasSeen(QString id) const
{
    const auto store = _store;
    auto reading = store->tutorialSeen(std::move(id));
    co_return co_await std::move(reading);
}

QCoro::Task<void> TutorialRepository::markSeen(QString id) const
{
    const auto store = _store;
    auto marking = store->markTutorialSeen(std::move(id));
    co_await std::move(marking);
}

QCoro::Task<void> TutorialRepository::resetAll() const
{
    const auto store = _store;
    auto resetting = store->resetTutorials();
    co_await std::move(resetting);
}

const Provider<std::shared_ptr<TutorialRepository>> tutorialRepositoryProvider(
    QStringLiteral("tutorialRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<TutorialRepository>(ref.watch(globalParamStoreProvider)); });

} // namespace tolva
