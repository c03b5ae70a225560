#pragma once

// The web views' session (their cookies and site storage), as a sign-out clears it. The sign-out
// knows only this; the shell installs the web views' purge (features/web_platforms) as an
// override, so the code that signs out does not depend on them. Without it nothing is cleared.

#include "core/state/provider_container.h"

#include <functional>

namespace tolva {

// Clears every cookie and site storage of the application's web views.
using WebSessionPurge = std::function<void()>;
extern const Provider<WebSessionPurge> webSessionPurgeProvider;

} // namespace tolva
