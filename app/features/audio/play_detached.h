#pragma once

#include "features/audio/audio_player.h"

namespace tolva {

// Starts playback and returns at once. A later failure of the play operation is handled here:
// an interruption by the system is ignored, a platform failure is logged; nothing reaches the
// caller.
void playDetached(AudioPlayer &player);

} // namespace tolva
