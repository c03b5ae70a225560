/*
 * Implements the store-review prompt and its provider. maybeRequest reads the stored history and
 * quiet-period times, samples the online and sync checks, and runs the pure policy. Only when the
 * policy passes does it ask the platform whether a sheet can show. Every outcome is logged to the
 * injected analytics, and only an unsuppressed one records the request and then asks the platform.
 * Failures of the platform calls are swallowed; failures of the repository reads propagate.
 */
#include "features/review_prompt/review_prompt_providers.h"

#include "core/analytics/analytics.h"
#include "core/clock.h"
#include "features/sync/connectivity.h"
#include "features/sync/sync_controller.h"

#include <QPointer>

namespace tolva {

ReviewPrompt::ReviewPrompt(std::shared_ptr<ReviewPromptRepository> repository,
                           std::shared_ptr<ReviewPromptService> service, Check online, Check syncFailed, Now now,
                           AnalyticsPtr analytics)
    : _repository(std::move(repository))
    , _service(std::move(service))
    , _online(std::move(online))
    , _syncFailed(std::move(syncFailed))
    , _now(std::move(now))
    , _analytics(analytics ? std::move(analytics) : std::make_shared<NoopAnalytics>())
{
}

QCoro::Task<void> ReviewPrompt::recordSessionEnd()
{
    auto self = shared_from_this();
    co_await self->_repository->recordSession(self->_now());
}

QCoro::Task<void> ReviewPrompt::maybeRequest(bool failedSession, int matureCards)
{
    // Keeps the object alive across the awaits below; calling this on an object not owned by a
    // shared_ptr throws.
    auto self = shared_from_this();
    const QDateTime now = self->_now();
    const ReviewPromptState state = co_await self->_repository->state();
    const bool online = self->_online();
    const bool syncFailed = self->_syncFailed();
    const auto lastErrorAt = co_await self->_repository->lastErrorAt();
    const auto lastSupportOpenedAt = co_await self->_repository->lastSupportOpenedAt();

    auto reason = reviewSuppression(
        ReviewPromptInput{now, online, matureCards, state, syncFailed, failedSession, lastErrorAt, lastSupportOpenedAt});
    if (!reason) {
        // A platform that fails to answer cannot show the sheet either.
        bool available = false;
        try {
            available = co_await self->_service->isAvailable();
        } catch (...) {
        }
        if (!available)
            reason = ReviewSuppression::unavailable;
    }
    const int count = state.requestsWithin(now);
    const auto days = co_await self->_repository->daysSinceInstall(now);
    // count is the requests of the past 365 days before this one, hence count + 1 in the request
    // log. days is null while the first run is unknown.
    self->_analytics->logReviewPromptEligible(reason ? std::optional<QString>(reviewSuppressionCode(*reason)) : std::nullopt,
                                              count, matureCards, days);
    if (reason)
        co_return;

    // Recorded before the platform is asked: a silently declined sheet still counts.
    co_await self->_repository->recordRequest(now);
    self->_analytics->logReviewPromptRequested(count + 1, matureCards, days);
    try {
        co_await self->_service->requestReview();
    } catch (...) {
    }
}

namespace {
bool reviewPromptSyncInError(const SyncControllerState &state)
{
    return state.hasError();
}
} // namespace

const Provider<std::shared_ptr<ReviewPrompt>> reviewPromptProvider(
    QStringLiteral("reviewPromptProvider"), [](Ref &ref) {
        auto repository = ref.watch(reviewPromptRepositoryProvider);
        auto service = ref.read(reviewPromptServiceProvider);
        auto connectivity = ref.read(connectivityProvider);
        // Sync is checked only when the decision runs, through a guarded container pointer that
        // answers false once the container is gone.
        QPointer<ProviderContainer> container = &ref.container();
        return std::make_shared<ReviewPrompt>(
            std::move(repository), std::move(service),
            [connectivity] {
                const auto kinds = connectivity->current();
                return std::any_of(kinds.begin(), kinds.end(), [](ConnectivityResult k) { return k != ConnectivityResult::none; });
            },
            [container] { return container && reviewPromptSyncInError(container->read(syncControllerProvider)); },
            [] { return Clock::instance().now(); }, ref.read(analyticsProvider));
    });

} // namespace tolva
