#pragma once

// The objective choice page ("/objective"), pushed from the learning stack's level sheet and
// the settings: true when the learner stored another objective, false when the stored one was
// tapped, none when the page was left otherwise.

#include "core/state/provider_container.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tolva {

using ObjectiveChoiceOpener = std::function<QCoro::Task<std::optional<bool>>()>;
// Pushes the page on the router and answers its result.
extern const Provider<ObjectiveChoiceOpener> objectiveChoiceOpenerProvider;

} // namespace tolva
