#pragma once

// Where the application is put together: the lower layers declare interfaces with a default that
// does nothing (the router that screens change location through, opening help pages, the web
// views' purge at sign-out, the course switch's hooks, the consent's attribution switch, where the
// marks of errors shown go), and the
// shell gives their implementations from the features above as container overrides. Boot adds them to every container it makes; tests that need the
// real ones add them the same way.

#include "core/state/provider_container.h"

#include <vector>

namespace tolva {

std::vector<Override> applicationOverrides();
// What the application's own start adds beside them: the foreground time counts while the
// launch gate is open, and recovered course content is read anew.
std::vector<Override> startOverrides();

} // namespace tolva
