#pragma once

// MP3 files decoded whole into 16-bit PCM by libmpg123, the decoder that the GStreamer path
// uses for them too. The card sounds are short MP3 files on disk or in the resources: playing
// them through GStreamer maps its core, its plugins and their libraries and loads its plugin
// registry (about 12 MiB that stay for the rest of the run) for a few seconds of sound.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolva::media {

struct DecodedSound {
    // Interleaved signed 16-bit samples in the machine's byte order.
    QByteArray pcm;
    int sampleRate = 0;
    int channels = 0;

    qint64 frames() const { return channels > 0 ? pcm.size() / (2 * channels) : 0; }
    qint64 durationMs() const { return sampleRate > 0 ? frames() * 1000 / sampleRate : 0; }
};

// Larger files are streamed by the GStreamer path rather than decoded whole in memory.
inline constexpr qint64 kLargestWholeMp3Bytes = 2 * 1024 * 1024;

// The longest sound decoded whole. A card's recording is a word or a sentence, a few seconds; a
// minute leaves room for a long example, and bounds what a small file may ask for: 2 MiB of
// minimal frames would otherwise decode to over half an hour (hundreds of megabytes, and more
// again once slowed down). A minute is at most 11 MiB of samples (48 kHz stereo).
inline constexpr qint64 kLongestDecodedSoundMs = 60'000;

// Whether these first bytes of a file are those of an MPEG audio file: an ID3v2 tag, or an
// MPEG audio frame header at the start. `tagLength` receives the length of the tag, after which
// the first frame is expected (the caller then checks it with looksLikeMpegFrame).
bool startsWithId3Tag(const QByteArray &head, qint64 *tagLength);
bool looksLikeMpegFrame(const QByteArray &header);

// Whether the local file (a path, ":/..." for the resources) is an MP3 file small enough to be
// decoded whole. Reads a few bytes only.
bool isWholeMp3File(const QString &path);

// The whole file decoded, or nullopt with the reason in `error`: no sound in it, or a sound
// longer than kLongestDecodedSoundMs (refused, not cut: a cut sentence is no card's recording).
std::optional<DecodedSound> decodeMp3(const QByteArray &file, QString *error);

} // namespace tolva::media
