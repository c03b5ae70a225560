#pragma once

// Where a launch must go first: the consent screen until the learner has chosen, then the
// onboarding until it is done, then the tab shell.

#include "core/state/provider_container.h"

#include <QString>

#include <optional>

namespace tolva {

enum class LaunchGate { privacy, onboarding, open };

extern const Provider<LaunchGate> launchGateProvider;

// The location that the gate sends `location` (a path without query) to, or none when it may
// be shown. An open gate never moves the learner away from "/onboarding": that screen leaves
// by itself.
std::optional<QString> launchRedirect(LaunchGate gate, const QString &location);

} // namespace tolva
