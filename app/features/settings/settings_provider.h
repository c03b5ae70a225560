#pragma once

// The display and learning switches of the current course. For now every switch answers its
// default; the settings screen's store completes it.

#include "core/state/provider_container.h"

namespace tolva {

struct AppSettings {
    bool darkMode = false;
    bool exampleOnFront = true;
    bool images = true;
    bool localNotifications = true;
    bool soundEffects = true;
    bool transcription = true;
    bool operator==(const AppSettings &) const = default;
};

extern const FutureProvider<AppSettings> settingsProvider;

} // namespace tolva
