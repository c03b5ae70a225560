#include "features/review/review_prompt_repository.h"

namespace tolva {

ReviewPromptRepository::ReviewPromptRepository(std::shared_ptr<GlobalParamStore> store)
    : _store(std::move(store))
{
}

QCoro::Task<ReviewPromptState> ReviewPromptRepository::state() const
{
    auto reading = _store->reviewPromptState();
    co_return ReviewPromptState::parse(co_await std::move(reading));
}

QCoro::Task<void> ReviewPromptRepository::recordSession(QDateTime now) const
{
    auto reading = state();
    const ReviewPromptState current = co_await std::move(reading);
    auto writing = _store->setReviewPromptState(current.withSession(now).toJson());
    co_await std::move(writing);
}

QCoro::Task<void> ReviewPromptRepository::recordRequest(QDateTime now) const
{
    auto reading = state();
    const ReviewPromptState current = co_await std::move(reading);
    auto writing = _store->setReviewPromptState(current.withRequest(now).toJson());
    co_await std::move(writing);
}

QCoro::Task<std::optional<int>> ReviewPromptRepository::daysSinceInstall(QDateTime now) const
{
    auto reading = _store->installFirstRunAt();
    const auto firstRun = co_await std::move(reading);
    if (!firstRun)
        co_return std::nullopt;
    // Integer division truncates toward zero, as whole days of a duration do.
    co_return int((now.toMSecsSinceEpoch() - firstRun->toMSecsSinceEpoch()) / kReviewPromptDayMs);
}

QCoro::Task<std::optional<QDateTime>> ReviewPromptRepository::lastErrorAt() const
{
    auto reading = _store->reviewErrorAt();
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QDateTime>> ReviewPromptRepository::lastSupportOpenedAt() const
{
    auto reading = _store->reviewSupportOpenedAt();
    co_return co_await std::move(reading);
}

const Provider<std::shared_ptr<ReviewPromptRepository>> reviewPromptRepositoryProvider(
    QStringLiteral("reviewPromptRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<ReviewPromptRepository>(ref.watch(globalParamStoreProvider)); });

} // namespace tolva
