#pragma once

// The learner's display and learning switches of the current course, read from its settings
// tables, and the audio-speed steps of the preferences screen. Every change is written first;
// the providers that read it are invalidated afterwards, so a rebuilt value shows the write.

#include "core/state/provider_container.h"

#include <QPointer>
#include <QString>

#include <optional>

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

// Rebuilt from the store each time it builds (after an invalidation or a course change).
extern const FutureProvider<AppSettings> settingsProvider;

// On unless the variable transcriptionEnabled is "false".
extern const FutureProvider<bool> transcriptionEnabledProvider;

// The five switches the settings screen changes; the reminders switch belongs to the reminders.
enum class SettingSwitch { soundEffects, images, darkMode, exampleOnFront, transcription };
QString settingSwitchKey(SettingSwitch which);

// Writes the switch into `variable` ("true"/"false"), invalidates settingsProvider (and the
// transcription provider for that switch) and waits for the rebuilt value.
QCoro::Task<void> setSettingSwitch(QPointer<ProviderContainer> container, SettingSwitch which, bool value);

// Speech and playback rates times ten, as the preferences screen's sliders show them.
struct AudioSpeedSteps {
    int speech = 10;
    int playback = 10;
    bool operator==(const AudioSpeedSteps &) const = default;
};
// Unparsable or missing rates count as 1.0; speech is clamped to 1..10, playback to 3..10.
AudioSpeedSteps audioSpeedSteps(const std::optional<QString> &speechSpeed, const std::optional<QString> &playbackRate);
// The stored form of a slider step: the step divided by ten ("0.7", "1.0").
QString audioSpeedText(int step);

extern const FutureProvider<AudioSpeedSteps> audioSpeedsUiProvider;

} // namespace tolva
