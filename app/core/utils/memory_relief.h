#pragma once

// A screen that held much memory (a learning session: its players, pictures and compiled
// components) leaves most of it freed inside the C heap, which keeps the pages for later.

class QQmlEngine;

namespace tolva {

// A moment later (one pass for calls close together), the freed pages of the heap go back to the
// system. The pass runs on a pool thread: it takes 50 to 140 ms after a session, a frozen
// moment if the UI thread ran it. With `engine` (the closed screen's), the engine first collects
// the screen's script objects and drops the components nothing uses any more (a few
// milliseconds on the UI thread, about 0.8 MiB after a session).
void releaseMemorySoon(QQmlEngine *engine = nullptr);

} // namespace tolva
