#pragma once

// The one format shared by the share program and the application: the hand-off record, its
// JSON list, the shared container and its shared defaults, and the hand-off URL. Both sides
// are built from this file only.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tolva::handoff {

// In declaration order; the share program tests attachments in this order.
enum class SharedMediaType { image, video, text, file, url };
inline constexpr std::array<SharedMediaType, 5> kAllMediaTypes = {SharedMediaType::image, SharedMediaType::video,
                                                                  SharedMediaType::text, SharedMediaType::file,
                                                                  SharedMediaType::url};
QString rawValue(SharedMediaType type);
std::optional<SharedMediaType> mediaTypeFromRaw(const QString &raw);

struct SharedMediaFile {
    QString path;
    std::optional<QString> mimeType;
    std::optional<QString> thumbnail;
    std::optional<qint64> duration; // milliseconds
    std::optional<QString> message;
    SharedMediaType type = SharedMediaType::text;

    bool operator==(const SharedMediaFile &) const = default;
};
using SharedMediaList = std::vector<SharedMediaFile>;

// UTF-8 JSON array, keys in field order, absent optionals left out, no indentation.
QByteArray encodeList(const SharedMediaList &list);
// None when the bytes are not a list of records: not JSON, not an array, an element that is
// not an object, without "path" or "type", or of an unknown type. Null optionals count as
// absent, other keys are ignored.
std::optional<SharedMediaList> decodeList(const QByteArray &bytes);

inline const QString kSchemePrefix = QStringLiteral("ShareMedia");
inline const QString kUserDefaultsKey = QStringLiteral("ShareKey");
inline const QString kUserDefaultsMessageKey = QStringLiteral("ShareMessageKey");
// The application's identifier; the share program's is this plus ".share".
inline const QString kHostBundleId = QStringLiteral("app.quendrel");
inline const QString kShareBundleId = QStringLiteral("app.quendrel.share");

// "group." + the host's identifier, unless the build names a group of its own (an empty
// custom value counts as absent).
QString appGroupId(const QString &hostBundleId, const std::optional<QString> &customGroupId = std::nullopt);
// The share program's host: its identifier without the last dot-separated part; empty when it
// has no dot.
QString hostBundleIdOfExtension(const QString &extensionBundleId);
// "ShareMedia-" + host identifier + ":share". The application registers the scheme before ":".
QString handOffUrl(const QString &hostBundleId);
QString handOffScheme(const QString &hostBundleId);
// Whether `url` (as given on a command line or by a launcher) is a hand-off URL of this host.
// Schemes are case-insensitive, and launchers hand them over lower-cased.
bool hasMatchingSchemePrefix(const QString &url, const QString &hostBundleId);

// Name of a video's thumbnail: Base64 of the UTF-8 source name with every "==" removed, + ".jpg".
QString thumbnailFileName(const QString &videoSourceName);

// A location as the records carry it: "file://" + absolute path, percent-escapes decoded.
QString locationOf(const QString &absolutePath);

} // namespace tolva::handoff
