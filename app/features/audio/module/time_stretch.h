#pragma once

// A recording played faster or slower at the same pitch, as the learner's playback speed asks:
// waveform-similarity overlap-add (WSOLA) over the whole decoded sound. Speech keeps its pitch
// and stays clear between half and twice the speed.

#include <QByteArray>

namespace tolva::media {

// `pcm` is interleaved signed 16-bit samples; the result lasts about 1/`rate` as long. A rate
// within a hundredth of 1 (or not above 0) gives `pcm` back unchanged.
QByteArray stretchPcm16(const QByteArray &pcm, int channels, int sampleRate, double rate);

} // namespace tolva::media
