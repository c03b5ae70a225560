#pragma once

// The learning counters that the shell shows: cards due for review, the review session cap
// and whether a review session ended within the hour. Until the learning counters are in
// place they answer the defaults of a shell whose providers are still loading.

#include "core/state/provider_container.h"

#include <optional>

namespace tolva {

struct ShellLearningInputs {
    std::optional<int> due;
    std::optional<int> cap;
    bool quotaUsed = false;
    bool operator==(const ShellLearningInputs &) const = default;
};

class ShellLearningInputsNotifier : public Notifier<ShellLearningInputs> {
public:
    // Computing again keeps what was set; the count of computations is what tests see.
    ShellLearningInputs build() override
    {
        ++_builds;
        return _inputs;
    }
    void set(ShellLearningInputs inputs)
    {
        _inputs = inputs;
        setState(inputs);
    }
    int builds() const { return _builds; }

private:
    ShellLearningInputs _inputs;
    int _builds = 0;
};

extern const NotifierProvider<ShellLearningInputsNotifier> shellLearningInputsProvider;

// The counts of cards to learn and review are computed again (due dates move with time).
void invalidateLearningCounts(ProviderContainer &container);

} // namespace tolva
