#pragma once

// A screen that held much memory (a learning session: its players, pictures and compiled
// components) leaves most of it freed inside the C heap, which keeps the pages for later.

class QQmlEngine;

namespace tolva {

// A moment later (one pass for calls close together): the QML engine drops its garbage and the
// compiled components that nothing uses any more, then the freed pages of the heap go back to
// the system. `engine` may be null (only the heap).
void releaseMemorySoon(QQmlEngine *engine);

} // namespace tolva
