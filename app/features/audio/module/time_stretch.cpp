/*
 * Stretches interleaved 16-bit PCM to a new tempo through SoundTouch while keeping the pitch.
 * After the format, rate and length checks, samples go in chunk by chunk, scaled to floats in [-1,
 * 1). The stretcher takes each chunk, whatever output it has ready is drained at once, and that
 * output is converted back to clamped 16-bit samples and appended to one growing byte array. A
 * final flush and drain collects the tail the stretcher still holds.
 */
#include "features/audio/module/time_stretch.h"

#include "features/audio/module/mp3_decoder.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tolva::media {

namespace {

// Frames handed to the stretch, and taken from it, at a time: the whole sound is never held
// twice as floats.
constexpr int kChunkFrames = 4096;

} // namespace

std::optional<QByteArray> stretchPcm16(const QByteArray &pcm, int channels, int sampleRate, double rate, QString *error)
{
    const auto refused = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = QStringLiteral("Time stretch: ") + why;
        return std::nullopt;
    };
    if (channels < 1 || channels > 2 || sampleRate <= 0)
        return refused(QStringLiteral("no sound's format (%1 channels at %2 Hz)").arg(channels).arg(sampleRate));
    // Also false for NaN.
    if (!(rate >= kSlowestStretchRate && rate <= kFastestStretchRate))
        return refused(QStringLiteral("speed %1 outside %2 to %3").arg(rate).arg(kSlowestStretchRate).arg(kFastestStretchRate));
    // Whole frames only, rounded down: 10 bytes in stereo give 2 frames, and a trailing partial
    // frame is ignored.
    const qsizetype frames = pcm.size() / (2 * channels);
    // The duration in whole milliseconds: 441000 frames at 44100 Hz give 10000 ms, compared with
    // the decoder's limit.
    if (frames * 1000 / sampleRate > kLongestDecodedSoundMs)
        return refused(QStringLiteral("the sound lasts longer than %1 s").arg(kLongestDecodedSoundMs / 1000));
    if (std::abs(rate - 1.0) < 0.01)
        return pcm;

    soundtouch::SoundTouch stretch;
    stretch.setSampleRate(uint(sampleRate));
    stretch.setChannels(uint(channels));
    stretch.setTempo(rate);
    // The setting is read after the sample rate, channels and tempo are set, since it is computed
    // from them.
    if (frames < stretch.getSetting(SETTING_NOMINAL_INPUT_SEQUENCE))
        return pcm;

    const auto *in = reinterpret_cast<const std::int16_t *>(pcm.constData());
    QByteArray stretched;
    // About frames/rate output frames plus one chunk of slack, in bytes: 88200 mono frames at rate
    // 2 reserve (44100 + 4096) * 2 bytes.
    stretched.reserve(qsizetype(double(frames) / rate + kChunkFrames) * channels * 2);
    std::vector<float> buffer(size_t(kChunkFrames * channels));
    const auto takeOut = [&] {
        // Loops until receiveSamples gives 0 frames, so each call empties all output ready so far;
        // the buffer can be reused because putSamples has already copied the input.
        while (const uint got = stretch.receiveSamples(buffer.data(), kChunkFrames)) {
            const qsizetype at = stretched.size();
            stretched.resize(at + qsizetype(got) * channels * 2);
            auto *out = reinterpret_cast<std::int16_t *>(stretched.data() + at);
            for (size_t i = 0; i < size_t(got) * size_t(channels); ++i)
                out[i] = std::int16_t(std::clamp(std::lround(buffer[i] * 32768.0f), -32768L, 32767L));
        }
    };
    for (qsizetype from = 0; from < frames; from += kChunkFrames) {
        // The last chunk is shorter: 10000 frames go in as 4096, 4096 and 1808.
        const auto count = int(std::min<qsizetype>(kChunkFrames, frames - from));
        for (qsizetype i = 0; i < qsizetype(count) * channels; ++i)
            buffer[size_t(i)] = float(in[from * channels + i]) / 32768.0f;
        stretch.putSamples(buffer.data(), uint(count));
        takeOut();
    }
    // What the stretch still holds, padded by it to the length the speed asks for.
    stretch.flush();
    takeOut();
    return stretched;
}

} // namespace tolva::media
