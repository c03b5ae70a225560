#include "features/sharing/handoff_receiver.h"

namespace tolva {

using handoff::SharedMediaType;

HandoffReceiver &HandoffReceiver::instance()
{
    static HandoffReceiver receiver(handoff::SharedGroup(handoff::appGroupId(handoff::kHostBundleId)), handoff::kHostBundleId);
    return receiver;
}

HandoffReceiver::HandoffReceiver(handoff::SharedGroup group, QString bundleId, QObject *parent)
    : QObject(parent)
    , _group(std::move(group))
    , _bundleId(std::move(bundleId))
{
}

bool HandoffReceiver::didFinishLaunching(const std::optional<QString> &url)
{
    // A desktop may not start the application for the hand-off URL: what the share program
    // stored while the application was closed is taken at the next start, URL or not. The
    // list leaves the shared defaults when read, so it is never delivered twice.
    if (!url || hasMatchingSchemePrefix(*url))
        receiveHandOff(true);
    return true;
}

bool HandoffReceiver::openUrl(const QString &url)
{
    if (!hasMatchingSchemePrefix(url))
        return false;
    receiveHandOff(false);
    return true;
}

std::optional<QString> HandoffReceiver::getInitialMedia() const
{
    return encodeList(_initialMedia);
}

void HandoffReceiver::reset()
{
    _initialMedia.reset();
    _latestMedia.reset();
}

std::variant<std::optional<QString>, HandoffReceiver::NotImplemented> HandoffReceiver::handle(const QString &method)
{
    if (method == QLatin1String("getInitialMedia"))
        return getInitialMedia();
    if (method == QLatin1String("reset")) {
        reset();
        return std::optional<QString>();
    }
    return NotImplemented{};
}

bool HandoffReceiver::hasMatchingSchemePrefix(const QString &url) const
{
    return handoff::hasMatchingSchemePrefix(url, _bundleId);
}

bool HandoffReceiver::receiveHandOff(bool asLaunchData)
{
    auto defaults = handoff::SharedDefaults::open(_group);
    if (!defaults)
        return false;
    const auto message = defaults->text(handoff::kUserDefaultsMessageKey);
    const auto data = defaults->data(handoff::kUserDefaultsKey);
    if (!data)
        return false;
    // A value that does not decode (another version's) counts as absent.
    const auto decoded = handoff::decodeList(*data);
    defaults->remove(handoff::kUserDefaultsKey);
    defaults->remove(handoff::kUserDefaultsMessageKey);
    defaults->synchronize();
    if (!decoded)
        return false;

    handoff::SharedMediaList list;
    for (const auto &stored : *decoded) {
        handoff::SharedMediaFile record = stored;
        if (stored.type != SharedMediaType::text && stored.type != SharedMediaType::url) {
            const auto path = resolveSharedPath(stored.path);
            if (!path)
                continue;
            record.path = *path;
        }
        if (stored.thumbnail)
            record.thumbnail = resolveSharedPath(*stored.thumbnail);
        record.message = message;
        list.push_back(std::move(record));
    }
    _latestMedia = list;
    if (asLaunchData)
        _initialMedia = list;
    if (const auto json = encodeList(_latestMedia))
        emit mediaReceived(*json);
    return true;
}

std::optional<QString> HandoffReceiver::resolveSharedPath(const QString &text) const
{
    // Only locations of files; there is no photo library to look identifiers up in. The file
    // must lie inside the shared container: a hand-off never opens another file of the learner.
    if (!text.startsWith(QLatin1String("file://")))
        return std::nullopt;
    return _group.resolveInsideContainer(QString(text).remove(QStringLiteral("file://")));
}

std::optional<QString> HandoffReceiver::encodeList(const std::optional<handoff::SharedMediaList> &list)
{
    if (!list)
        return std::nullopt;
    return QString::fromUtf8(handoff::encodeList(*list));
}

} // namespace tolva
