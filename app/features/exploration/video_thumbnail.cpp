/*
 * Recognises YouTube and Vimeo links by parsing each address and comparing its host, then derives
 * ids and poster images from it. A YouTube poster is built from the id alone. A Vimeo poster needs
 * a request: the oEmbed description is fetched through the GET held by videoHttpGetProvider, and
 * the result is cached per link string in vimeoThumbnailProvider. Every public check first
 * normalises the link with videoAddressOf, so links written with and without a scheme are treated
 * alike.
 */
#include "features/exploration/video_thumbnail.h"

#include "core/network/http_errors.h"
#include "core/utils/bounded_json.h"
#include "features/web_platforms/web_platforms.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

const QString kYoutubeHost = QStringLiteral("youtube.com");
const QString kYoutubeShortHost = QStringLiteral("youtu.be");
const QString kYoutubeImageHost = QStringLiteral("img.youtube.com");
const QString kVimeoHost = QStringLiteral("vimeo.com");
// The time limit, in milliseconds, handed to each oEmbed GET.
constexpr qint64 kVideoLookupLimitMs = 20000;

enum class VideoService { None, Youtube, YoutubeShort, Vimeo };

// The link as an address: written without a scheme ("vimeo.com/76979871"), it is an https one.
QString videoAddressOf(const QString &link)
{
    // A scheme is any letter followed by letters, digits, '+', '.' or '-' and then "://". Other
    // schemes are left as written and are rejected later by videoServiceOf.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty() || scheme.match(trimmed).hasMatch())
        return trimmed;
    return (trimmed.startsWith(QLatin1String("//")) ? QStringLiteral("https:") : QStringLiteral("https://")) + trimmed;
}

// `host` is `service` or one of its sub-domains ("www.", "m.", "music.", "player."); a host that
// only begins with the service's name ("youtube.com.evil.org") is not.
bool isHostOf(const QString &host, const QString &service)
{
    return host == service || host.endsWith(QLatin1Char('.') + service);
}

