#pragma once

// The card-sound speeds that the settings screen offers, and the rule every entry of a speed
// applies (the stored setting, the playback engine, the audio module's players). Header only:
// the audio module, which links nothing of the application, uses it too.

#include <algorithm>
#include <cmath>
#include <optional>

namespace tolva {

// The slider's steps, tenths of the normal speed.
inline constexpr int kSlowestPlaybackStep = 3;
inline constexpr int kFastestPlaybackStep = 10;
inline constexpr double kSlowestPlaybackRate = kSlowestPlaybackStep / 10.0;
inline constexpr double kFastestPlaybackRate = kFastestPlaybackStep / 10.0;

// A speed brought within the offered ones; nullopt for one that is not a positive finite number
// (the caller keeps its previous or default speed). A tiny speed would otherwise ask the time
// stretch for a result of terabytes.
inline std::optional<double> offeredPlaybackRate(double rate)
{
    if (!std::isfinite(rate) || !(rate > 0.0))
        return std::nullopt;
    return std::clamp(rate, kSlowestPlaybackRate, kFastestPlaybackRate);
}

} // namespace tolva
