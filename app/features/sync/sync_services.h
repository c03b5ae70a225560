#pragma once

// What the start-up calls of the web platforms around synchronisation.

#include "core/state/provider_container.h"

namespace tolva {

// Reading it installs the web-platform sign-on warm-up after each synchronisation.
// Least form: it installs nothing yet; the web-platform sign-on completes it (with
// onSyncSucceeded of features/sync/sync_controller.h).
extern const Provider<bool> tolvawebPrewarmProvider;

} // namespace tolva
