#pragma once

// A screen that held much memory (a learning session: its players, pictures and compiled
// components) leaves most of it freed inside the C heap, which keeps the pages for later.

namespace tolva {

// A moment later (one pass for calls close together), the freed pages of the heap go back to the
// system. The pass runs on a pool thread: it takes 50 to 140 ms after a session, a frozen
// moment if the UI thread ran it.
void releaseMemorySoon();

} // namespace tolva
