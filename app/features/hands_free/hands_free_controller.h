#pragma once

// The hands-free mode's controller, as the shell sees it: whether a playback runs, and the
// way back to its settings step. The hands-free screen completes it.

#include "core/state/provider_container.h"

namespace tolva {

struct HandsFreeState {
    bool playing = false;
    QString phase = QStringLiteral("settings");
    bool operator==(const HandsFreeState &) const = default;
};

class HandsFreeController : public Notifier<HandsFreeState> {
public:
    HandsFreeState build() override { return {}; }
    void setPlaying(bool playing)
    {
        auto s = state();
        s.playing = playing;
        s.phase = playing ? QStringLiteral("playing") : s.phase;
        setState(s);
    }
    // Stops a running playback and returns to the settings step.
    QCoro::Task<void> openSettings();
};

extern const NotifierProvider<HandsFreeController> handsFreeControllerProvider;

} // namespace tolva