// The service of an http(s) address by its host; `asWritten` also asks for the host written in
// lower case in the link itself (the id rules are case-sensitive).
VideoService videoServiceOf(const QString &link, bool asWritten)
{
    const QString address = videoAddressOf(link);
    const QUrl url(address, QUrl::StrictMode);
    // Strict parsing rejects malformed addresses, and any scheme other than http or https yields
    // None.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return VideoService::None;
    const QString host = url.host();
    if (asWritten) {
        static const QRegularExpression authority(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://(?:[^@/?#]*@)?([^:/?#]*)"));
        const auto m = authority.match(address);
        if (!m.hasMatch() || m.captured(1) != host)
            return VideoService::None;
    }
    if (isHostOf(host, kYoutubeHost))
        return VideoService::Youtube;
    if (isHostOf(host, kYoutubeShortHost))
        return VideoService::YoutubeShort;
    if (isHostOf(host, kVimeoHost))
        return VideoService::Vimeo;
    return VideoService::None;
}

QCoro::Task<std::optional<QString>> vimeoThumbnailLookup(Ref ref, QString link)
{
    // A link without a numeric id gets no request at all.
    if (!vimeoId(link))
        co_return std::nullopt;
    // The GET comes from videoHttpGetProvider, so an override of that provider changes how the
    // lookup fetches.
    const VideoHttpGet get = ref.read(videoHttpGetProvider);
    try {
        const QString body = co_await get(vimeoOembedUrl(videoAddressOf(link)));
        const auto doc = parseBoundedJson(body.toUtf8());
        if (!doc.is_object())
            co_return std::nullopt;
        const auto it = doc.find("thumbnail_url");
        if (it == doc.end() || !it->is_string())
            co_return std::nullopt;
        const QString thumb = QString::fromStdString(it->get<std::string>()).trimmed();
        if (thumb.isEmpty())
            co_return std::nullopt;
        // An http thumbnail is moved to https; any other scheme gives none.
        co_return httpsPosterAddress(thumb);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

bool isVideoLink(const QString &link)
{
    return videoServiceOf(link, false) != VideoService::None;
}

std::optional<QString> videoLinkAddress(const QString &link)
{
    return isVideoLink(link) ? std::optional<QString>(videoAddressOf(link)) : std::nullopt;
}

std::optional<QString> youtubeId(const QString &link)
{
    static const QRegularExpression shortPath(QStringLiteral("^/([A-Za-z0-9_-]{11})"));
    static const QRegularExpression longPath(QStringLiteral("^/(?:embed|v|shorts)/([A-Za-z0-9_-]{11})"));
    // The watch id can be any query item: "?feature=x&v=abcdefghijk" matches after the '&'.
    static const QRegularExpression watch(QStringLiteral("(?:^|&)v=([A-Za-z0-9_-]{11})"));
    const VideoService service = videoServiceOf(link, true);
    if (service != VideoService::Youtube && service != VideoService::YoutubeShort)
        return std::nullopt;
    const QUrl url(videoAddressOf(link));
    // The path and query are read percent-encoded, so an encoded character falls outside the id's
    // character set and fails the match.
    const QString path = url.path(QUrl::FullyEncoded);
    if (service == VideoService::YoutubeShort) {
        const auto m = shortPath.match(path);
        return m.hasMatch() ? std::optional<QString>(m.captured(1)) : std::nullopt;
    }
    if (const auto m = longPath.match(path); m.hasMatch())
        return m.captured(1);
    if (const auto m = watch.match(url.query(QUrl::FullyEncoded)); m.hasMatch())
        return m.captured(1);
    return std::nullopt;
}

std::optional<QString> youtubeThumbnailUrl(const QString &link)
{
    const auto id = youtubeId(link);
    if (!id)
        return std::nullopt;
    // The poster address is built from the id alone, without a request.
    return QStringLiteral("https://") + kYoutubeImageHost + QStringLiteral("/vi/") + *id + QStringLiteral("/hqdefault.jpg");
}

std::optional<QString> vimeoId(const QString &link)
{
    static const QRegularExpression digits(QStringLiteral("^/(\\d+)"));
    if (videoServiceOf(link, true) != VideoService::Vimeo)
        return std::nullopt;
    // "vimeo.com/76979871" gives "76979871"; a path that starts with a word instead of digits
    // gives none.
    const auto m = digits.match(QUrl(videoAddressOf(link)).path(QUrl::FullyEncoded));
    return m.hasMatch() ? std::optional<QString>(m.captured(1)) : std::nullopt;
}

QUrl vimeoOembedUrl(const QString &link)
{
    // Encoded as a URI component: only the unreserved characters and !'()* stay.
    const QByteArray encoded = QUrl::toPercentEncoding(link, QByteArrayLiteral("!'()*"));
    return QUrl(QStringLiteral("https://") + kVimeoHost + QStringLiteral("/api/oembed.json?url=") + QString::fromLatin1(encoded),
                QUrl::StrictMode);
}

std::optional<QString> httpsPosterAddress(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return std::nullopt;
    if (a.startsWith(QLatin1String("https://")))
        return a;
    if (a.startsWith(QLatin1String("http://")))
        return QStringLiteral("https://") + a.mid(7);
    return std::nullopt;
}

// The default GET applies the lookup time limit to every request.
const Provider<VideoHttpGet> videoHttpGetProvider(QStringLiteral("videoHttpGetProvider"),
                                                  [](Ref &) { return VideoHttpGet([](QUrl url) { return tolvawebHttpGet(std::move(url), kVideoLookupLimitMs); }); });

// The key is the link string as given, so differently written links to one video are looked up
// separately.
const FutureFamily<std::optional<QString>, QString> &vimeoThumbnailProvider = *makeFutureFamily<std::optional<QString>, QString>(
    QStringLiteral("vimeoThumbnailProvider"), [](Ref ref, const QString &link) { return vimeoThumbnailLookup(std::move(ref), link); });

} // namespace tolva
