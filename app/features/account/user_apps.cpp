/*
 * Fetches the list of an account's applications from the sync server and turns it into UserApp
 * values. fetchUserApps sends the account with Basic credentials and parses a 200 answer off the
 * UI thread through parseUserApps. It turns every other failure into a UserAppsFailure whose kind,
 * and for server errors a scrubbed body excerpt, feed the sign-in reports. UserApp::course maps
 * the server's language and specialization to a course the application offers, falling back to the
 * plain language course.
 */
#include "features/account/user_apps.h"

#include "features/product/app_config.h"
#include "core/async.h"
#include "core/log.h"
#include "core/network/http_errors.h"
#include "core/network/http_send.h"
#include "core/network/secret_filter.h"
#include "core/utils/bounded_json.h"
#include "core/utils/html_text.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {
// Maps the server's cn and jp to zh and ja. Any other code passes unchanged.
QString userAppLanguage(const QString &lng)
{
    if (lng == QLatin1String("cn"))
        return QStringLiteral("zh");
    if (lng == QLatin1String("jp"))
        return QStringLiteral("ja");
    return lng;
}

// A missing or null key gives none, and a string gives its text. Any other value, such as the
// number 3, gives its JSON text "3".
std::optional<QString> jsonText(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// The form of a text in a URL query (space as "+", UTF-8 bytes as %XX).
QString queryEncoded(const QString &text)
{
    return encodeForm({{QString(), text}}).mid(1);
}

// Rethrows the held error to classify it by type; the first matching handler wins. Connection
// errors and protocol errors both count as socket.
UserAppsFailureKind failureKindOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutError &) {
        return UserAppsFailureKind::timeout;
    } catch (const HttpTlsError &) {
        return UserAppsFailureKind::tls;
    } catch (const HttpConnectionError &) {
        return UserAppsFailureKind::socket;
    } catch (const HttpProtocolError &) {
        return UserAppsFailureKind::socket;
    } catch (const FormatError &) {
        return UserAppsFailureKind::unreadable;
    } catch (const nlohmann::json::exception &) {
        return UserAppsFailureKind::unreadable;
    } catch (...) {
        return UserAppsFailureKind::other;
    }
}

} // namespace

Course UserApp::course() const
{
    const QString language = userAppLanguage(lng);
    // A specialised course is used only when isOfferedCourse accepts it. Example: lng jp with a
    // specialization the application does not offer gives the plain ja course.
    if (specialization) {
        const Course special(language, *specialization);
        if (isOfferedCourse(special))
            return special;
    }
    return Course(language);
}

// The base error gets the prefixed text, while _message keeps the text as given.
UserAppsFailure::UserAppsFailure(QString message, bool auth, UserAppsFailureKind kind, std::optional<int> status,
                                 std::optional<QString> bodyExcerpt)
    : TolvaError(QStringLiteral("UserAppsFailure: ") + message)
    , _message(std::move(message))
    , _auth(auth)
    , _kind(kind)
    , _status(status)
    , _bodyExcerpt(std::move(bodyExcerpt))
{
}

QList<UserApp> parseUserApps(const QString &body)
{
    // The nesting is bounded: a value written back as text (jsonText) is walked recursively.
    const auto document = parseBoundedJson(body.toUtf8());
    // Only an unparsable body throws. A body that is not an object, or that has no apps array,
    // gives an empty list, and entries that are not objects are skipped.
    if (document.is_discarded())
        throw FormatError(QStringLiteral("réponse des cours du compte illisible"));
    QList<UserApp> apps;
    if (!document.is_object())
        return apps;
    const auto list = document.find("apps");
    if (list == document.end() || !list->is_array())
        return apps;
    // Example: a version "2.1 (en-fr-x)" gives source en, the first code of the pair.
    static const QRegularExpression versionPair(QStringLiteral("\\(([a-z]{2})-([a-z]{2})(?:-[a-z]+)*\\)"));
    static const QRegularExpression appName(QStringLiteral("^tolva_(?:[a-z]{2}_)?[a-z]{2}-(.+)$"));
    for (const auto &entry : *list) {
        if (!entry.is_object())
            continue;
        UserApp app;
        app.lng = jsonText(entry, "lng").value_or(QString());
        if (const auto version = jsonText(entry, "version")) {
            const auto match = versionPair.match(*version);
            if (match.hasMatch())
                app.source = match.captured(1);
        }
        if (const auto name = jsonText(entry, "name")) {
            const auto match = appName.match(*name);
            // A lite name means the plain edition, not a specialization. So "tolva_en-lite" leaves
            // specialization empty, while "tolva_fr_en-medical" sets it to medical.
            if (match.hasMatch() && match.captured(1) != QLatin1String("lite"))
                app.specialization = match.captured(1);
        }
        apps << app;
    }
    return apps;
}

