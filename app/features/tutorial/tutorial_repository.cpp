#include "features/tutorial/tutorial_repository.h"

#include "features/device_settings/global_param_store.h"

namespace tolva {

QCoro::Task<bool> TutorialRepository::hasSeen(QString id) const
{
    const auto store = _store;
    co_return co_await store->tutorialSeen(std::move(id));
}

QCoro::Task<void> TutorialRepository::markSeen(QString id) const
{
    const auto store = _store;
    co_await store->markTutorialSeen(std::move(id));
}

QCoro::Task<void> TutorialRepository::resetAll() const
{
    const auto store = _store;
    co_await store->resetTutorials();
}

const Provider<std::shared_ptr<TutorialRepository>> tutorialRepositoryProvider(
    QStringLiteral("tutorialRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<TutorialRepository>(ref.watch(globalParamStoreProvider)); });

} // namespace tolva
