/*
 * Implements the desktop review service. It reports availability from a flag that starts false,
 * and records each request's time in milliseconds without showing anything.
 */
#include "features/review_prompt/review_prompt_service.h"

#include "core/clock.h"

namespace tolva {

QCoro::Task<bool> LocalReviewPromptService::isAvailable()
{
    co_return _available;
}

QCoro::Task<void> LocalReviewPromptService::requestReview()
{
    _requests.push_back(Clock::instance().nowMs());
    co_return;
}

const Provider<std::shared_ptr<ReviewPromptService>> reviewPromptServiceProvider(
    QStringLiteral("reviewPromptServiceProvider"),
    [](Ref &) -> std::shared_ptr<ReviewPromptService> { return std::make_shared<LocalReviewPromptService>(); });

} // namespace tolva
