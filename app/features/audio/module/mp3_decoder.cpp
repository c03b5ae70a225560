#include "features/audio/module/mp3_decoder.h"

#include <QFile>

#include <mpg123.h>

#include <array>
#include <cstddef>
#include <memory>

namespace tolva::media {

namespace {

QString mpg123Error(int code)
{
    const char *text = mpg123_plain_strerror(code);
    return QStringLiteral("MP3 decoder: ") + QString::fromUtf8(text ? text : "error") + QStringLiteral(" (%1)").arg(code);
}

} // namespace

bool startsWithId3Tag(const QByteArray &head, qint64 *tagLength)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return false;
    const auto byte = [&head](int i) { return static_cast<unsigned char>(head.at(i)); };
    if (byte(3) == 0xff || byte(4) == 0xff)
        return false;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i) {
        // A synchsafe integer: seven bits a byte.
        if (byte(i) & 0x80)
            return false;
        size = (size << 7) | byte(i);
    }
    const bool footer = byte(5) & 0x10;
    if (tagLength)
        *tagLength = 10 + size + (footer ? 10 : 0);
    return true;
}

bool looksLikeMpegFrame(const QByteArray &header)
{
    if (header.size() < 4)
        return false;
    const auto byte = [&header](int i) { return static_cast<unsigned char>(header.at(i)); };
    const int version = (byte(1) >> 3) & 3;
    const int layer = (byte(1) >> 1) & 3;
    const int bitrate = byte(2) >> 4;
    const int sampleRate = (byte(2) >> 2) & 3;
    const int emphasis = byte(3) & 3;
    // Sync word, then no reserved value anywhere.
    return byte(0) == 0xff && (byte(1) & 0xe0) == 0xe0 && version != 1 && layer != 0 && bitrate != 0xf &&
           sampleRate != 3 && emphasis != 2;
}

bool isWholeMp3File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > kLargestWholeMp3Bytes)
        return false;
    QByteArray head = file.read(10);
    qint64 tag = 0;
    if (!startsWithId3Tag(head, &tag))
        return looksLikeMpegFrame(head);
    if (!file.seek(tag))
        return false;
    // Some encoders pad the tag with zeros beyond its stated length.
    head = file.read(4096);
    qsizetype start = 0;
    while (start < head.size() && head.at(start) == '\0')
        ++start;
    return looksLikeMpegFrame(head.mid(start, 4));
}

std::optional<DecodedSound> decodeMp3(const QByteArray &file, QString *error)
{
    const auto failed = [error](const QString &why) -> std::optional<DecodedSound> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    int code = MPG123_OK;
    const std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> handle(mpg123_new(nullptr, &code), &mpg123_delete);
    if (!handle)
        return failed(mpg123Error(code));
    mpg123_handle *const mh = handle.get();

    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // 16-bit output whatever the rate, which the audio output takes as it is.
    mpg123_format_none(mh);
    for (const long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if ((code = mpg123_open_feed(mh)) != MPG123_OK ||
        (code = mpg123_feed(mh, reinterpret_cast<const unsigned char *>(file.constData()), size_t(file.size()))) !=
            MPG123_OK)
        return failed(mpg123Error(code));

    DecodedSound sound;
    // Bytes of samples beyond which the sound is too long: at the largest format allowed above
    // until the sound's own is known.
    qint64 longest = 48000 * kLongestDecodedSoundMs / 1000 * 2 * 2;
    std::array<char, 32768> chunk{};
    while (true) {
        size_t got = 0;
        code = mpg123_read(mh, chunk.data(), chunk.size(), &got);
        if (got > 0) {
            if (sound.pcm.size() + qint64(got) > longest)
                return failed(QStringLiteral("MP3 decoder: the sound lasts longer than %1 s, too long for a card's recording")
                                  .arg(kLongestDecodedSoundMs / 1000));
            sound.pcm.append(chunk.data(), qsizetype(got));
        }
        if (code == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            // One format per sound: a stream that changes it midway is not a card's recording.
            if (encoding != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2 || rate <= 0 ||
                (sound.sampleRate && (sound.sampleRate != rate || sound.channels != channels)))
                return failed(QStringLiteral("MP3 decoder: unsupported format"));
            sound.sampleRate = int(rate);
            sound.channels = channels;
            longest = qint64(rate) * kLongestDecodedSoundMs / 1000 * 2 * channels;
            continue;
        }
        if (code == MPG123_OK)
            continue;
        // The whole file was fed: needing more is its end.
        if (code == MPG123_NEED_MORE || code == MPG123_DONE)
            break;
        // A damaged frame further on: what came before plays, as a streaming decoder would.
        if (sound.pcm.isEmpty())
            return failed(mpg123Error(code));
        break;
    }
    if (sound.sampleRate <= 0 || sound.frames() == 0)
        return failed(QStringLiteral("MP3 decoder: no audio in the file"));
    // Whole frames only.
    sound.pcm.truncate(sound.frames() * 2 * sound.channels);
    return sound;
}

} // namespace tolva::media
