/*
 * Makes the account server calls: registration, account lookup, password-reset request, newsletter
 * subscription and third-party sign-in setup. Each URL joins a server base from AccountServers,
 * taken from the app config, with a call path. Most calls go through sendAccountCall, which turns
 * connection failures and timeouts into the caller's own exception type. Each call maps the HTTP
 * status to a result value or an exception. parseThirdPartyAccount reads the JSON answer of the
 * sign-in setup, which thirdPartyAccountSetupProvider exposes as a function bound to the current
 * servers.
 */
#include "features/account/account_server_calls.h"

#include "features/product/app_config_providers.h"
#include "core/network/http_errors.h"
#include "core/network/http_send.h"
#include "core/number_text.h"
#include "core/utils/bounded_json.h"

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

QUrl accountCallUrl(const QUrl &base, const QString &path, const HttpForm &query = {})
{
    QUrl url = base;
    QString basePath = url.path();
    // Trailing slashes are removed so the joined path never has a double slash. For example, a
    // base path "/api//" and "/account/x" give "/api/account/x".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    // The base URL's own query is kept unless a query is given. A given query replaces it.
    url.setPath(basePath + path);
    // Our form encoding: a "+" in an e-mail must arrive as "%2B", not as a space.
    if (!query.empty())
        url.setQuery(encodeForm(query), QUrl::StrictMode);
    return url;
}

QString statusPart(int status)
{
    return QStringLiteral("(HTTP ") + QString::number(status) + QLatin1Char(')');
}

bool isSuccessStatus(int status)
{
    // Any 2xx status counts as success, from 200 to 299 inclusive.
    return status >= 200 && status <= 299;
}

// The common failure texts of the account calls, in the call's own exception type.
template <class E>
QCoro::Task<HttpResponse> sendAccountCall(QUrl url, std::optional<HttpForm> form, bool readBody = true)
{
    // Only connection errors and timeouts are converted. Both are marked as connection failures so
    // callers can tell them from server refusals. Other exceptions pass through unchanged.
    try {
        co_return co_await tolvaHttpSend(url, kAccountCallTimeLimitMs, std::move(form), {}, readBody);
    } catch (const HttpConnectionError &e) {
        E error(QStringLiteral("Réseau indisponible : ") + e.text());
        error.markConnectionFailed();
        throw error;
    } catch (const TimeoutError &) {
        E error(QStringLiteral("Délai dépassé"));
        error.markConnectionFailed();
        throw error;
    }
}

std::string jsonText(const QString &text)
{
    return text.toStdString();
}

} // namespace

AccountServers AccountServers::of(const AppConfig &config)
{
    // The sync server handles account calls, and the utility server handles newsletter calls.
    return AccountServers{QUrl(config.syncServerUrl), QUrl(config.utilityServerUrl), config.noEmailPlaceholder};
}

const Provider<AccountServers> accountServersProvider(QStringLiteral("accountServersProvider"), [](Ref &ref) {
    return AccountServers::of(ref.watch(appConfigProvider));
});

QCoro::Task<RegistrationResult> registerAccountOnServer(QString email, QString language, bool sendWelcome,
                                                        QString password, QString platform, AccountServers servers)
{
    const HttpForm form{{QStringLiteral("account"), email},
                        {QStringLiteral("password"), password},
                        {QStringLiteral("platform"), platform},
                        {QStringLiteral("language"), language},
                        {QStringLiteral("isSendWelcomeEmail"), sendWelcome ? QStringLiteral("true") : QStringLiteral("false")}};
    const HttpResponse r = co_await sendAccountCall<RegistrationException>(
        accountCallUrl(servers.sync, QStringLiteral("/account/createAccount")), form);
    // The account is reported as created even when no uid can be read from the body.
    if (isSuccessStatus(r.status)) {
        RegistrationResult result{true, std::nullopt};
        // The uid is the text after the first colon, trimmed. For example, a body "OK: 4821" gives
        // "4821", while "OK:abc" is rejected by parseIntegerText and leaves uid empty.
        const qsizetype colon = r.body.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            const QString uid = r.body.mid(colon + 1).trimmed();
            if (!uid.isEmpty() && parseIntegerText(uid))
                result.uid = uid;
        }
        co_return result;
    }
    // A 400 answer means the account was not created and is returned as a result, not thrown. Any
    // other status throws with the status attached.
    if (r.status == 400)
        co_return RegistrationResult{false, std::nullopt};
    throw RegistrationException(QStringLiteral("Création de compte refusée ") + statusPart(r.status), r.status);
}

