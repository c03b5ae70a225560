/*
 * Builds the academy's addresses and signs the learner in on the web. WebPlatforms derives the
 * authorize, authenticate and conversation-practice addresses from the configured base.
 * TolvawebSsoService asks the authorize endpoint for a token, keeps it through a credential-backed
 * token store and turns it into an authenticate address, falling back to the plain address on
 * failure. Providers wire the service to config, credentials and HTTP, refresh the token after
 * each successful sync and re-evaluate the academy tab. The resolvers read the account e-mail and
 * hand the address to the web view.
 */
#include "features/web_platforms/web_platforms.h"

#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/network/http_errors.h"
#include "core/network/http_send.h"
#include "features/device_settings/global_param_store.h"
#include "core/utils/bounded_json.h"
#include "core/utils/query_value.h"
#include "features/sync/sync_controller.h"
#include "core/routing/router.h"

#include <nlohmann/json.hpp>

namespace tolva {

QString encodeUriComponent(const QString &text)
{
    // Leaves unencoded the characters that toPercentEncoding keeps by default, plus !*'(). For
    // example, "a+b@c" becomes "a%2Bb%40c".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString encodeFullUri(const QString &text)
{
    // Also keeps the reserved delimiters, so mainly spaces, "%" and non-ASCII characters are
    // escaped.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'();,/?:@&=+$#")));
}

WebPlatforms WebPlatforms::of(const AppConfig &config)
{
    QString base = config.academyBaseUrl;
    // Trailing slashes are removed so that appending "/" and a path never doubles the slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return WebPlatforms{base, AppConfig::editionSuffix};
}

QString WebPlatforms::authorizeUrl(const QString &email) const
{
    return academyBase + QStringLiteral("/wp-json/tolvaweb-wp-login/v1/authorize/?email=") + encodeUriComponent(email);
}

QString WebPlatforms::authenticateUrl(const QString &redirectTo, const QString &token) const
{
    // The token and redirectTo are inserted as given. Callers pass a redirect already
    // component-encoded, so its own "&" cannot split this query.
    return academyBase + QStringLiteral("/wp-json/tolvaweb-wp-login/v1/authenticate/?token=") + token +
           QStringLiteral("&redirect_to=") + redirectTo;
}

QString WebPlatforms::tolvachatAddress(const QString &user, const QString &targetLanguage) const
{
    // The user and the language go in as query values of their own: an e-mail with "+", "&"
    // or "#" must not change the address's other parameters.
    QString address = academyBase + QStringLiteral("/tolvachat/?immersive_mode=true&tolva_app_email=") +
                      encodeUriComponent(user) + QStringLiteral("&tolva_app_type=") + encodeUriComponent(editionLabel) +
                      QStringLiteral("&tolva_container=mobile_app");
    // target_lang is added only when a learning language is set.
    if (!targetLanguage.isEmpty())
        address += QStringLiteral("&target_lang=") + encodeUriComponent(targetLanguage);
    return address;
}

QString WebPlatforms::tolvachatUrl(const QString &user, const QString &targetLanguage) const
{
    // Its values are already escaped; the rest is a plain address the whole-address encoder
    // leaves as it is.
    return tolvachatAddress(user, targetLanguage);
}

QString WebPlatforms::tolvachatRedirect(const QString &user, const QString &targetLanguage) const
{
    // Encodes the whole address once more, so it can stand as the single redirect_to value.
    return encodeUriComponent(tolvachatAddress(user, targetLanguage));
}

QUrl WebPlatforms::academyOrigin() const
{
    const QUrl base(academyBase);
    // Keeps only scheme, host and port, the parts isAcademyPage compares.
    return base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

QString academyLangQuery(const QString &uiLanguage, const QString &targetLanguage)
{
    QStringList parts;
    // Only a language listed in kAcademyLanguages adds lang=, and the target is query-encoded.
    for (const char *offered : kAcademyLanguages) {
        if (uiLanguage == QLatin1String(offered))
            parts << QStringLiteral("lang=") + uiLanguage;
    }
    if (!targetLanguage.isEmpty())
        parts << QStringLiteral("target_lang=") + encodeQueryValue(targetLanguage);
    return parts.isEmpty() ? QString() : QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

QCoro::Task<QString> tolvawebHttpGet(QUrl uri, qint64 timeLimitMs)
{
    const HttpResponse response = co_await tolvaHttpSend(uri, timeLimitMs);
    // Any status other than 200 throws HttpError.
    if (response.status != 200) {
        // The query may hold the learner's e-mail: the message names the address without it.
        const QUrl shown = uri.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
        throw HttpError(QStringLiteral("HTTP ") + QString::number(response.status) + QLatin1Char(' ') + shown.toString(), uri);
    }
    co_return response.body;
}

// --- sign-on -----------------------------------------------------------------------------------

TolvawebSsoService::TolvawebSsoService(WebPlatforms platforms, std::shared_ptr<WebSignOnTokenStore> tokens, HttpGet get)
    : _platforms(std::move(platforms))
    , _tokens(std::move(tokens))
    , _get(std::move(get))
{
}

QCoro::Task<std::optional<QString>> TolvawebSsoService::authorize(QString email)
{
    // Network errors and HttpError from the getter propagate to the caller.
    const QString body = co_await _get(QUrl(_platforms.authorizeUrl(email), QUrl::StrictMode));
    const auto doc = parseBoundedJson(body.toUtf8());
    // A body that is not JSON, or not an object, throws FormatError.
    if (doc.is_discarded())
        throw FormatError(QStringLiteral("sign-on answer is not JSON"));
    if (!doc.is_object())
        throw FormatError(QStringLiteral("sign-on answer is not an object"));
    const auto key = doc.find("key");
    const auto expiration = doc.find("expiration");
    // A key that is missing, not a string or empty, or an expiration that is missing or null,
    // gives no token and leaves the store untouched.
    if (key == doc.end() || !key->is_string() || key->get<std::string>().empty() || expiration == doc.end() ||
        expiration->is_null())
        co_return std::nullopt;
    const QString token = QString::fromStdString(key->get<std::string>());
    // A non-string expiration is kept as its JSON text. For example, the number 3600 is stored as
    // "3600".
    const QString expiry = expiration->is_string() ? QString::fromStdString(expiration->get<std::string>())
                                                   : QString::fromStdString(expiration->dump());
    co_await _tokens->save(token, expiry);
    co_return token;
}

QCoro::Task<QString> TolvawebSsoService::authenticatedUrl(QString email, QString redirectTo, QString fallbackUrl)
{
    // Without an e-mail, no request is made.
    if (email.isEmpty())
        co_return fallbackUrl;
    std::optional<QString> token;
    try {
        // Any failure, including FormatError, falls back to the plain address, so the learner gets
        // an unsigned page instead of an error.
        token = co_await authorize(email);
    } catch (...) {
        token.reset();
    }
    if (!token || token->isEmpty())
        co_return fallbackUrl;
    co_return _platforms.authenticateUrl(redirectTo, *token);
}

QCoro::Task<std::optional<QString>> TolvawebSsoService::cachedToken()
{
    co_return co_await _tokens->token();
}

QCoro::Task<void> TolvawebSsoService::prewarm(QString email)
{
    // No e-mail leaves the cached token as it is.
    if (email.isEmpty())
        co_return;
    std::optional<QString> token;
    try {
        // Network, HTTP and timeout failures are silent, and anything else is logged. In every
        // case the token stays empty.
        token = co_await authorize(email);
    } catch (const HttpError &) {
    } catch (const HttpConnectionError &) {
    } catch (const HttpProtocolError &) {
    } catch (const TimeoutError &) {
    } catch (...) {
        logError(QStringLiteral("tolvaweb"), QStringLiteral("prewarm: unexpected authorize answer"), std::current_exception());
    }
    // Any outcome without a token, including a network failure, clears the cached one.
    if (token)
        co_return;
    try {
        // A failing clear is ignored, so the prewarm never throws.
        co_await _tokens->clear();
    } catch (...) {
    }
}

namespace {
// Adapts the credential store to WebSignOnTokenStore by forwarding each call.
class CredentialTokenStore final : public WebSignOnTokenStore {
public:
    explicit CredentialTokenStore(CredentialStorePtr credentials)
        : _credentials(std::move(credentials))
    {
    }
    QCoro::Task<std::optional<QString>> token() override { return _credentials->webSignOnToken(); }
    QCoro::Task<void> save(QString token, QString expiry) override
    {
        return _credentials->saveWebSignOnToken(std::move(token), std::move(expiry));
    }
    QCoro::Task<void> clear() override { return _credentials->clearWebSignOnToken(); }

private:
    CredentialStorePtr _credentials;
};
} // namespace

const Provider<TolvawebSsoService::HttpGet> tolvawebHttpGetProvider(QStringLiteral("tolvawebHttpGetProvider"), [](Ref &) {
    // Uses tolvawebHttpGet with its default time limit.
    return TolvawebSsoService::HttpGet([](QUrl uri) { return tolvawebHttpGet(std::move(uri)); });
});

const Provider<TolvawebSsoServicePtr> tolvawebSsoServiceProvider(QStringLiteral("tolvawebSsoServiceProvider"), [](Ref &ref) {
    // The service is rebuilt whenever the config, the credential store or the getter provider
    // changes.
    return std::make_shared<TolvawebSsoService>(WebPlatforms::of(ref.watch(appConfigProvider)),
                                                std::make_shared<CredentialTokenStore>(ref.watch(credentialStoreProvider)),
                                                ref.watch(tolvawebHttpGetProvider));
});

const FutureProvider<bool> academyTabVisibleProvider(QStringLiteral("academyTabVisibleProvider"), [](Ref ref) -> QCoro::Task<bool> {
    const auto service = ref.watch(tolvawebSsoServiceProvider);
    // Reads only the cached token and makes no network request.
    const auto token = co_await service->cachedToken();
    co_return token && !token->isEmpty();
});

const Provider<bool> tolvawebPrewarmProvider(QStringLiteral("tolvawebPrewarmProvider"), [](Ref &ref) {
    // Set to false on dispose, so a prewarm that finishes afterwards does not invalidate through a
    // discarded provider.
    auto alive = std::make_shared<bool>(true);
    ref.onDispose([alive] { *alive = false; });
    QPointer<ProviderContainer> container(&ref.container());
    onSyncSucceeded(ref, [alive, container](const SyncSummary &summary) {
        if (!container)
            return;
        const auto service = container->read(tolvawebSsoServiceProvider);
        // The service, e-mail and guards are by-value coroutine parameters, so they live in the
        // coroutine frame for the whole prewarm.
        startDetached([](TolvawebSsoServicePtr service, QString email, std::shared_ptr<bool> alive,
                         QPointer<ProviderContainer> container) -> QCoro::Task<void> {
            co_await service->prewarm(email);
            // Re-evaluates the academy tab so it follows the token the prewarm just saved or
            // cleared.
            if (*alive && container)
                container->invalidate(academyTabVisibleProvider);
        }(service, summary.accountEmail, alive, container));
    });
    return true;
});

// --- pages -------------------------------------------------------------------------------------

namespace {
QCoro::Task<QString> readEmailOrEmpty(QPointer<ProviderContainer> container)
{
    // A destroyed container or a missing e-mail both give empty text.
    if (!container)
        co_return QString();
    const auto settings = container->read(settingsRepositoryProvider);
    const auto store = container->read(globalParamStoreProvider);
    const auto email = co_await readAccountEmail(*settings, *store);
    co_return email.value_or(QString());
}
} // namespace

QCoro::Task<void> openAcademyPage(QPointer<ProviderContainer> container, QString pathOrUrl, QString title)
{
    if (!container)
        co_return;
    const WebPlatforms platforms = WebPlatforms::of(container->read(appConfigProvider));
    // Text starting with "http" is taken as a full address, and anything else as a path under the
    // base.
    const QString page = pathOrUrl.startsWith(QLatin1String("http")) ? pathOrUrl : platforms.academyBase + QLatin1Char('/') + pathOrUrl;
    const auto router = container->read(routerProvider);
    // The address travels as the page's extra: an outside location cannot open this page.
    co_await router->push(kAcademyPageLocation, QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("address"), page}});
}

QCoro::Task<QString> resolveAcademyPageUrl(QPointer<ProviderContainer> container, QString pageAddress)
{
    // The fallback is the whole-address encoding, and the redirect is the component encoding of
    // the same address.
    const QString plain = encodeFullUri(pageAddress);
    const QString email = co_await readEmailOrEmpty(container);
    // If the container disappeared during the await, the unsigned address is returned.
    if (!container)
        co_return plain;
    const auto service = container->read(tolvawebSsoServiceProvider);
    co_return co_await service->authenticatedUrl(email, encodeUriComponent(pageAddress), plain);
}

QCoro::Task<QString> resolveTolvachatUrl(QPointer<ProviderContainer> container)
{
    // A StateError here reaches run, which marks the attempt failed.
    if (!container)
        throw StateError(QStringLiteral("no container"));
    const QString target = container->read(targetLanguageProvider);
    const QString email = co_await readEmailOrEmpty(container);
    if (!container)
        throw StateError(QStringLiteral("no container"));
    const auto service = container->read(tolvawebSsoServiceProvider);
    // Without an e-mail the page gets the user "unknown", and authenticatedUrl returns the plain
    // conversation-practice address.
    const QString user = email.isEmpty() ? QStringLiteral("unknown") : email;
    const WebPlatforms &platforms = service->platforms();
    // Passes the redirect encoded once more and the plain address as the fallback.
    co_return co_await service->authenticatedUrl(email, platforms.tolvachatRedirect(user, target), platforms.tolvachatUrl(user, target));
}

} // namespace tolva
