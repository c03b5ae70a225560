#pragma once

#include "share_controller.h"

namespace tolva::share {

// Reads a video's duration and one frame through QtMultimedia (the GStreamer backend). A time
// past the end gives the last frame the player can show. Waits at most `limitMs` in a local
// event loop; none when the file is not a playable video.
std::optional<VideoFrame> readVideoFrame(const QString &path, qint64 atMs, int limitMs = 15000);

} // namespace tolva::share
