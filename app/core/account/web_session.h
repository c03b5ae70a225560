#pragma once

// The web views' session (their cookies and site storage), as a sign-out clears it. The sign-out
// knows only this; the web views (features/web_platforms) define the provider, so the code that
// signs out does not depend on them.

#include "core/state/provider_container.h"

#include <functional>

namespace tolva {

// Clears every cookie and site storage of the application's web views.
using WebSessionPurge = std::function<void()>;
extern const Provider<WebSessionPurge> webSessionPurgeProvider;

} // namespace tolva
