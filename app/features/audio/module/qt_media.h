#pragma once

// The module's Qt objects behind the interface of features/audio/media_backend.h.

#include "features/audio/media_backend.h"

namespace tolva::media {

std::unique_ptr<Player> makeQtPlayer(Player::Events events);
std::unique_ptr<Recorder> makeQtRecorder(std::function<void()> stateChanged);
std::unique_ptr<Speech> makeQtSpeech(const QString &engine);
// Ranks GStreamer's features as the application needs them; without GStreamer it does nothing.
void prepareGStreamer();

} // namespace tolva::media
