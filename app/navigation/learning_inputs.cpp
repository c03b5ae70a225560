#include "navigation/learning_inputs.h"

#include "features/learning/learning_counters.h"
#include "features/learning_screens/review_quota.h"

namespace tolva {

const Provider<ShellLearningInputs> shellLearningInputsProvider(QStringLiteral("shellLearningInputsProvider"), [](Ref &ref) {
    ShellLearningInputs inputs;
    const auto &counts = ref.watch(learningCountsProvider);
    if (counts.hasValue())
        inputs.due = counts.value().toReview;
    const auto &cap = ref.watch(reviewSessionCapProvider);
    if (cap.hasValue())
        inputs.cap = cap.value();
    try {
        inputs.quotaUsed = ref.watch(reviewQuotaUsedProvider);
    } catch (...) {
        // A quota that cannot be read counts as not used; its failure is reported by the
        // container.
    }
    return inputs;
});

void invalidateLearningCounts(ProviderContainer &container)
{
    container.invalidate(learningCountsProvider);
}

} // namespace tolva
