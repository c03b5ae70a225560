#pragma once

// What the shell follows of card audio: whether card audio is playing (listening counts as
// activity), notices that recording is unavailable, and the prefetch of the sounds of the next
// session. For now the state is set by hand and the prefetch is recorded; the audio
// controller completes them.

#include "core/state/provider_container.h"

namespace tolva {

struct AudioPlaying {
    bool playing = false;
    bool operator==(const AudioPlaying &) const = default;
};

class AudioPlayingNotifier : public Notifier<AudioPlaying> {
public:
    AudioPlaying build() override { return {}; }
    void set(bool playing) { setState(AudioPlaying{playing}); }
};
extern const NotifierProvider<AudioPlayingNotifier> audioPlayingProvider;

// Counts the "recording unavailable" events; each new value is one event.
class RecordingUnavailableNotifier : public Notifier<int> {
public:
    int build() override { return 0; }
    void report() { setState(state() + 1); }
};
extern const NotifierProvider<RecordingUnavailableNotifier> recordingUnavailableProvider;

// Prefetches the sounds of the cards of the next session; not awaited by its callers.
void prefetchStudySounds(ProviderContainer &container);
int prefetchStudySoundsCalls();

} // namespace tolva
