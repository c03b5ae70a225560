/*
 * Turns data from push messages and from tapped local reminders into one PushAction: either an
 * outside web address or a location inside the application. Raw links are cleaned by
 * extractInternalDeeplink. resolveDeeplink then strips the application scheme prefix and any
 * evergreen parameter before deciding which kind of action the link is. performPushAction is where
 * every action is carried out: it checks outside URLs strictly before opening them and sends
 * locations to the router.
 */
#include "features/notifications/push_links.h"

#include "core/async.h"
#include "core/log.h"
#include "features/product/external_links.h"
#include "core/routing/router.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace tolva {

namespace {
const QString kAppDeeplinkPrefix = QStringLiteral("app_deeplink://");

std::optional<QString> pushDataText(const QVariantMap &data, const QString &key)
{
    // Only genuine strings count; a number or a missing key gives none instead of a converted
    // text.
    const QVariant value = data.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}
} // namespace

std::optional<QString> fcmLanguageTopic(const QString &lang)
{
    QString code;
    // For example "pt-BR" is lower-cased to "pt-br" and filtered to "ptbr", giving "lang_ptbr".
    for (const QChar c : lang.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            code += c;
    }
    if (code.isEmpty())
        return std::nullopt;
    return QStringLiteral("lang_") + code;
}

std::optional<QString> extractInternalDeeplink(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    // For example a quoted "/learn|x" loses its quotes, is cut at the bar and gives "/learn".
    QString s = QString(*raw).remove(QLatin1Char('"')).trimmed();
    if (s.isEmpty())
        return std::nullopt;
    if (const auto bar = s.indexOf(QLatin1Char('|')); bar >= 0)
        s = s.left(bar).trimmed();
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

std::optional<PushAction> resolveDeeplink(const std::optional<QString> &raw)
{
    auto link = extractInternalDeeplink(raw);
    if (!link)
        return std::nullopt;
    QString s = *link;
    if (s.startsWith(kAppDeeplinkPrefix))
        s = s.mid(kAppDeeplinkPrefix.size());
    // Everything from "?evergreen=" onward is dropped, so "/learn?evergreen=3" becomes "/learn".
    if (const auto evergreen = s.indexOf(QStringLiteral("?evergreen=")); evergreen >= 0)
        s = s.left(evergreen);
    // Any text beginning with "http" is classed as outside, "https" included; whether the URL is
    // valid is checked only when the action is performed.
    if (s.startsWith(QLatin1String("http")))
        return PushAction::externalUrl(s);
    // A location of this application: the route table and the launch gate decide what shows.
    if (s.startsWith(QLatin1Char('/')) && !s.startsWith(QLatin1String("//")))
        return PushAction::location(s);
    return std::nullopt;
}

std::optional<PushAction> resolvePushPayload(const QVariantMap &data)
{
    // A non-empty external link takes priority, even when "data" also carries a link.
    if (const auto external = pushDataText(data, QStringLiteral("external_link")); external && !external->trimmed().isEmpty())
        return PushAction::externalUrl(external->trimmed());
    return resolveDeeplink(pushDataText(data, QStringLiteral("data")));
}

std::optional<ForegroundPush> foregroundPush(const std::optional<QString> &title, const std::optional<QString> &body,
                                             const QVariantMap &data)
{
    const auto nonEmpty = [](const std::optional<QString> &s) -> std::optional<QString> {
        if (!s || s->trimmed().isEmpty())
            return std::nullopt;
        return s->trimmed();
    };
    const auto t = nonEmpty(title);
    const auto b = nonEmpty(body);
    if (!t && !b)
        return std::nullopt;
    ForegroundPush push;
    // When there is only a body, it becomes the title and the push has no body.
    push.title = t ? *t : *b;
    push.body = t ? b : std::nullopt;
    // The action may be none; the push is still shown.
    push.action = resolvePushPayload(data);
    return push;
}

std::optional<PushAction> resolveLocalNotificationPayload(const std::optional<QString> &payload)
{
    if (!payload || payload->isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue url = doc.object().value(QStringLiteral("url"));
    if (!url.isString())
        return std::nullopt;
    // The url goes through the same cleaning as push data, so a quoted url or one with a bar
    // resolves the same way.
    return resolveDeeplink(url.toString());
}

void performPushAction(const PushAction &action, const std::shared_ptr<Router> &router)
{
    if (action.kind == PushAction::Kind::openLocation) {
        // Without a router the location is dropped silently.
        if (router)
            router->go(action.target);
        return;
    }
    const QUrl url(action.target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses leave the application from a message: a crafted scheme could start
    // another program.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        logError(QStringLiteral("push"),
                 QStringLiteral("URL push invalide: ") + url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString());
        return;
    }
    startDetached(openExternalUrl(url.toString()));
}

} // namespace tolva
