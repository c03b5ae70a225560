#pragma once

// Links carried by push messages and by the payloads of local reminders, turned into one
// action and performed.

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tolva {

class Router;

struct PushAction {
    enum class Kind {
        // An address opened outside the application (http and https only).
        openExternalUrl,
        // A location of this application ("/learn?mode=review"), through the router and its gate.
        openLocation,
    };
    Kind kind = Kind::openExternalUrl;
    QString target;

    static PushAction externalUrl(QString url) { return {Kind::openExternalUrl, std::move(url)}; }
    static PushAction location(QString location) { return {Kind::openLocation, std::move(location)}; }
    bool operator==(const PushAction &) const = default;
};

struct ForegroundPush {
    QString title;
    std::optional<QString> body;
    std::optional<PushAction> action;
    bool operator==(const ForegroundPush &) const = default;
};

// "lang_" and the code lower-cased with everything but a-z and 0-9 removed; none when empty.
std::optional<QString> fcmLanguageTopic(const QString &lang);
// Quotes removed, cut at the first "|", trimmed; none when nothing remains.
std::optional<QString> extractInternalDeeplink(const std::optional<QString> &raw);
std::optional<PushAction> resolveDeeplink(const std::optional<QString> &raw);
// "external_link" first, else the link of "data".
std::optional<PushAction> resolvePushPayload(const QVariantMap &data);
// None without a title and a body.
std::optional<ForegroundPush> foregroundPush(const std::optional<QString> &title, const std::optional<QString> &body,
                                             const QVariantMap &data);
// The JSON payload of a tapped reminder: its "url" when it is a text.
std::optional<PushAction> resolveLocalNotificationPayload(const std::optional<QString> &payload);

// Outside addresses open only when they are http or https; locations go through the router.
void performPushAction(const PushAction &action, const std::shared_ptr<Router> &router);

} // namespace tolva
