#pragma once

// Web pages (the support chat) are shown by the web engine's own QML module, loaded the first
// time a page opens: the engine's libraries stay out of the start-up, which they would slow
// down by about a quarter. What the engine needs before the application object exists is set
// here instead of calling its initialise function, which would link the engine in.

namespace tolva {

enum class WebEngineRun { application, tests };

// Call before constructing the QGuiApplication.
void prepareWebEngine(WebEngineRun run);

} // namespace tolva
