#pragma once

// The build's configuration, as every screen watches it. The current course: current_course.h.

#include "core/state/provider_container.h"
#include "features/product/app_config.h"

namespace tolva {

extern const Provider<AppConfig> appConfigProvider;

} // namespace tolva
