/*
 * Turns a page's bridge text into a BridgeAction. parseBridgeMessage reads bounded JSON and
 * chooses the kind from the "eventType" string, passing "route" along as text. For an "app"
 * message, bridgeInternalRoute maps the route's appUrl value onto an application location.
 * Malformed messages, unknown kinds and an "external" message without a route give no action.
 */
#include "features/web_platforms/bridge_message.h"

#include "core/number_text.h"
#include "core/utils/bounded_json.h"

#include <QRegularExpression>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace tolva {

NavigateInApp bridgeInternalRoute(const QString &route)
{
    // Captures the appUrl value up to the next "&" or "#", without percent-decoding it.
    static const QRegularExpression appUrl(QStringLiteral("appUrl=([^&#]*)"));
    // Matches "page/" and digits, optionally followed by "/", then either a query or the end.
    static const QRegularExpression cardPage(QStringLiteral("^page/(\\d+)/?(?:\\?|$)"));
    const auto found = appUrl.match(route);
    const QString value = found.hasMatch() ? found.captured(1) : QString();
    // For example, appUrl=page/42 gives "/card/42", pushed on top. If parseIntegerText refuses the
    // digits, the explore, dialog and root cases are tried.
    if (const auto card = cardPage.match(value); card.hasMatch()) {
        if (const auto id = parseIntegerText(card.captured(1)))
            return {QStringLiteral("/card/") + QString::number(*id), true};
    }
    if (value.startsWith(QLatin1String("explore/"))) {
        // The query is dropped before splitting. For example, "explore/x/fr/10/y" splits into five
        // parts and gives "/explore/cat/fr?from=10".
        const QStringList parts = value.section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'));
        if (parts.size() >= 3 && !parts[2].isEmpty()) {
            QString location = QStringLiteral("/explore/cat/") + parts[2];
            if (parts.size() >= 5) {
                if (const auto from = parseIntegerText(parts[3]))
                    location += QStringLiteral("?from=") + QString::number(*from);
            }
            return {location, false};
        }
    }
    if (value.startsWith(QLatin1String("dialog")))
        return {QStringLiteral("/dialogs"), false};
    // An unmatched value or a missing appUrl replaces the location with the root.
    return {QStringLiteral("/"), false};
}

std::optional<BridgeAction> parseBridgeMessage(const QString &message)
{
    // A parse failure or a body beyond the bound comes back discarded, which gives no action.
    const auto doc = parseBoundedJson(message.toUtf8());
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    const auto type = doc.find("eventType");
    if (type == doc.end() || !type->is_string())
        return std::nullopt;
    const auto routeIt = doc.find("route");
    // A missing or non-string route becomes empty text.
    const QString route = routeIt != doc.end() && routeIt->is_string() ? QString::fromStdString(routeIt->get<std::string>()) : QString();
    const std::string kind = type->get<std::string>();
    if (kind == "app")
        return bridgeInternalRoute(route);
    if (kind == "external")
        return route.isEmpty() ? std::nullopt : std::optional<BridgeAction>(OpenExternalLink{route});
    if (kind == "normal")
        return ShowLoading{};
    if (kind == "domReady")
        return HideLoading{};
    if (kind == "askForMicPermission")
        return RequestMicPermission{};
    return std::nullopt;
}

} // namespace tolva
