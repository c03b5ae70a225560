/*
 * Keeps the review prompt's history as JSON under one key of the device-wide parameter store and
 * reads the other signals the policy needs. The last error time sits under a second key; the
 * install time and the last support opening come through helpers. Recordings read, change and
 * rewrite the whole state.
 */
#include "features/review_prompt/review_prompt_repository.h"

#include "features/crisp_support/review_signals.h"
#include "features/device_settings/install_marker.h"

namespace tolva {

namespace {
const QString kPromptState = QStringLiteral("review_prompt_state");
const QString kErrorAt = QStringLiteral("review_signal_error_at");
} // namespace

ReviewPromptRepository::ReviewPromptRepository(std::shared_ptr<GlobalParamStore> store)
    : _store(std::move(store))
{
}

QCoro::Task<ReviewPromptState> ReviewPromptRepository::state() const
{
    // The copied pointer, not the member, is used after the await, so the store stays alive while
    // the read is pending.
    const auto store = _store;
    co_return ReviewPromptState::parse(co_await store->read(kPromptState));
}

QCoro::Task<void> ReviewPromptRepository::recordSession(QDateTime now) const
{
    const auto store = _store;
    const ReviewPromptState current = co_await state();
    co_await store->write(kPromptState, current.withSession(now).toJson());
}

QCoro::Task<void> ReviewPromptRepository::recordRequest(QDateTime now) const
{
    const auto store = _store;
    const ReviewPromptState current = co_await state();
    co_await store->write(kPromptState, current.withRequest(now).toJson());
}

QCoro::Task<std::optional<int>> ReviewPromptRepository::daysSinceInstall(QDateTime now) const
{
    const auto firstRun = co_await installFirstRunAt(*_store);
    if (!firstRun)
        co_return std::nullopt;
    // Integer division truncates toward zero, as whole days of a duration do.
    co_return int((now.toMSecsSinceEpoch() - firstRun->toMSecsSinceEpoch()) / kReviewPromptDayMs);
}

QCoro::Task<std::optional<QDateTime>> ReviewPromptRepository::lastErrorAt() const
{
    co_return co_await _store->readTime(kErrorAt);
}

QCoro::Task<void> ReviewPromptRepository::recordErrorAt(QDateTime time) const
{
    // Writes the time that lastErrorAt reads back, which the policy uses for its one-day quiet
    // period after an error.
    co_await _store->writeTime(kErrorAt, time);
}

QCoro::Task<std::optional<QDateTime>> ReviewPromptRepository::lastSupportOpenedAt() const
{
    co_return co_await ReviewSignals::lastSupportOpenedAt(*_store);
}

const Provider<std::shared_ptr<ReviewPromptRepository>> reviewPromptRepositoryProvider(
    QStringLiteral("reviewPromptRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<ReviewPromptRepository>(ref.watch(globalParamStoreProvider)); });

} // namespace tolva
