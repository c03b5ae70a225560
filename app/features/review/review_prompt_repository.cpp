/*
 * Reads and updates the review prompt's stored history through the global parameter store. Each
 * recording reads the current state, applies one change and writes the whole JSON text back.
 */
#include "features/review/review_prompt_repository.h"

namespace tolva {

ReviewPromptRepository::ReviewPromptRepository(std::shared_ptr<GlobalParamStore> store)
    : _store(std::move(store))
{
}

QCoro::Task<ReviewPromptState> ReviewPromptRepository::state() const
{
    // Missing or malformed text parses to an empty state rather than failing.
    co_return ReviewPromptState::parse(co_await _store->reviewPromptState());
}

QCoro::Task<void> ReviewPromptRepository::recordSession(QDateTime now) const
{
    const ReviewPromptState current = co_await state();
    co_await _store->setReviewPromptState(current.withSession(now).toJson());
}

QCoro::Task<void> ReviewPromptRepository::recordRequest(QDateTime now) const
{
    const ReviewPromptState current = co_await state();
    co_await _store->setReviewPromptState(current.withRequest(now).toJson());
}

QCoro::Task<std::optional<int>> ReviewPromptRepository::daysSinceInstall(QDateTime now) const
{
    const auto firstRun = co_await _store->installFirstRunAt();
    if (!firstRun)
        co_return std::nullopt;
    // Integer division truncates toward zero, as whole days of a duration do.
    co_return int((now.toMSecsSinceEpoch() - firstRun->toMSecsSinceEpoch()) / kReviewPromptDayMs);
}

QCoro::Task<std::optional<QDateTime>> ReviewPromptRepository::lastErrorAt() const
{
    co_return co_await _store->reviewErrorAt();
}

QCoro::Task<std::optional<QDateTime>> ReviewPromptRepository::lastSupportOpenedAt() const
{
    co_return co_await _store->reviewSupportOpenedAt();
}

const Provider<std::shared_ptr<ReviewPromptRepository>> reviewPromptRepositoryProvider(
    QStringLiteral("reviewPromptRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<ReviewPromptRepository>(ref.watch(globalParamStoreProvider)); });

} // namespace tolva
