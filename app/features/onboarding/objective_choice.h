#pragma once

// The objective choice page, pushed from the learning stack's level sheet: true when the
// learner stored another objective, false when the stored one was tapped, none when the page
// was left otherwise.
//
// Least form: the page is not built yet, so the default opener answers none at once (as a page
// left without a choice). The step that builds the onboarding pages replaces it.

#include "core/state/provider_container.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tolva {

using ObjectiveChoiceOpener = std::function<QCoro::Task<std::optional<bool>>()>;
extern const Provider<ObjectiveChoiceOpener> objectiveChoiceOpenerProvider;

} // namespace tolva