QCoro::Task<bool> accountExists(QString email, AccountServers servers)
{
    // The e-mail travels in the URL query, and no form is sent.
    const HttpResponse r = co_await sendAccountCall<PasswordResetException>(
        accountCallUrl(servers.sync, QStringLiteral("/account/accountExists"), {{QStringLiteral("account"), email}}),
        std::nullopt);
    if (!isSuccessStatus(r.status))
        throw PasswordResetException(QStringLiteral("Erreur serveur ") + statusPart(r.status));
    // The answer is trimmed and uppercased before comparing, so " yes\n" counts as true. Any other
    // text counts as false.
    co_return r.body.trimmed().toUpper() == QLatin1String("YES");
}

QCoro::Task<PasswordResetOutcome> requestPasswordReset(QString email, AccountServers servers)
{
    // An unknown address returns early, and no reset request is sent.
    if (!co_await accountExists(email, servers))
        co_return PasswordResetOutcome::accountNotFound;
    // The last argument skips reading the body, since only the status is checked.
    const HttpResponse r = co_await sendAccountCall<PasswordResetException>(
        accountCallUrl(servers.sync, QStringLiteral("/account/requestResetPassword")),
        HttpForm{{QStringLiteral("account"), email}}, false);
    if (!isSuccessStatus(r.status))
        throw PasswordResetException(QStringLiteral("Erreur serveur ") + statusPart(r.status));
    co_return PasswordResetOutcome::sent;
}

QCoro::Task<NewsletterSubscriptionOutcome> subscribeToNewsletter(NewsletterContact contact, AccountServers servers)
{
    // ordered_json keeps the insertion order of the keys in the dumped text.
    nlohmann::ordered_json mergeFields = nlohmann::ordered_json::object();
    mergeFields["EMAIL"] = jsonText(contact.email);
    mergeFields["TYPE"] = jsonText(contact.type);
    mergeFields["FNAME"] = jsonText(contact.firstName);
    mergeFields["LANGUAGES"] = jsonText(contact.languages);
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    params["email_address"] = jsonText(contact.email);
    params["double_optin"] = false;
    params["send_welcome"] = true;
    params["status"] = "subscribed";
    params["merge_fields"] = mergeFields;

    const HttpResponse r = co_await sendAccountCall<NewsletterSubscriptionException>(
        accountCallUrl(servers.utility, QStringLiteral("/account/subscribeNewsletter")),
        HttpForm{{QStringLiteral("listId"), contact.listId},
                 {QStringLiteral("subscriptionParams"), QString::fromStdString(params.dump())}});
    if (isSuccessStatus(r.status))
        co_return NewsletterSubscriptionOutcome::subscribed;
    // Only a 400 is taken to mean the address is already on the list. Any other failure status
    // throws.
    if (r.status != 400)
        throw NewsletterSubscriptionException(QStringLiteral("Inscription newsletter refusée ") + statusPart(r.status),
                                              r.status);
    // Already on the list: update the member's details. Whatever comes of it goes unnoticed.
    try {
        // Sent through tolvaHttpSend directly rather than sendAccountCall, so its errors are not
        // converted and the catch below swallows them.
        co_await tolvaHttpSend(accountCallUrl(servers.utility, QStringLiteral("/account/updateNewsletterMemberInfo")),
                               kAccountCallTimeLimitMs,
                               HttpForm{{QStringLiteral("listId"), contact.listId},
                                               {QStringLiteral("email_address"), contact.email},
                                               {QStringLiteral("merge_fields"), QString::fromStdString(mergeFields.dump())}});
    } catch (const TolvaError &) {
    }
    co_return NewsletterSubscriptionOutcome::alreadySubscribedAttributesUpdated;
}

