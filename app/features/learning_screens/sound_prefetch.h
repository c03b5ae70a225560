#pragma once

#include "core/state/provider_container.h"

namespace tolva {

// Downloads the sounds of the next sessions into the cache: up to 100 cards due for review,
// then up to 100 cards to learn. Not awaited: the shell calls it after the first frame and on
// each return to the foreground.
void prefetchStudySounds(ProviderContainer &container);

} // namespace tolva
