#pragma once

// The audio controller of the current course, and what the shell follows of it: whether a card
// sound is playing, and the notices that a recording was unreachable.

#include "core/state/provider_container.h"
#include "features/audio/audio_controller.h"

namespace tolva {

// Rebuilt when the course or the settings store changes: a course switch gives a new
// controller (the sound cache on disk stays).
extern const Provider<AudioControllerPtr> audioControllerProvider;
// True while the current controller's card player plays.
extern const StreamProvider<bool> audioPlayingProvider;
// 1, 2, 3, ...: each notice of the current controller is a new value, also across course
// switches.
extern const StreamProvider<int> recordingUnavailableProvider;

// The controller of `course` over the platform players, speech synthesis and the file cache.
AudioControllerPtr makeAudioController(const Course &course, SettingsRepositoryPtr settings,
                                       QString soundBaseUrl = AppConfig{}.cardSoundBaseUrl);

} // namespace tolva
