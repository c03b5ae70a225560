/*
 * Registers the default objective choice opener, whose task completes at once with no value, as
 * when the page is left.
 */
#include "features/onboarding/objective_choice.h"

namespace tolva {

namespace {
QCoro::Task<std::optional<bool>> objectiveChoiceNotBuilt()
{
    co_return std::nullopt;
}
} // namespace

const Provider<ObjectiveChoiceOpener> objectiveChoiceOpenerProvider(
    QStringLiteral("objectiveChoiceOpenerProvider"), [](Ref &) { return ObjectiveChoiceOpener(objectiveChoiceNotBuilt); });

} // namespace tolva
