#include "features/product/external_links.h"

#include "features/product/app_config.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/network/url_policy.h"
#include "core/utils/platform_links.h"
#include "core/utils/query_value.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace tolva {

namespace {
// Failures of the platform go to the debug console only, never to the log or crash reporting.
void debugFailure(const char *helper, const QUrl &url, std::exception_ptr error)
{
    qDebug().noquote() << QString::fromLatin1(helper) + QStringLiteral("(\"") + urlForLog(url) +
                              QStringLiteral("\") a échoué : ") + describeError(error).text;
}

// Lenient parse; none when the text is not an address at all.
std::optional<QUrl> parseLenient(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}
// A mail link as the mail program gets it: one plain address (or none) and at most a subject
// and a body. Recipients in copy, attachments and other fields that a link in content could
// slip in are dropped; an address list, a display name or anything else that is not one plain
// address refuses the link.
std::optional<QUrl> plainMailLink(const QUrl &url)
{
    static const QRegularExpression plainAddress(QStringLiteral(
        "^[A-Za-z0-9_+-]+(?:\\.[A-Za-z0-9_+-]+)*"
        "@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+\\z"));
    const QString address = url.path(QUrl::FullyDecoded);
    if (!address.isEmpty() && !plainAddress.match(address).hasMatch())
        return std::nullopt;
    QStringList fields;
    bool subject = false;
    bool body = false;
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString name = key.toLower();
        const bool isSubject = name == QLatin1String("subject");
        if (!isSubject && name != QLatin1String("body"))
            continue;
        if (std::exchange(isSubject ? subject : body, true))
            continue; // the first of a repeated field
        fields << name + QLatin1Char('=') + encodeQueryValue(value);
    }
    QUrl out;
    out.setScheme(QStringLiteral("mailto"));
    out.setPath(address);
    if (!fields.isEmpty())
        out.setQuery(fields.join(QLatin1Char('&')));
    return out;
}
} // namespace

QCoro::Task<void> openExternalUrl(QString text)
{
    const auto url = parseLenient(text);
    if (!url)
        co_return;
    if (!isOpenableUrl(*url)) {
        logWarn(QStringLiteral("links"), QStringLiteral("Adresse refusée (schéma ") + url->scheme() +
                                             QStringLiteral(") : ") + urlForLog(*url));
        co_return;
    }
    QUrl target = *url;
    if (url->scheme().toLower() == QLatin1String("mailto")) {
        const auto mail = plainMailLink(*url);
        if (!mail) {
            logWarn(QStringLiteral("links"), QStringLiteral("Adresse de courriel refusée : ") + urlForLog(*url));
            co_return;
        }
        target = *mail;
    }
    try {
        auto &opener = UrlOpener::instance();
        if (!opener.openExternal(target))
            opener.openDefault(target);
    } catch (...) {
        debugFailure("openExternalUrl", target, std::current_exception());
    }
}

QCoro::Task<void> openInAppBrowser(QString text)
{
    const auto url = parseLenient(text);
    if (!url)
        co_return;
    bool opened = false;
    const QString scheme = url->scheme().toLower();
    // The browser view shows web pages only; mailto and refused schemes go the outside way.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        try {
            opened = InAppBrowser::instance().open(*url);
        } catch (...) {
            debugFailure("openInAppBrowser", *url, std::current_exception());
        }
    }
    if (!opened)
        co_await openExternalUrl(text);
}

QCoro::Task<void> shareQuendrel(QString shareText, QString emailSubject)
{
    const QString text = shareText + QLatin1Char('\n') + kMakerWebsite;
    co_await ShareService::instance().share(text, emailSubject);
}

QString rateAppUrl(const AppConfig &config)
{
    return kAppStoreHost + QStringLiteral("/app/id") + config.storeAppId + QStringLiteral("?action=write-review");
}

} // namespace tolva