QCoro::Task<ThirdPartyAccount> setupThirdPartyAccount(QString appName, std::optional<QString> email, QString language,
                                                      QString token, QString type, qint64 timeLimitMs,
                                                      std::optional<QUrl> endpoint, AccountServers servers)
{
    // Without an e-mail, the placeholder is sent. parseThirdPartyAccount later uses it to require
    // the server's e-mail.
    const QString sentEmail = email.value_or(servers.noEmailPlaceholder);
    QUrl url = endpoint.value_or(accountCallUrl(servers.sync, QStringLiteral("/account/setupThirdPartyAccount")));
    // The e-mail always replaces any query the endpoint already had.
    url.setQuery(encodeForm({{QStringLiteral("email"), sentEmail}}), QUrl::StrictMode);
    const HttpForm form{{QStringLiteral("type"), type},
                        {QStringLiteral("language"), language},
                        {QStringLiteral("token"), token},
                        {QStringLiteral("app_name"), appName}};
    HttpResponse r;
    try {
        // The HTTP status is not checked here. parseThirdPartyAccount decides from the body, and
        // passes the status on only for the error texts.
        r = co_await tolvaHttpSend(url, timeLimitMs, form);
    } catch (const TimeoutError &) {
        throw ThirdPartyAccountException(QStringLiteral("setupThirdPartyAccount timed out"));
    } catch (const HttpConnectionError &e) {
        throw ThirdPartyAccountException(QStringLiteral("setupThirdPartyAccount: ") + e.typeName());
    } catch (const HttpProtocolError &e) {
        throw ThirdPartyAccountException(QStringLiteral("setupThirdPartyAccount: ") + e.typeName());
    } catch (const FormatError &) {
        throw ThirdPartyAccountException(QStringLiteral("setupThirdPartyAccount: bad body"));
    }
    co_return parseThirdPartyAccount(r.body, r.status, sentEmail, servers.noEmailPlaceholder);
}

ThirdPartyAccount parseThirdPartyAccount(const QString &body, int status, const QString &sentEmail,
                                         const QString &noEmailPlaceholder)
{
    // A body that is not a JSON object is read as an empty object, so it fails on the missing
    // result with "-" shown.
    auto json = parseBoundedJson(body.toUtf8());
    if (!json.is_object())
        json = nlohmann::ordered_json::object();
    const auto textMember = [&json](const char *name) -> std::optional<QString> {
        const auto it = json.find(name);
        if (it == json.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const auto result = textMember("result");
    const QString httpPart = QStringLiteral("(HTTP ") + QString::number(status);
    // Any result but the string "OK" throws. The third argument flags a "MISSING_EMAIL" result.
    if (result != QLatin1String("OK")) {
        throw ThirdPartyAccountException(QStringLiteral("setupThirdPartyAccount refused ") + httpPart +
                                             QStringLiteral(", result ") + result.value_or(QStringLiteral("-")) +
                                             QLatin1Char(')'),
                                         status, result == QLatin1String("MISSING_EMAIL"));
    }
    const auto password = textMember("generatedPassword");
    if (!password || password->isEmpty())
        throw ThirdPartyAccountException(QStringLiteral("setupThirdPartyAccount: no generatedPassword ") + httpPart +
                                             QLatin1Char(')'),
                                         status);
    QString accountEmail = sentEmail;
    // The server's e-mail is used only when the placeholder was sent, and it must then be
    // non-empty.
    if (sentEmail == noEmailPlaceholder) {
        const auto answered = textMember("email");
        if (!answered || answered->isEmpty())
            throw ThirdPartyAccountException(QStringLiteral("setupThirdPartyAccount: no email for this Apple id ") +
                                                 httpPart + QLatin1Char(')'),
                                             status);
        accountEmail = *answered;
    }
    // newAccount is true only when it arrives as the string "true". A JSON boolean is not a
    // string, so it reads as false.
    return ThirdPartyAccount{accountEmail, *password, textMember("newAccount") == QLatin1String("true")};
}

const Provider<ThirdPartyAccountSetup> thirdPartyAccountSetupProvider(
    QStringLiteral("thirdPartyAccountSetupProvider"), [](Ref &ref) -> ThirdPartyAccountSetup {
        // The returned function keeps a copy of the servers read when the provider was built.
        const AccountServers servers = ref.watch(accountServersProvider);
        return [servers](QString appName, std::optional<QString> email, QString language, QString token, QString type,
                         qint64 timeLimitMs, std::optional<QUrl> endpoint) {
            return setupThirdPartyAccount(std::move(appName), std::move(email), std::move(language), std::move(token),
                                          std::move(type), timeLimitMs, std::move(endpoint), servers);
        };
    });

} // namespace tolva
