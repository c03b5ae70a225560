#pragma once

// The store-review prompt after a learning session: records the session, then decides, tells
// analytics why, and asks the platform last.
//
//   auto prompt = container.read(reviewPromptProvider);
//   startDetached(prompt->recordSessionEnd());
//   ... 2 s later: startDetached(prompt->maybeRequest(struggled, matureCards));

#include "core/analytics/analytics.h"
#include "features/review_prompt/review_prompt_policy.h"
#include "features/review_prompt/review_prompt_repository.h"
#include "features/review_prompt/review_prompt_service.h"

#include <functional>
#include <memory>

namespace tolva {

class ReviewPrompt : public std::enable_shared_from_this<ReviewPrompt> {
public:
    using Check = std::function<bool()>;
    using Now = std::function<QDateTime()>;

    ReviewPrompt(std::shared_ptr<ReviewPromptRepository> repository, std::shared_ptr<ReviewPromptService> service,
                 Check online, Check syncFailed, Now now, AnalyticsPtr analytics = nullptr);
    // Virtual so that screen tests can watch the calls without the policy deciding.
    virtual ~ReviewPrompt() = default;

    virtual QCoro::Task<void> recordSessionEnd();
    // A failure while reading the history or the signals propagates (the caller starts this
    // detached, so it reaches the uncaught-error hook); nothing is asked then.
    virtual QCoro::Task<void> maybeRequest(bool failedSession, int matureCards);

private:
    std::shared_ptr<ReviewPromptRepository> _repository;
    std::shared_ptr<ReviewPromptService> _service;
    Check _online;
    Check _syncFailed;
    Now _now;
    // Told why the prompt shows or not; none tells nobody.
    AnalyticsPtr _analytics;
};

extern const Provider<std::shared_ptr<ReviewPrompt>> reviewPromptProvider;

} // namespace tolva
