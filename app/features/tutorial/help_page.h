#pragma once

// Opens a help page of the interface language by its identifier; completes when it closes.
//
// Least form: the help pages and their renderer are not built yet, so the default opener shows
// nothing and completes at once. The step that builds the help pages replaces it.

#include "core/state/provider_container.h"

#include <QCoroTask>

#include <functional>

namespace tolva {

using HelpPageOpener = std::function<QCoro::Task<void>(QString pageId)>;
extern const Provider<HelpPageOpener> helpPageOpenerProvider;

} // namespace tolva
