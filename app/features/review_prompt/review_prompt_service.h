#pragma once

// The platform's in-app store review. This desktop has no review sheet: the local service
// answers that none is available (so that no prompt is counted as shown), records each request
// it still gets (inspectable in tests and on the administration screen) and shows nothing.

#include "core/state/provider_container.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace tolva {

class ReviewPromptService {
public:
    virtual ~ReviewPromptService() = default;
    // Whether the platform could show its review sheet now.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Asks the platform for its sheet; whether it shows is the platform's choice.
    virtual QCoro::Task<void> requestReview() = 0;
};

class LocalReviewPromptService final : public ReviewPromptService {
public:
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<void> requestReview() override;

    // Times (milliseconds since the epoch) of the requests received.
    const std::vector<qint64> &requests() const { return _requests; }
    void setAvailable(bool available) { _available = available; }

private:
    bool _available = false;
    std::vector<qint64> _requests;
};

extern const Provider<std::shared_ptr<ReviewPromptService>> reviewPromptServiceProvider;

} // namespace tolva
