#pragma once

// Set once the start-up messages of the home tab were shown (or failed); home screens wait for
// it before showing their own messages.

#include "core/one_shot.h"
#include "core/state/provider_container.h"

#include <memory>

namespace tolva {

using StartupMessagesCompleter = OneShot<>;

extern const Provider<std::shared_ptr<StartupMessagesCompleter>> homeStartupMessagesShownProvider;

} // namespace tolva
