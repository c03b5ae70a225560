#pragma once

// What a web-platform page asks of the application over its bridge: a JSON object with
// "eventType" and "route". Anything else gives no action.

#include <QString>

#include <optional>
#include <variant>

namespace tolva {

// Pushes the route on top (push) or replaces the location with it.
struct NavigateInApp {
    QString route;
    bool push = false;
    bool operator==(const NavigateInApp &) const = default;
};
struct OpenExternalLink {
    QString url;
    bool operator==(const OpenExternalLink &) const = default;
};
// The overlay, at most this long.
struct ShowLoading {
    static constexpr qint64 kMaxMs = 7000;
    bool operator==(const ShowLoading &) const = default;
};
struct HideLoading {
    bool operator==(const HideLoading &) const = default;
};
struct RequestMicPermission {
    bool operator==(const RequestMicPermission &) const = default;
};

using BridgeAction = std::variant<NavigateInApp, OpenExternalLink, ShowLoading, HideLoading, RequestMicPermission>;

std::optional<BridgeAction> parseBridgeMessage(const QString &message);

// The application's location for the route of an "app" message (its "appUrl" value).
NavigateInApp bridgeInternalRoute(const QString &route);

} // namespace tolva
