#include "core/utils/external_links.h"

#include "core/app_config.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/network/url_policy.h"
#include "core/utils/platform_links.h"

#include <QDebug>
#include <QUrl>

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
    try {
        auto &opener = UrlOpener::instance();
        if (!opener.openExternal(*url))
            opener.openDefault(*url);
    } catch (...) {
        debugFailure("openExternalUrl", *url, std::current_exception());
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
