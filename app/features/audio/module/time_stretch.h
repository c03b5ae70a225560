#pragma once

// A recording played slower or faster at the same pitch, as the learner's playback speed asks:
// SoundTouch's time stretch (overlap-add at the most similar offset) over the whole decoded
// sound.

#include "features/settings/playback_rate.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolva::media {

// The speeds the stretch takes: from the slowest that the settings offer up to twice the normal
// speed, beyond which speech no longer stays clear.
inline constexpr double kSlowestStretchRate = kSlowestPlaybackRate;
inline constexpr double kFastestStretchRate = 2.0;

// `pcm` is interleaved signed 16-bit samples; the result lasts about 1/`rate` as long. A rate
// within a hundredth of 1, or a sound shorter than one of the stretch's windows, gives `pcm`
// back unchanged. Refused (nullopt, the reason in `error`): a rate outside the range above or no
// number, a sound longer than the decoder's limit (kLongestDecodedSoundMs), a format that is not
// a decoded sound's (one or two channels, a positive sample rate).
std::optional<QByteArray> stretchPcm16(const QByteArray &pcm, int channels, int sampleRate, double rate,
                                       QString *error = nullptr);

} // namespace tolva::media
