/*
 * Converts shared-media records to and from a JSON list, and builds the identifier and URL strings
 * around the hand-off. encodeList writes each record as an object, leaves out absent optionals and
 * stores the type through rawValue. decodeList reverses this through mediaTypeFromRaw and
 * handoffOptional, and rejects the whole list at the first bad element. The remaining functions
 * are pure string builders: handOffUrl extends handOffScheme, which hasMatchingSchemePrefix also
 * uses, so the URL written and the URL recognised share one prefix.
 */
#include "handoff/handoff_record.h"

#include <nlohmann/json.hpp>

namespace tolva::handoff {

using Json = nlohmann::ordered_json;

// The trailing empty return is reached only for a value outside the five enumerators, for example
// one made by a cast.
QString rawValue(SharedMediaType type)
{
    switch (type) {
    case SharedMediaType::image: return QStringLiteral("image");
    case SharedMediaType::video: return QStringLiteral("video");
    case SharedMediaType::text: return QStringLiteral("text");
    case SharedMediaType::file: return QStringLiteral("file");
    case SharedMediaType::url: return QStringLiteral("url");
    }
    return {};
}

// A linear, case-sensitive search that runs each enumerator through rawValue, so the two mappings
// cannot drift apart: "video" gives video, while "Video" or "" give nullopt.
std::optional<SharedMediaType> mediaTypeFromRaw(const QString &raw)
{
    for (auto type : kAllMediaTypes) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

namespace {

std::string handoffUtf8(const QString &text)
{
    return text.toStdString();
}

// Absent and null are the same; any other kind than `want` makes the record undecodable.
template <class T>
bool handoffOptional(const Json &object, const char *key, std::optional<T> &out)
{
    // Both a missing key and an explicit JSON null leave `out` untouched and succeed, so the field
    // stays nullopt.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return true;
    if constexpr (std::is_same_v<T, QString>) {
        if (!it->is_string())
            return false;
        // The QString branch accepts only JSON strings; a number here fails the record rather than
        // being turned into text.
        out = QString::fromStdString(it->get<std::string>());
    } else {
        // Whole milliseconds; a writer that put a fraction still gives its whole part.
        if (it->is_number_integer())
            out = it->get<qint64>();
        else if (it->is_number_float())
            out = static_cast<qint64>(it->get<double>());
        else
            return false;
    }
    // For the integer branch, a float is cut toward zero by static_cast, so 1500.9 gives 1500 and
    // -2.5 gives -2.
    return true;
}

} // namespace

QByteArray encodeList(const SharedMediaList &list)
{
    // ordered_json keeps insertion order, so keys come out as path, mimeType, thumbnail, duration,
    // message, type, and dump() with no indent writes them without spacing.
    Json array = Json::array();
    for (const auto &record : list) {
        Json object = Json::object();
        object["path"] = handoffUtf8(record.path);
        if (record.mimeType)
            object["mimeType"] = handoffUtf8(*record.mimeType);
        if (record.thumbnail)
            object["thumbnail"] = handoffUtf8(*record.thumbnail);
        if (record.duration)
            object["duration"] = *record.duration;
        if (record.message)
            object["message"] = handoffUtf8(*record.message);
        object["type"] = handoffUtf8(rawValue(record.type));
        array.push_back(std::move(object));
    }
    return QByteArray::fromStdString(array.dump());
}

std::optional<SharedMediaList> decodeList(const QByteArray &bytes)
{
    // With exceptions turned off, invalid input yields a discarded value instead of throwing; that
    // value and any non-array top level both give nullopt.
    const Json array = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (array.is_discarded() || !array.is_array())
        return std::nullopt;
    SharedMediaList list;
    // The result is all or nothing: one bad element drops every record, including those already
    // decoded.
    for (const auto &object : array) {
        if (!object.is_object())
            return std::nullopt;
        const auto path = object.find("path");
        const auto type = object.find("type");
        if (path == object.end() || !path->is_string() || type == object.end() || !type->is_string())
            return std::nullopt;
        SharedMediaFile record;
        record.path = QString::fromStdString(path->get<std::string>());
        // An unknown type string fails the record in the same way a missing "type" key does.
        const auto kind = mediaTypeFromRaw(QString::fromStdString(type->get<std::string>()));
        if (!kind)
            return std::nullopt;
        record.type = *kind;
        // Short-circuit order means a bad mimeType stops decoding before the other optionals are
        // read; keys outside these six are never looked at.
        if (!handoffOptional(object, "mimeType", record.mimeType) || !handoffOptional(object, "thumbnail", record.thumbnail)
            || !handoffOptional(object, "duration", record.duration) || !handoffOptional(object, "message", record.message))
            return std::nullopt;
        list.push_back(std::move(record));
    }
    return list;
}

QString appGroupId(const QString &hostBundleId, const std::optional<QString> &customGroupId)
{
    // An empty custom group falls through to the default, so "app.quendrel" with no usable custom
    // value gives "group.app.quendrel".
    if (customGroupId && !customGroupId->isEmpty())
        return *customGroupId;
    return QStringLiteral("group.") + hostBundleId;
}

QString hostBundleIdOfExtension(const QString &extensionBundleId)
{
    // Only the last dot counts, so "app.quendrel.share" gives "app.quendrel", and "a.b.c.d" gives
    // "a.b.c".
    const auto dot = extensionBundleId.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : extensionBundleId.left(dot);
}

QString handOffScheme(const QString &hostBundleId)
{
    return kSchemePrefix + QLatin1Char('-') + hostBundleId;
}

QString handOffUrl(const QString &hostBundleId)
{
    return handOffScheme(hostBundleId) + QStringLiteral(":share");
}

bool hasMatchingSchemePrefix(const QString &url, const QString &hostBundleId)
{
    // With an empty host the scheme would be just "ShareMedia-", which would prefix-match every
    // host's URL, so an empty host never matches.
    if (hostBundleId.isEmpty())
        return false;
    return url.startsWith(handOffScheme(hostBundleId), Qt::CaseInsensitive);
}

QString thumbnailFileName(const QString &videoSourceName)
{
    // Only "==" pairs are removed: "a" encodes to "YQ==" and gives "YQ.jpg", but "ab" encodes to
    // "YWI=" and keeps its single "=", giving "YWI=.jpg".
    return QString::fromLatin1(videoSourceName.toUtf8().toBase64()).remove(QStringLiteral("==")) + QStringLiteral(".jpg");
}

QString locationOf(const QString &absolutePath)
{
    // What a file URL gives once every percent-escape is decoded.
    return QStringLiteral("file://") + absolutePath;
}

} // namespace tolva::handoff
