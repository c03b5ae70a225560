// The audio module's own path for card sounds: which files it takes (local MP3 files, by their
// first bytes), how it decodes them, and how it changes their speed without their pitch.

#include "features/audio/module/mp3_decoder.h"
#include "features/audio/module/time_stretch.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace tolva::media;

namespace {

// The shipped recording the decoding tests read.
const QString kShippedSound = QStringLiteral(":/assets/data/assets/sounds/en/sound/en_101001.mp3");

// An empty array when the resource cannot be opened.
QByteArray shipped()
{
    QFile file(kShippedSound);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An MPEG-1 layer III frame header: 128 kbit/s, 44.1 kHz.
const QByteArray kFrameHeader = QByteArray::fromHex("fffb9064");

// Builds an ID3v2 tag header with its size in four 7-bit groups, high first, followed by
// bodyLength bytes of 'T'; for example 300 becomes 0, 0, 2, 44.
QByteArray id3Tag(int bodyLength)
{
    // The explicit length keeps the NUL bytes, where the constructor would otherwise stop.
    QByteArray tag("ID3\x04\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.append(char((bodyLength >> shift) & 0x7f));
    return tag + QByteArray(bodyLength, 'T');
}

struct FileCase {
    const char *name;
    QByteArray bytes;
    bool wholeMp3;
};

// Native-order 16-bit samples; an odd trailing byte is dropped.
std::vector<std::int16_t> samples(const QByteArray &pcm)
{
    std::vector<std::int16_t> out(size_t(pcm.size() / 2));
    std::memcpy(out.data(), pcm.constData(), out.size() * 2);
    return out;
}

// Interleaved 16-bit sine with peak 12000; rightSilent zeroes channel 1 so that leaks between
// channels would show.
QByteArray sine(double hz, double seconds, int sampleRate, int channels, bool rightSilent = false)
{
    const auto frames = qsizetype(seconds * sampleRate);
    QByteArray pcm(frames * channels * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<std::int16_t *>(pcm.data());
    for (qsizetype f = 0; f < frames; ++f) {
        const auto value = std::int16_t(std::lround(12000.0 * std::sin(2.0 * std::numbers::pi * hz * double(f) / sampleRate)));
        for (int c = 0; c < channels; ++c)
            out[f * channels + c] = (rightSilent && c == 1) ? 0 : value;
    }
    return pcm;
}

// Rising zero crossings of one channel, per second of sound.
double pitchOf(const QByteArray &pcm, int channels, int channel, int sampleRate)
{
    // Counts rising crossings, one per cycle, scaled to a second; a 440 Hz tone gives about 440.
    const auto s = samples(pcm);
    const size_t frames = s.size() / size_t(channels);
    int crossings = 0;
    for (size_t f = 1; f < frames; ++f)
        if (s[(f - 1) * channels + channel] < 0 && s[f * channels + channel] >= 0)
            ++crossings;
    // Empty input gives 0 instead of dividing by zero.
    return frames ? crossings * double(sampleRate) / double(frames) : 0.0;
}

} // namespace

TEST(SoundFileDecoding, TakesLocalMp3FilesByTheirFirstBytes)
{
    const QByteArray sound = shipped();
    ASSERT_FALSE(sound.isEmpty());
    const FileCase cases[] = {
        {"a shipped recording", sound, true},
        {"a bare frame", kFrameHeader + QByteArray(400, '\x55'), true},
        {"a tag, then a frame", id3Tag(300) + kFrameHeader + QByteArray(400, '\x55'), true},
        {"a tag padded with zeros beyond its length", id3Tag(300) + QByteArray(700, '\0') + kFrameHeader + QByteArray(400, '\x55'), true},
        {"a tag and nothing of a sound after it", id3Tag(300) + QByteArray(400, 'x'), false},
        {"an MPEG-4 recording", QByteArray::fromHex("0000001c667479704d344120") + QByteArray(400, '\0'), false},
        {"a WAVE file", QByteArray("RIFF\x24\x08\x00\x00WAVEfmt ", 16) + QByteArray(400, '\0'), false},
        {"JSON", QByteArray("{\"cards\": []}"), false},
        {"a reserved layer", QByteArray::fromHex("fff99064") + QByteArray(400, '\x55'), false},
        {"a reserved sample rate", QByteArray::fromHex("fffb9c64") + QByteArray(400, '\x55'), false},
        {"empty", QByteArray(), false},
        {"too large to decode whole", kFrameHeader + QByteArray(kLargestWholeMp3Bytes, '\x55'), false},
    };
    QTemporaryDir dir;
    for (const FileCase &c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".mp3"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(isWholeMp3File(path), c.wholeMp3) << c.name;
    }
    // A resource path beginning with ":" is read like a file.
    EXPECT_TRUE(isWholeMp3File(kShippedSound)) << "in the resources";
    EXPECT_FALSE(isWholeMp3File(dir.filePath(QStringLiteral("missing.mp3"))));
}

TEST(SoundFileDecoding, DecodesARecordingWholeAndRefusesWhatIsNoSound)
{
    // Decoding needs libmpg123, so without it the test is skipped, not failed.
    if (!mp3DecoderAvailable())
        GTEST_SKIP() << "libmpg123 is not installed";
    const QByteArray sound = shipped();
    QString error;
    const auto decoded = decodeMp3(sound, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    // "hello", 0.73 s long.
    EXPECT_NEAR(double(decoded->durationMs()), 733.0, 60.0);
    EXPECT_TRUE(decoded->channels == 1 || decoded->channels == 2);
    EXPECT_GT(decoded->sampleRate, 0);
    // 2 bytes per sample per channel for each frame.
    EXPECT_EQ(decoded->pcm.size(), decoded->frames() * 2 * decoded->channels);
    const auto loudest = samples(decoded->pcm);
    EXPECT_GT(*std::max_element(loudest.begin(), loudest.end()), 1000) << "a voice, not silence";

    // A download cut short plays what it holds.
    const auto half = decodeMp3(sound.left(sound.size() / 2), &error);
    ASSERT_TRUE(half);
    EXPECT_LT(half->durationMs(), decoded->durationMs());
    EXPECT_GT(half->durationMs(), 0);

    // JSON, empty input and 5000 zero bytes hold no frames; each must fail and give a reason.
    for (const QByteArray &bad : {QByteArray("{\"cards\": []}"), QByteArray(), QByteArray(5000, '\0')}) {
        error.clear();
        EXPECT_FALSE(decodeMp3(bad, &error)) << bad.left(20).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(SoundFileDecoding, ChangesTheSpeedAndKeepsThePitch)
{
    constexpr int kRate = 22050;
    struct Case {
        double rate;
        int channels;
    };
    for (const Case c : {Case{0.5, 1}, Case{0.75, 2}, Case{1.25, 1}, Case{1.5, 2}, Case{2.0, 1}}) {
        const QByteArray in = sine(440.0, 1.0, kRate, c.channels, true);
        // The result is used as a plain byte array here.
        const QByteArray out = stretchPcm16(in, c.channels, kRate, c.rate);
        const double inFrames = double(in.size()) / (2 * c.channels);
        const double outFrames = double(out.size()) / (2 * c.channels);
        // The length scales by 1/rate within 220.5 frames; at 0.5, 22050 frames become about
        // 44100.
        EXPECT_NEAR(outFrames, inFrames / c.rate, kRate * 0.01) << "rate " << c.rate;
        // The left channel keeps 440 Hz within 3%, about ±13 Hz.
        EXPECT_NEAR(pitchOf(out, c.channels, 0, kRate), 440.0, 440.0 * 0.03) << "rate " << c.rate;
        if (c.channels == 2) {
            const auto s = samples(out);
            int loudestRight = 0;
            // Odd indices are the right channel in interleaved stereo, which must stay silent.
            for (size_t i = 1; i < s.size(); i += 2)
                loudestRight = std::max(loudestRight, std::abs(int(s[i])));
            EXPECT_EQ(loudestRight, 0) << "each channel stays its own, rate " << c.rate;
        }
    }
    // The normal speed, a sound too short to window and no speed at all leave the sound as it is.
    const QByteArray in = sine(440.0, 0.5, kRate, 1);
    EXPECT_EQ(stretchPcm16(in, 1, kRate, 1.0), in);
    // 1.005 counts as the normal speed and returns the input as it is.
    EXPECT_EQ(stretchPcm16(in, 1, kRate, 1.005), in);
    // 100 mono samples are too short to window.
    EXPECT_EQ(stretchPcm16(in.left(200), 1, kRate, 2.0), in.left(200));
    // A speed of 0 returns the input unchanged.
    EXPECT_EQ(stretchPcm16(in, 1, kRate, 0.0), in);
}
