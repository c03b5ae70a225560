#include "features/audio/module/mp3_decoder.h"

#include <QFile>

#include <array>
#include <cstddef>
#include <type_traits>

#include <dlfcn.h>

namespace tolva::media {

namespace {

// The part of libmpg123's interface used here, declared from its documentation: the library is
// opened at run time, and none of these functions takes an off_t (whose names differ by build).
struct Mpg123 {
    using Handle = void;
    // Return codes and constants of the library's interface.
    static constexpr int ok = 0;
    static constexpr int needMore = -10;
    static constexpr int newFormat = -11;
    static constexpr int done = -12;
    static constexpr int paramAddFlags = 2;
    static constexpr long flagQuiet = 0x20;
    static constexpr int mono = 1;
    static constexpr int stereo = 2;
    static constexpr int encodingSigned16 = 0xd0;

    int (*init)() = nullptr;
    Handle *(*create)(const char *decoder, int *error) = nullptr;
    void (*destroy)(Handle *) = nullptr;
    int (*param)(Handle *, int type, long value, double fvalue) = nullptr;
    int (*formatNone)(Handle *) = nullptr;
    int (*format)(Handle *, long rate, int channels, int encodings) = nullptr;
    int (*openFeed)(Handle *) = nullptr;
    int (*feed)(Handle *, const unsigned char *in, size_t size) = nullptr;
    int (*read)(Handle *, void *out, size_t size, size_t *done) = nullptr;
    int (*getFormat)(Handle *, long *rate, int *channels, int *encoding) = nullptr;
    const char *(*plainError)(int code) = nullptr;
    bool complete = false;

    Mpg123()
    {
        void *library = dlopen("libmpg123.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        const auto bind = [library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        complete = bind(init, "mpg123_init") && bind(create, "mpg123_new") && bind(destroy, "mpg123_delete") &&
                   bind(param, "mpg123_param") && bind(formatNone, "mpg123_format_none") &&
                   bind(format, "mpg123_format") && bind(openFeed, "mpg123_open_feed") && bind(feed, "mpg123_feed") &&
                   bind(read, "mpg123_read") && bind(getFormat, "mpg123_getformat") &&
                   bind(plainError, "mpg123_plain_strerror");
        // Needed before version 1.27, a no-op since.
        if (complete && init() != ok)
            complete = false;
        // The library stays open: decoders may run on several threads at any time.
    }

    static const Mpg123 &instance()
    {
        static const Mpg123 library;
        return library;
    }
};

QString mpg123Error(const Mpg123 &lib, int code)
{
    const char *text = lib.plainError(code);
    return QStringLiteral("MP3 decoder: ") + QString::fromUtf8(text ? text : "error") + QStringLiteral(" (%1)").arg(code);
}

} // namespace

bool mp3DecoderAvailable()
{
    return Mpg123::instance().complete;
}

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
    const Mpg123 &lib = Mpg123::instance();
    const auto failed = [error](const QString &why) -> std::optional<DecodedSound> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!lib.complete)
        return failed(QStringLiteral("No MP3 decoder"));
    int code = Mpg123::ok;
    Mpg123::Handle *handle = lib.create(nullptr, &code);
    if (!handle)
        return failed(mpg123Error(lib, code));
    struct Release {
        const Mpg123 &lib;
        Mpg123::Handle *handle;
        ~Release() { lib.destroy(handle); }
    } release{lib, handle};

    lib.param(handle, Mpg123::paramAddFlags, Mpg123::flagQuiet, 0.0);
    // 16-bit output whatever the rate, which the audio output takes as it is.
    lib.formatNone(handle);
    for (const long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        lib.format(handle, rate, Mpg123::mono | Mpg123::stereo, Mpg123::encodingSigned16);
    if ((code = lib.openFeed(handle)) != Mpg123::ok ||
        (code = lib.feed(handle, reinterpret_cast<const unsigned char *>(file.constData()), size_t(file.size()))) !=
            Mpg123::ok)
        return failed(mpg123Error(lib, code));

    DecodedSound sound;
    std::array<char, 32768> chunk{};
    while (true) {
        size_t got = 0;
        code = lib.read(handle, chunk.data(), chunk.size(), &got);
        if (got > 0)
            sound.pcm.append(chunk.data(), qsizetype(got));
        if (code == Mpg123::newFormat) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            lib.getFormat(handle, &rate, &channels, &encoding);
            // One format per sound: a stream that changes it midway is not a card's recording.
            if (encoding != Mpg123::encodingSigned16 || channels < 1 || channels > 2 || rate <= 0 ||
                (sound.sampleRate && (sound.sampleRate != rate || sound.channels != channels)))
                return failed(QStringLiteral("MP3 decoder: unsupported format"));
            sound.sampleRate = int(rate);
            sound.channels = channels;
            continue;
        }
        if (code == Mpg123::ok)
            continue;
        // The whole file was fed: needing more is its end.
        if (code == Mpg123::needMore || code == Mpg123::done)
            break;
        // A damaged frame further on: what came before plays, as a streaming decoder would.
        if (sound.pcm.isEmpty())
            return failed(mpg123Error(lib, code));
        break;
    }
    if (sound.sampleRate <= 0 || sound.frames() == 0)
        return failed(QStringLiteral("MP3 decoder: no audio in the file"));
    // Whole frames only.
    sound.pcm.truncate(sound.frames() * 2 * sound.channels);
    return sound;
}

} // namespace tolva::media
