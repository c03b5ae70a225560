#pragma once

// The maker's web platforms: the web academy and, on the same host, the conversation-practice
// page. Both open in the application's authenticated web view; the learner is signed in by a
// token that the academy's sign-on service gives for the account e-mail. The token lives in the
// keychain (CredentialStore); its presence shows the academy entry.

#include "features/account/credential_store.h"
#include "features/product/app_config.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tolva {

// The interface languages that the web academy offers: only these go into its "lang=" part.
inline constexpr const char *kAcademyLanguages[] = {"en", "fr", "es", "it", "de", "pt"};
inline constexpr qint64 kTolvawebTimeLimitMs = 20000;

// As the web's component encoder: everything but letters, digits and -_.!~*'() is escaped.
QString encodeUriComponent(const QString &text);
// As the web's whole-address encoder: the address's own delimiters ;,/?:@&=+$# also stay.
QString encodeFullUri(const QString &text);

struct WebPlatforms {
    QString academyBase;  // without a final "/"
    QString editionLabel; // the build's edition, given to the conversation-practice page

    static WebPlatforms of(const AppConfig &config);

    QString authorizeUrl(const QString &email) const;
    // Both texts are inserted unchanged: callers pass an already encoded redirect.
    QString authenticateUrl(const QString &redirectTo, const QString &token) const;
    QString tolvachatUrl(const QString &user, const QString &targetLanguage) const;
    QString tolvachatRedirect(const QString &user, const QString &targetLanguage) const;
    // The scheme, host and port of the academy: the one origin its bridge listens to.
    QUrl academyOrigin() const;

private:
    QString tolvachatAddress(const QString &user, const QString &targetLanguage) const;
};

// The academy's language query: "?" followed by "lang=" and the interface language (only one
// the academy offers) and "target_lang=" and the learning language (only when not empty),
// joined with "&"; the empty text when neither applies.
QString academyLangQuery(const QString &uiLanguage, const QString &targetLanguage);

// GET: the body on status 200 exactly; an HttpError "HTTP <status> <address>" otherwise.
QCoro::Task<QString> tolvawebHttpGet(QUrl uri, qint64 timeLimitMs = kTolvawebTimeLimitMs);

// Where the sign-on token is kept; CredentialStore in the application, a map in tests.
class WebSignOnTokenStore {
public:
    virtual ~WebSignOnTokenStore() = default;
    virtual QCoro::Task<std::optional<QString>> token() = 0;
    virtual QCoro::Task<void> save(QString token, QString expiry) = 0;
    virtual QCoro::Task<void> clear() = 0;
};

class TolvawebSsoService {
public:
    using HttpGet = std::function<QCoro::Task<QString>(QUrl)>;

    TolvawebSsoService(WebPlatforms platforms, std::shared_ptr<WebSignOnTokenStore> tokens, HttpGet get);

    // A fresh token for the e-mail, stored before it is returned; none when the answer has no
    // key or no expiration (the stored token is then left as it was). Network and HTTP
    // failures and an answer that is not a JSON object throw.
    QCoro::Task<std::optional<QString>> authorize(QString email);
    // The signed-in address of `redirectTo`, or `fallbackUrl` without an e-mail or a token.
    QCoro::Task<QString> authenticatedUrl(QString email, QString redirectTo, QString fallbackUrl);
    QCoro::Task<std::optional<QString>> cachedToken();
    // Authorises again; without a token the stored one is removed.
    QCoro::Task<void> prewarm(QString email);

    const WebPlatforms &platforms() const { return _platforms; }

private:
    WebPlatforms _platforms;
    std::shared_ptr<WebSignOnTokenStore> _tokens;
    HttpGet _get;
};

using TolvawebSsoServicePtr = std::shared_ptr<TolvawebSsoService>;

// The GET the sign-on service uses (tolvawebHttpGet); tests point it at a local server.
extern const Provider<TolvawebSsoService::HttpGet> tolvawebHttpGetProvider;
extern const Provider<TolvawebSsoServicePtr> tolvawebSsoServiceProvider;
// True exactly when a non-empty token is kept.
extern const FutureProvider<bool> academyTabVisibleProvider;
// Reading it installs the warm-up after each successful synchronisation: a new authorisation
// for the account's e-mail, then the academy entry follows the result.
extern const Provider<bool> tolvawebPrewarmProvider;

// Opens an academy page (a path under the academy, or an "http..." address) in the
// authenticated web view; completes when the page is closed.
QCoro::Task<void> openAcademyPage(QPointer<ProviderContainer> container, QString pathOrUrl, QString title);

// The resolver of the conversation-practice page: signed in with the account's e-mail, or
// unauthenticated with the user "unknown" without an account.
QCoro::Task<QString> resolveTolvachatUrl(QPointer<ProviderContainer> container);
// The resolver of an academy page opened by openAcademyPage.
QCoro::Task<QString> resolveAcademyPageUrl(QPointer<ProviderContainer> container, QString pageAddress);

// The location of the academy page route; the page's address and title travel as its extra.
inline const QString kAcademyPageLocation = QStringLiteral("/academy-page");

} // namespace tolva
