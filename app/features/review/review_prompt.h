#pragma once

// The store-review prompt after finished lessons.
//
// Least form: the policy and its stored state are not built yet; both calls are only
// recorded, and no review is ever asked for.

#include "core/state/provider_container.h"

#include <memory>
#include <vector>

namespace tolva {

class ReviewPrompt {
public:
    struct Request {
        bool struggled;
        int matureCards;
        bool operator==(const Request &) const = default;
    };
    virtual ~ReviewPrompt() = default;
    // One finished lesson (and today's active day).
    virtual void recordSessionEnd() { ++_sessionEnds; }
    // Decides whether to ask for a store review; never throws.
    virtual void maybeRequest(bool struggled, int matureCards) { _requests.push_back({struggled, matureCards}); }

    int sessionEnds() const { return _sessionEnds; }
    const std::vector<Request> &requests() const { return _requests; }

private:
    int _sessionEnds = 0;
    std::vector<Request> _requests;
};

extern const Provider<std::shared_ptr<ReviewPrompt>> reviewPromptProvider;

} // namespace tolva
