#include "features/audio/module/time_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace tolva::media {

namespace {

// How alike a candidate segment is to where the previous one would have gone on: normalised
// correlation over the part that the two overlap, every `stride`th frame.
double similarity(const std::vector<float> &mix, qsizetype candidate, qsizetype natural, int length, int stride)
{
    double product = 0.0;
    double energy = 0.0;
    for (int n = 0; n < length; n += stride) {
        const double a = mix[size_t(candidate + n)];
        product += a * mix[size_t(natural + n)];
        energy += a * a;
    }
    return energy > 0.0 ? product / std::sqrt(energy) : 0.0;
}

} // namespace

QByteArray stretchPcm16(const QByteArray &pcm, int channels, int sampleRate, double rate)
{
    if (channels < 1 || sampleRate <= 0 || !(rate > 0.0) || std::abs(rate - 1.0) < 0.01)
        return pcm;
    const qsizetype frames = pcm.size() / (2 * channels);
    // 30 ms windows overlapping by half; the next one is looked for within 8 ms of its place.
    const int window = std::max(64, sampleRate * 30 / 1000) & ~1;
    const int hop = window / 2;
    const int reach = std::min(hop - 1, sampleRate * 8 / 1000);
    if (frames < window + 2 * reach)
        return pcm;
    const auto *in = reinterpret_cast<const std::int16_t *>(pcm.constData());

    std::vector<float> mix(size_t(frames), 0.0f);
    for (qsizetype f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += in[f * channels + c];
        mix[size_t(f)] = sum / float(channels);
    }
    std::vector<float> shape(static_cast<size_t>(window));
    for (int n = 0; n < window; ++n)
        shape[size_t(n)] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / window));

    const auto outFrames = qsizetype(double(frames) / rate);
    std::vector<float> out(size_t((outFrames + window) * channels), 0.0f);
    std::vector<float> weight(size_t(outFrames + window), 0.0f);
    const qsizetype last = frames - window;
    qsizetype previous = 0;
    for (qsizetype k = 0; k * hop < outFrames; ++k) {
        qsizetype position = 0;
        if (k > 0) {
            const qsizetype nominal = std::clamp<qsizetype>(std::llround(double(k) * hop * rate), 0, last);
            const qsizetype natural = std::min(previous + hop, last);
            const qsizetype from = std::max<qsizetype>(0, nominal - reach);
            const qsizetype to = std::min(last, nominal + reach);
            double best = -std::numeric_limits<double>::infinity();
            position = nominal;
            // Coarse, then around the best candidate.
            for (qsizetype candidate = from; candidate <= to; candidate += 2) {
                const double score = similarity(mix, candidate, natural, hop, 4);
                if (score > best) {
                    best = score;
                    position = candidate;
                }
            }
            const qsizetype coarse = position;
            best = -std::numeric_limits<double>::infinity();
            for (qsizetype candidate = std::max(from, coarse - 1); candidate <= std::min(to, coarse + 1); ++candidate) {
                const double score = similarity(mix, candidate, natural, hop, 1);
                if (score > best) {
                    best = score;
                    position = candidate;
                }
            }
        }
        previous = position;
        const qsizetype at = k * hop;
        for (int n = 0; n < window; ++n) {
            const float w = shape[size_t(n)];
            weight[size_t(at + n)] += w;
            for (int c = 0; c < channels; ++c)
                out[size_t((at + n) * channels + c)] += w * in[(position + n) * channels + c];
        }
    }

    QByteArray stretched(outFrames * channels * 2, Qt::Uninitialized);
    auto *result = reinterpret_cast<std::int16_t *>(stretched.data());
    for (qsizetype f = 0; f < outFrames; ++f) {
        // The windows' sum is 1 where two overlap; at the very start only one contributes.
        const float w = weight[size_t(f)];
        for (int c = 0; c < channels; ++c) {
            const float value = w > 1e-6f ? out[size_t(f * channels + c)] / w : 0.0f;
            result[f * channels + c] = std::int16_t(std::clamp(std::lround(value), -32768L, 32767L));
        }
    }
    return stretched;
}

} // namespace tolva::media
