#pragma once

// Where a launch must go first: the consent screen until the learner has chosen, then the
// onboarding until it is done, then the tab shell.

#include "core/state/provider_container.h"

namespace tolva {

enum class LaunchGate { consent, onboarding, open };

extern const Provider<LaunchGate> launchGateProvider;

} // namespace tolva
