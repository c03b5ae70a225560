#pragma once

class QCoreApplication;

namespace tolva {

// SIGTERM and SIGINT end the event loop, so the application shuts down as when its window
// closes; a second signal, or a shutdown longer than a few seconds, ends the process at once.
void quitOnTerminationSignals(QCoreApplication &app);

} // namespace tolva
