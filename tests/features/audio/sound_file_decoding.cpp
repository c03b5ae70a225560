// The audio module's own path for card sounds: which files it takes (local MP3 files, by their
// first bytes), how it decodes them, and how it changes their speed without their pitch.

#include "features/audio/module/mp3_decoder.h"
#include "features/audio/module/qt_media.h"
#include "features/audio/module/time_stretch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

using namespace tolva::media;

namespace {

// A recording shipped in the Qt resources; both the decoder and the file check are tested on it.
const QString kShippedSound = QStringLiteral(":/assets/data/assets/sounds/en/sound/en_101001.mp3");

// An empty array when the resource cannot be opened; the tests assert that it is not empty.
QByteArray shipped()
{
    QFile file(kShippedSound);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An MPEG-1 layer III frame header: 128 kbit/s, 44.1 kHz.
const QByteArray kFrameHeader = QByteArray::fromHex("fffb9064");

// MPEG-2 layer III frames of silence, the smallest there are: 36 bytes for 36 ms (8 kbit/s,
// 16 kHz, mono).
QByteArray minimalFrames(int count)
{
    // Each frame is its 4-byte header plus 32 zero bytes, 36 bytes for 36 ms. For example, 59'000
    // / 36 gives 1638 frames, about 58.97 s, and 61'000 / 36 gives 1694, about 60.98 s.
    return (QByteArray::fromHex("fff318c0") + QByteArray(32, '\0')).repeated(count);
}

// Builds an ID3v2 tag: the 10-byte header followed by bodyLength bytes of 'T'. The size is written
// as four 7-bit groups, high first, so 300 becomes the bytes 0, 0, 2, 44 (2 × 128 + 44).
QByteArray id3Tag(int bodyLength)
{
    // The length is given because the literal contains NUL bytes, where the constructor would
    // otherwise stop.
    QByteArray tag("ID3\x04\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.append(char((bodyLength >> shift) & 0x7f));
    return tag + QByteArray(bodyLength, 'T');
}

// wholeMp3 is the answer isWholeMp3File must give for the bytes once they are written to a file.
struct FileCase {
    const char *name;
    QByteArray bytes;
    bool wholeMp3;
};

// Reads the bytes as native-order 16-bit samples; an odd trailing byte is dropped by the division.
std::vector<std::int16_t> samples(const QByteArray &pcm)
{
    std::vector<std::int16_t> out(size_t(pcm.size() / 2));
    std::memcpy(out.data(), pcm.constData(), out.size() * 2);
    return out;
}

// Interleaved 16-bit PCM of a sine with peak 12000; rightSilent zeroes channel 1 so that mixing
// between channels would show up.
QByteArray sine(double hz, double seconds, int sampleRate, int channels, bool rightSilent = false)
{
    const auto frames = qsizetype(seconds * sampleRate);
    // Uninitialized is enough because the loop writes every sample.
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
    // One rising crossing per cycle, so a 440 Hz sine over 22050 frames at 22050 Hz gives about
    // 440.
    const auto s = samples(pcm);
    const size_t frames = s.size() / size_t(channels);
    int crossings = 0;
    for (size_t f = 1; f < frames; ++f)
        if (s[(f - 1) * channels + channel] < 0 && s[f * channels + channel] >= 0)
            ++crossings;
    // An empty buffer gives 0 and avoids a division by zero.
    return frames ? crossings * double(sampleRate) / double(frames) : 0.0;
}

} // namespace

TEST(SoundFileDecoding, TakesLocalMp3FilesByTheirFirstBytes)
{
    const QByteArray sound = shipped();
    ASSERT_FALSE(sound.isEmpty());
    // Each case is written to its own file, since isWholeMp3File takes a path.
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
    // A resource path beginning with ":" is read like a file on disk.
    EXPECT_TRUE(isWholeMp3File(kShippedSound)) << "in the resources";
    // A file that does not exist is not an MP3.
    EXPECT_FALSE(isWholeMp3File(dir.filePath(QStringLiteral("missing.mp3"))));
}

TEST(SoundFileDecoding, DecodesARecordingWholeAndRefusesWhatIsNoSound)
{
    const QByteArray sound = shipped();
    QString error;
    const auto decoded = decodeMp3(sound, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    // "hello", 0.73 s long.
    EXPECT_NEAR(double(decoded->durationMs()), 733.0, 60.0);
    EXPECT_TRUE(decoded->channels == 1 || decoded->channels == 2);
    EXPECT_GT(decoded->sampleRate, 0);
    // 16-bit interleaved samples: 2 bytes per sample per channel for each frame.
    EXPECT_EQ(decoded->pcm.size(), decoded->frames() * 2 * decoded->channels);
    const auto loudest = samples(decoded->pcm);
    // The largest sample must be above 1000, which rules out silence.
    EXPECT_GT(*std::max_element(loudest.begin(), loudest.end()), 1000) << "a voice, not silence";

    struct Case {
        const char *name;
        QByteArray file;
        // The length it decodes to, or nullopt when refused.
        std::optional<double> seconds;
        // A word of the reason given for a refusal.
        const char *because = "";
    };
    const Case cases[] = {
        // A download cut short plays what it holds.
        {"half a recording", sound.left(sound.size() / 2), 0.733 / 2},
        {"JSON", QByteArray("{\"cards\": []}"), std::nullopt, "MP3"},
        {"empty", QByteArray(), std::nullopt, "MP3"},
        {"zeros", QByteArray(5000, '\0'), std::nullopt, "MP3"},
        // The decoder's limit: a sound lasts a minute at most, however small its file.
        {"59 s of minimal frames", minimalFrames(59'000 / 36), 59.0},
        {"61 s of minimal frames", minimalFrames(61'000 / 36), std::nullopt, "60 s"},
        {"2 MiB of minimal frames (35 minutes)", minimalFrames(int(kLargestWholeMp3Bytes / 36)), std::nullopt, "60 s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        const auto result = decodeMp3(c.file, &error);
        // A refused case must give no result and name its reason in the error text.
        if (!c.seconds) {
            EXPECT_FALSE(result);
            EXPECT_TRUE(error.contains(QLatin1String(c.because))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(result) << error.toStdString();
        // Within 100 ms of the expected length, for example 59 s of minimal frames decodes to
        // about 58.97 s.
        EXPECT_NEAR(double(result->durationMs()), *c.seconds * 1000, 100.0);
    }
}

TEST(SoundFileDecoding, ChangesTheSpeedAndKeepsThePitch)
{
    constexpr int kRate = 22050;
    struct Case {
        double rate;
        int channels;
    };
    // The speeds run from 0.3 to 2.0, in mono and in stereo.
    for (const Case c : {Case{0.3, 1}, Case{0.5, 1}, Case{0.75, 2}, Case{1.25, 1}, Case{1.5, 2}, Case{2.0, 1}}) {
        // A one-second 440 Hz tone whose right channel, when there is one, is silent.
        const QByteArray in = sine(440.0, 1.0, kRate, c.channels, true);
        const auto stretched = stretchPcm16(in, c.channels, kRate, c.rate);
        ASSERT_TRUE(stretched) << "rate " << c.rate;
        const QByteArray &out = *stretched;
        const double inFrames = double(in.size()) / (2 * c.channels);
        const double outFrames = double(out.size()) / (2 * c.channels);
        // The length scales by 1/rate within 1% of a second of frames (220.5); at rate 0.5, 22050
        // frames become about 44100.
        EXPECT_NEAR(outFrames, inFrames / c.rate, kRate * 0.01) << "rate " << c.rate;
        // The left channel keeps 440 Hz within 3%, about ±13 Hz, at every speed.
        EXPECT_NEAR(pitchOf(out, c.channels, 0, kRate), 440.0, 440.0 * 0.03) << "rate " << c.rate;
        if (c.channels == 2) {
            const auto s = samples(out);
            int loudestRight = 0;
            // Odd indices are the right channel in interleaved stereo; any non-zero sample there
            // would mean the channels mixed.
            for (size_t i = 1; i < s.size(); i += 2)
                loudestRight = std::max(loudestRight, std::abs(int(s[i])));
            EXPECT_EQ(loudestRight, 0) << "each channel stays its own, rate " << c.rate;
        }
    }
    // The normal speed and a sound too short to window leave the sound as it is.
    const QByteArray in = sine(440.0, 0.5, kRate, 1);
    EXPECT_EQ(stretchPcm16(in, 1, kRate, 1.0), in);
    // A speed of 1.005 is close enough to normal that the input comes back unchanged.
    EXPECT_EQ(stretchPcm16(in, 1, kRate, 1.005), in);
    // 200 bytes are 100 mono samples, too short to window, so nothing is stretched.
    EXPECT_EQ(stretchPcm16(in.left(200), 1, kRate, 2.0), in.left(200));
}

// The stretch has the decoder's limit and takes the speeds from the slowest that the settings
// offer to twice the normal one: a tiny speed asked it for terabytes, a sound of half an hour
// slowed down for gigabytes and more than a minute of work.
TEST(SoundFileDecoding, TheStretchRefusesSpeedsAndSoundsBeyondItsLimits)
{
    constexpr int kRate = 8000;
    const QByteArray second = sine(440.0, 1.0, kRate, 1);
    // 60 seconds of tone, exactly the decoder's limit in length.
    const QByteArray minute = second.repeated(60);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        // A reference into second and minute, which outlive the loop.
        const QByteArray &pcm;
        int channels;
        double rate;
        // The length of the result, or nullopt when refused.
        std::optional<double> seconds;
    } cases[] = {
        {"a minute at the slowest offered speed", minute, 1, 0.3, 200.0},
        {"a minute and a second", minute + second, 1, 0.5, std::nullopt},
        {"a second at 1e-7", second, 1, 1e-7, std::nullopt},
        {"a second at 1e-300", second, 1, 1e-300, std::nullopt},
        {"a second just below the slowest", second, 1, 0.29, std::nullopt},
        {"a second at 0", second, 1, 0.0, std::nullopt},
        {"a second backwards", second, 1, -1.0, std::nullopt},
        {"a second at NaN", second, 1, nan, std::nullopt},
        {"a second at infinity", second, 1, inf, std::nullopt},
        {"a second at 1e300", second, 1, 1e300, std::nullopt},
        {"a second just above twice the speed", second, 1, 2.01, std::nullopt},
        {"a second in three channels", second, 3, 0.5, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto result = stretchPcm16(c.pcm, c.channels, kRate, c.rate, &error);
        if (!c.seconds) {
            EXPECT_FALSE(result);
            // Each refusal gives its reason in the error text.
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(result) << error.toStdString();
        // Seconds of output are bytes divided by 2 × channels × sample rate.
        EXPECT_NEAR(double(result->size()) / (2 * c.channels * kRate), *c.seconds, 0.1);
    }
}

namespace {

// The player that the routing makes for what the light player does not take.
class RecordingPlayer final : public Player {
public:
    // Each source it was given, in order; plays counts play() calls.
    std::vector<QUrl> sources;
    int plays = 0;

    void setSource(const QUrl &source) override
    {
        sources.push_back(source);
        // It stays loading after this, so the routed player's status reads loading once it
        // forwards to this one.
        _status = MediaStatus::loading;
    }
    void play() override { ++plays; }
    void pause() override {}
    void stop() override {}
    void setPlaybackRate(double) override {}
    void setVolume(float) override {}
    MediaStatus mediaStatus() const override { return _status; }
    PlaybackState playbackState() const override { return PlaybackState::stopped; }
    qint64 durationMs() const override { return 0; }
    QString errorString() const override { return {}; }

private:
    MediaStatus _status = MediaStatus::noMedia;
};

} // namespace

// A small file of more than a minute of sound is refused by the light player's decoder: it
// plays through the full player instead of failing.
TEST(SoundFileRouting, ASoundTooLongToDecodeWholePlaysThroughTheFullPlayer)
{
    struct Case {
        const char *name;
        double seconds;
        bool playAtOnce;
        bool throughFullPlayer;
    };
    // Everything over 60 s must end up in the full player, whether play comes before loading ends
    // or after.
    const Case cases[] = {
        {"a short sound", 3, true, false},
        {"61 s", 61, true, true},
        {"125 s", 125, true, true},
        {"125 s, played once loaded", 125, false, true},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".mp3"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is tiny, for example 61 s is 1694 frames or 60,984 bytes, so only its length
        // takes it past the decoder.
        file.write(minimalFrames(int(c.seconds * 1000 / 36)));
        file.close();
        // The file passes the check by its first bytes, so the light player takes it first and
        // hands it over only when decoding refuses it.
        ASSERT_TRUE(isWholeMp3File(path));
        const QUrl url = QUrl::fromLocalFile(path);

        RecordingPlayer *full = nullptr;
        std::vector<QString> failures;
        Player::Events events;
        events.failed = [&](int, const QString &text) { failures.push_back(text); };
        // The factory runs only when the routed player needs a full player; the raw pointer stays
        // valid while player owns it, to the end of this iteration.
        auto player = makeRoutedPlayer(std::move(events), [&](Player::Events) {
            auto made = std::make_unique<RecordingPlayer>();
            full = made.get();
            return made;
        });
        player->setSource(url);
        if (c.playAtOnce)
            player->play();
        const QDeadlineTimer limit(30'000);
        // Waits until loading ends or a full player is made, for at most 30 seconds.
        while (player->mediaStatus() == MediaStatus::loading && !full && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!c.playAtOnce)
            player->play();
        // The handover is silent: the failed callback is never called.
        EXPECT_TRUE(failures.empty());
        if (!c.throughFullPlayer) {
            EXPECT_EQ(full, nullptr);
            // A short sound is decoded by the light player and does not end invalid.
            EXPECT_NE(player->mediaStatus(), MediaStatus::invalid);
            continue;
        }
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->sources, std::vector<QUrl>{url});
        EXPECT_EQ(full->plays, 1);
        // Once handed over, the routed player reports the full player's status.
        EXPECT_EQ(player->mediaStatus(), MediaStatus::loading) << "the full player's status";
    }
}
