/*
 * Decides after a lesson whether to ask the platform for a store review, and builds the provider
 * that wires in the live signals. maybeRequest gathers the stored history, the online and sync
 * checks and the quiet-period times, runs the pure policy, then asks the platform whether its
 * sheet is available. The outcome goes to analytics before any request is made. recordSessionEnd
 * only adds the session to the stored history.
 */
#include "features/review/review_prompt_providers.h"

#include "core/analytics/analytics.h"
#include "core/clock.h"
#include "features/sync/connectivity.h"
#include "features/sync/sync_controller.h"

#include <QPointer>

namespace tolva {

ReviewPrompt::ReviewPrompt(std::shared_ptr<ReviewPromptRepository> repository,
                           std::shared_ptr<ReviewPromptService> service, Check online, Check syncFailed, Now now)
    : _repository(std::move(repository))
    , _service(std::move(service))
    , _online(std::move(online))
    , _syncFailed(std::move(syncFailed))
    , _now(std::move(now))
{
}

QCoro::Task<void> ReviewPrompt::recordSessionEnd()
{
    // Holds a shared owner across the suspensions. The object must already be owned by a
    // shared_ptr, or this throws bad_weak_ptr.
    auto self = shared_from_this();
    auto recording = self->_repository->recordSession(self->_now());
    co_await std::move(recording);
}

QCoro::Task<void> ReviewPrompt::maybeRequest(bool failedSession, int matureCards)
{
    auto self = shared_from_this();
    // The time is taken once, so the policy, the yearly count and the stored request all use the
    // same instant.
    const QDateTime now = self->_now();
    auto readingState = self->_repository->state();
    const ReviewPromptState state = co_await std::move(readingState);
    const bool online = self->_online();
    const bool syncFailed = self->_syncFailed();
    auto readingError = self->_repository->lastErrorAt();
    const auto lastErrorAt = co_await std::move(readingError);
    auto readingSupport = self->_repository->lastSupportOpenedAt();
    const auto lastSupportOpenedAt = co_await std::move(readingSupport);

    auto reason = reviewSuppression(
        ReviewPromptInput{now, online, matureCards, state, syncFailed, failedSession, lastErrorAt, lastSupportOpenedAt});
    if (!reason) {
        // A platform that fails to answer cannot show the sheet either.
        bool available = false;
        // Any exception from the platform leaves available false, so the prompt is suppressed as
        // unavailable instead of failing.
        try {
            auto asking = self->_service->isAvailable();
            available = co_await std::move(asking);
        } catch (...) {
        }
        if (!available)
            reason = ReviewSuppression::unavailable;
    }
    // Counts only the requests of the 365 days before now; the request log below reports this
    // count plus one.
    const int count = state.requestsWithin(now);
    auto readingDays = self->_repository->daysSinceInstall(now);
    const auto days = co_await std::move(readingDays);
    // Every call logs eligibility, with a null reason code when the prompt may show.
    Analytics::instance().logReviewPromptEligible(reason ? std::optional<QString>(reviewSuppressionCode(*reason))
                                                         : std::nullopt,
                                                  count, matureCards, days);
    if (reason)
        co_return;

    // Recorded before the platform is asked: a silently declined sheet still counts.
    auto recording = self->_repository->recordRequest(now);
    co_await std::move(recording);
    Analytics::instance().logReviewPromptRequested(count + 1, matureCards, days);
    // Failures of the request itself are swallowed; the request is already stored and logged.
    try {
        auto requesting = self->_service->requestReview();
        co_await std::move(requesting);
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
        // The guarded pointer makes the sync check answer false once the container is destroyed.
        QPointer<ProviderContainer> container = &ref.container();
        return std::make_shared<ReviewPrompt>(
            std::move(repository), std::move(service),
            [connectivity] {
                // Online means any reported connection kind other than none; an empty list reads
                // as offline.
                const auto kinds = connectivity->current();
                return std::any_of(kinds.begin(), kinds.end(), [](ConnectivityResult k) { return k != ConnectivityResult::none; });
            },
            [container] { return container && reviewPromptSyncInError(container->read(syncControllerProvider)); },
            [] { return Clock::instance().now(); });
    });

} // namespace tolva
