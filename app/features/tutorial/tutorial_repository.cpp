/*
 * Keeps the seen tutorial ids as one comma-separated set under a single key of the global
 * parameter store. Each method copies the store pointer and then awaits one store call.
 */
#include "features/tutorial/tutorial_repository.h"

#include "features/device_settings/global_param_store.h"

namespace tolva {

namespace {
// The identifiers of the tutorials seen, joined by commas.
const QString kTutorialSeen = QStringLiteral("tutorial_seen_ids");
constexpr QChar kSeparator = u',';
} // namespace

QCoro::Task<bool> TutorialRepository::hasSeen(QString id) const
{
    // The local shared_ptr keeps the store alive across the await even if the repository is
    // destroyed while the call is suspended.
    const auto store = _store;
    co_return co_await store->inSet(kTutorialSeen, kSeparator, std::move(id));
}

QCoro::Task<void> TutorialRepository::markSeen(QString id) const
{
    const auto store = _store;
    co_await store->addToSet(kTutorialSeen, kSeparator, std::move(id));
}

QCoro::Task<void> TutorialRepository::resetAll() const
{
    const auto store = _store;
    // Overwrites the whole list with an empty string in one write instead of removing ids one by
    // one.
    co_await store->write(kTutorialSeen, QString());
}

const Provider<std::shared_ptr<TutorialRepository>> tutorialRepositoryProvider(
    QStringLiteral("tutorialRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<TutorialRepository>(ref.watch(globalParamStoreProvider)); });

} // namespace tolva
