#include "navigation/learning_inputs.h"

namespace tolva {

const NotifierProvider<ShellLearningInputsNotifier> shellLearningInputsProvider(QStringLiteral("shellLearningInputsProvider"));

void invalidateLearningCounts(ProviderContainer &container)
{
    container.invalidate(shellLearningInputsProvider);
}

} // namespace tolva
