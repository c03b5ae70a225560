#pragma once

// What the shell needs of dialogues: whether the course has any. For now it answers true;
// the dialogue list completes it.

#include "core/state/provider_container.h"

namespace tolva {

extern const FutureProvider<bool> hasDialogsProvider;

} // namespace tolva
