#pragma once

// The learning counters that the shell shows: cards due for review, the review session cap
// and whether a review session ended within the hour. While a counter loads or has failed it
// is absent (the shell then uses its defaults).

#include "core/state/provider_container.h"

#include <optional>

namespace tolva {

struct ShellLearningInputs {
    std::optional<int> due;
    std::optional<int> cap;
    bool quotaUsed = false;
    bool operator==(const ShellLearningInputs &) const = default;
};

extern const Provider<ShellLearningInputs> shellLearningInputsProvider;

// The counts of cards to learn and review are computed again (due dates move with time).
void invalidateLearningCounts(ProviderContainer &container);

} // namespace tolva
