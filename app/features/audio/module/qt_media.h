#pragma once

// The module's Qt objects behind the interface of features/audio/media_backend.h.

#include "features/audio/media_backend.h"

namespace tolva::media {

// A QMediaPlayer (GStreamer).
std::unique_ptr<Player> makeQtPlayer(Player::Events events);
// Local MP3 files decoded here and played through the sound server's client; every other source
// through the player that `makeFull` makes at its first such source.
std::unique_ptr<Player> makeRoutedPlayer(Player::Events events,
                                         std::function<std::unique_ptr<Player>(Player::Events)> makeFull);
std::unique_ptr<Recorder> makeQtRecorder(std::function<void()> stateChanged);
std::unique_ptr<Speech> makeQtSpeech(const QString &engine);
// Ranks GStreamer's MP3 decoders as the application needs them, through the environment, before
// anything starts GStreamer; once per run.
void rankGStreamerDecoders();
// Before the multimedia backend's first pipeline: the decoders' ranks, then the camera provider
// ranked none; once per run. Without GStreamer it does nothing.
void prepareGStreamer();

} // namespace tolva::media