std::optional<QString> diagnosticBodyStart(const QString &body, const QString &email, const QStringList &secrets)
{
    // If the raw body holds any non-empty secret, nothing is shown at all; the scrubbing below is
    // not relied on.
    for (const QString &secret : secrets)
        if (!secret.isEmpty() && body.contains(secret))
            return std::nullopt;
    static const QRegularExpression styleOrScript(QStringLiteral("<(style|script)\\b[^>]*>.*?</\\1\\s*>"),
                                                  QRegularExpression::CaseInsensitiveOption |
                                                      QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression emailLike(QStringLiteral("[^\\s<>\"'`,;:()\\[\\]{}=&?/]+(?:@|%40)[^\\s<>\"'`,;:()\\[\\]{}=&?/]+"));
    static const QRegularExpression whiteRun(QStringLiteral("\\s+"));
    // The scrubbing runs in this order: style and script blocks, then tags, then secrets, then the
    // account e-mail in plain and query form. After that anything shaped like an address, with @
    // or %40, is replaced, and runs of blanks collapse to one space. A body that is all markup
    // ends empty and gives none.
    QString text = body;
    text.replace(styleOrScript, QStringLiteral(" "));
    text.replace(tag, QStringLiteral(" "));
    text = withoutSecrets(text, secrets);
    if (!email.isEmpty()) {
        text.replace(email, QStringLiteral("<email>"), Qt::CaseInsensitive);
        text.replace(queryEncoded(email), QStringLiteral("<email>"), Qt::CaseInsensitive);
    }
    text.replace(emailLike, QStringLiteral("<email>"));
    text = text.replace(whiteRun, QStringLiteral(" ")).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Cut marked, and never between the halves of a surrogate pair.
    return capShownText(text, 199);
}

QCoro::Task<QList<UserApp>> fetchUserApps(std::optional<QString> method, QString email, QString password, QString server)
{
    // An empty server argument uses the configured sync server.
    const QString base = server.isEmpty() ? AppConfig{}.syncServerUrl : server;
    QString address = base + kUserAppsPath + QLatin1Char('?');
    // A method other than email is sent as apple or fb, and an unknown value goes as fb. No
    // method, or email, adds no parameter.
    if (method && *method != QLatin1String("email"))
        address += QStringLiteral("authenticationMethod=") + (*method == QLatin1String("apple") ? QStringLiteral("apple") : QStringLiteral("fb"));
    // The Basic credentials are the base64 of the UTF-8 bytes of email:password.
    const QString token = QString::fromLatin1((email + QLatin1Char(':') + password).toUtf8().toBase64());
    const HttpHeaders headers{{QStringLiteral("authorization"), QStringLiteral("Basic ") + token},
                              {QStringLiteral("accept"), QStringLiteral("application/json")}};

    std::exception_ptr error;
    try {
        std::optional<HttpResponse> answer;
        try {
            answer = co_await tolvaHttpSend(QUrl(address), kUserAppsTimeLimitMs, HttpForm{{QStringLiteral("account"), email}},
                                            headers, true, kUserAppsMaxBytes);
        } catch (const HttpBodyTooLargeError &e) {
            logWarn(QStringLiteral("sync"), QStringLiteral("Cours du compte : réponse de plus de %1 octets refusée").arg(kUserAppsMaxBytes));
            throw UserAppsFailure(e.text(), false, UserAppsFailureKind::unreadable);
        }
        const HttpResponse &response = *answer;
        const QString status = QStringLiteral("HTTP ") + QString::number(response.status);
        // A long list takes its time to read: not on the UI thread.
        if (response.status == 200)
            co_return co_await runOffThread([body = response.body] { return parseUserApps(body); });
        // 401 and 403 are auth failures. Status 500 and above carries a scrubbed excerpt, with the
        // password, its query form and the token treated as secrets. Any other status, such as
        // 404, gives an empty list.
        if (response.status == 401 || response.status == 403)
            throw UserAppsFailure(status, true, UserAppsFailureKind::http, response.status);
        if (response.status >= 500)
            throw UserAppsFailure(status, false, UserAppsFailureKind::http, response.status,
                                  diagnosticBodyStart(response.body, email, {password, queryEncoded(password), token}));
        co_return QList<UserApp>{};
    } catch (const UserAppsFailure &) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    throw UserAppsFailure(describeError(error).text, false, failureKindOf(error));
}

} // namespace tolva
