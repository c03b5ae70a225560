#pragma once

// The entry into a dialogue: its steps page, with its first playback above it.

#include <QString>

namespace tolva {

class Router;

void pushDialogStart(Router &router, const QString &id);

} // namespace tolva
