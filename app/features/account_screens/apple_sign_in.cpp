/*
 * Runs the Apple sign-in. It optionally installs the requested course, asks the platform's
 * identity service for a credential (with one retry), has the server set up or find the bound
 * account, then either signs up a new account or logs in with the server's generated password.
 * Each stage turns its exceptions into an AppleSignInResult with outcome failed and the exception,
 * except cancellation, which becomes its own outcome. The platform providers default to "not
 * supported" and "not available", and the credential request is built from the watched authorizer,
 * so overriding the authorizer changes the request.
 */
#include "features/account_screens/apple_sign_in.h"

#include "features/account/account_server_calls.h"
#include "features/product/current_course.h"
#include "core/log.h"
#include "features/languages/language_providers.h"
#include "features/sync/account_flows.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_result.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace tolva {

namespace {

const QString appleTag = QStringLiteral("apple");

AppleSignInResult appleFailed(std::exception_ptr error)
{
    // Logs every failure that carries an exception before returning it.
    logWarn(appleTag, QStringLiteral("Apple sign-in failed: ") + describeError(error).text);
    return {AppleSignInOutcome::failed, error};
}

QCoro::Task<AppleCredential> requestAppleWithOneRetry(AppleCredentialRequest request)
{
    std::exception_ptr first;
    try {
        // Learner cancellation is rethrown at once and never retried.
        co_return co_await request();
    } catch (const AppleSignInCanceled &) {
        throw;
    } catch (...) {
        first = std::current_exception();
    }
    logWarn(appleTag, QStringLiteral("Apple sign-in failed once, retrying: ") + describeError(first).text);
    // The second attempt's exception, cancellation included, propagates to the caller.
    co_return co_await request();
}

QCoro::Task<bool> ensureAppleSignInCourse(QPointer<ProviderContainer> container, Course course)
{
    if (!container)
        co_return false;
    // Returns true only if the switcher reports the course as current, the container still exists
    // after the wait, and the current course is the one requested.
    const bool current = co_await container->readNotifier(languageSwitcherProvider).ensureTarget(course);
    co_return current && container && container->read(courseProvider) == course;
}

QCoro::Task<bool> appleSignInLogin(SignInHost host, QPointer<ProviderContainer> container, QString email, QString password)
{
    // Returns false without logging in when the container is gone or the screen is no longer
    // mounted.
    if (!container || !host.isMounted())
        co_return false;
    co_return co_await loginWithAccountLanguage(host, container.data(), email, password, QStringLiteral("apple"));
}

} // namespace

const Provider<AppleIdAuthorizer> appleIdAuthorizerProvider(QStringLiteral("appleIdAuthorizerProvider"), [](Ref &) {
    return AppleIdAuthorizer([](QStringList) -> QCoro::Task<AppleIdAuthorization> {
        throw AppleSignInPlatformError(AppleSignInPlatformError::Code::notSupported,
                                       QStringLiteral("no identity service on this platform"));
        // This co_return makes the lambda a coroutine, so the throw is stored in the task and
        // reaches the caller at its co_await rather than at the call.
        co_return AppleIdAuthorization{};
    });
});

const Provider<bool> appleSignInAvailableProvider(QStringLiteral("appleSignInAvailableProvider"), [](Ref &) { return false; });

const Provider<AppleCredentialRequest> appleCredentialRequestProvider(QStringLiteral("appleCredentialRequestProvider"),
                                                                      [](Ref &ref) {
                                                                          // Watching the authorizer means a test or platform
                                                                          // override of appleIdAuthorizerProvider rebuilds
                                                                          // this request.
                                                                          AppleIdAuthorizer authorizer = ref.watch(appleIdAuthorizerProvider);
                                                                          return AppleCredentialRequest([authorizer] {
                                                                              return requestAppleCredential(authorizer);
                                                                          });
                                                                      });

QCoro::Task<AppleCredential> requestAppleCredential(AppleIdAuthorizer authorizer)
{
    AppleIdAuthorization answer;
    try {
        answer = co_await authorizer({QStringLiteral("fullName"), QStringLiteral("email")});
    } catch (const AppleSignInPlatformError &e) {
        // Only the canceled code becomes AppleSignInCanceled; other codes are rethrown unchanged.
        if (e.code() == AppleSignInPlatformError::Code::canceled)
            throw AppleSignInCanceled();
        throw;
    }
    // A missing or empty user identifier is treated as an invalid answer, because the account
    // binding needs it.
    if (!answer.userIdentifier || answer.userIdentifier->isEmpty())
        throw AppleSignInPlatformError(AppleSignInPlatformError::Code::invalidResponse, QStringLiteral("no user identifier"));
    co_return AppleCredential{*answer.userIdentifier, appleCredentialEmail(answer.email, answer.identityToken),
                              answer.givenName};
}

std::optional<QString> appleCredentialEmail(const std::optional<QString> &email, const std::optional<QString> &identityToken)
{
    if (identityToken) {
        // A token with three dot-separated parts has its middle part read as base64url JSON; any
        // other shape, decoding error or JSON that is not an object falls back to the credential's
        // e-mail.
        const QStringList parts = identityToken->split(QLatin1Char('.'));
        if (parts.size() == 3) {
            const auto decoded = QByteArray::fromBase64Encoding(
                parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
            if (decoded) {
                QJsonParseError parseError;
                const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &parseError);
                const QJsonValue claim = doc.isObject() ? doc.object().value(QStringLiteral("email")) : QJsonValue();
                // An e-mail claim must be a non-empty string to win over the credential's own
                // e-mail.
                if (claim.isString() && !claim.toString().isEmpty())
                    return claim.toString();
            }
        }
    }
    if (email && !email->isEmpty())
        return email;
    return std::nullopt;
}

QCoro::Task<AppleSignInResult> runAppleSignIn(AppleCourseCheck courseCheck, AppleLogin login,
                                              std::optional<bool> newsletter, AppleCredentialRequest request,
                                              ProviderContainer *container)
{
    std::exception_ptr error;
    if (courseCheck) {
        bool installed = false;
        try {
            // A course check that throws counts as a failure carrying that exception; a check that
            // returns false means courseUnavailable with no error.
            installed = co_await courseCheck();
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            co_return appleFailed(error);
        if (!installed)
            co_return AppleSignInResult{AppleSignInOutcome::courseUnavailable, nullptr};
    }

    AppleCredential credential;
    try {
        credential = co_await requestAppleWithOneRetry(request);
    } catch (const AppleSignInCanceled &) {
        co_return AppleSignInResult{AppleSignInOutcome::canceled, nullptr};
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return appleFailed(error);

    ThirdPartyAccount account;
    try {
        // Only ThirdPartyAccountException is turned into a failed result; any other exception
        // leaves the coroutine and reaches whoever awaits it.
        account = co_await setupAppleAccount(*container, credential);
    } catch (const ThirdPartyAccountException &) {
        error = std::current_exception();
    }
    if (error)
        co_return appleFailed(error);

    bool ok = false;
    try {
        // A new account is finished by its first sign-up; an existing one logs in with the
        // password the server generated.
        if (account.newAccount) {
            ok = co_await signUpWithThirdParty(*container, account, credential.givenName, newsletter);
        } else {
            ok = co_await login(account.email, account.generatedPassword);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return appleFailed(error);
    // A false result without an exception gives failed with a null error, which the account screen
    // shows as no text.
    if (!ok)
        co_return AppleSignInResult{AppleSignInOutcome::failed, nullptr};
    co_return AppleSignInResult{account.newAccount ? AppleSignInOutcome::created : AppleSignInOutcome::restored, nullptr};
}

QCoro::Task<AppleSignInResult> signInWithApple(SignInHost host, ProviderContainer *container, std::optional<Course> course,
                                               std::optional<bool> newsletter)
{
    // The QPointer lets the stored lambdas see a destroyed container as null instead of dangling.
    QPointer<ProviderContainer> guard(container);
    AppleCourseCheck check;
    if (course) {
        check = [guard, course = *course] { return ensureAppleSignInCourse(guard, course); };
    }
    AppleLogin login = [host, guard](QString email, QString password) {
        return appleSignInLogin(host, guard, std::move(email), std::move(password));
    };
    // The request is read once, so a provider override made later does not reach a flow already
    // running.
    const AppleCredentialRequest request = container->read(appleCredentialRequestProvider);
    co_return co_await runAppleSignIn(check, login, newsletter, request, container);
}

QString appleSignInErrorText(std::exception_ptr error, const AppLocalizations &texts)
{
    // A null error goes to the general sync text.
    if (!error)
        return syncErrorText(error, texts);
    try {
        std::rethrow_exception(error);
    } catch (const ThirdPartyAccountException &e) {
        if (e.missingEmail())
            return texts.text<"appleSigninEmailRequired">();
        // A ThirdPartyAccountException with no HTTP status never got an answer from the server, so
        // it is shown as a network failure.
        if (!e.status())
            return texts.text<"syncFailNetworkDescription">();
        return texts.text<"loginWithAppleError">();
    } catch (const AppleSignInPlatformError &) {
        return texts.text<"loginWithAppleError">();
    } catch (const AppleSignInCanceled &) {
        return texts.text<"loginWithAppleError">();
    } catch (const PlatformError &) {
        return texts.text<"loginWithAppleError">();
    } catch (...) {
    }
    // Errors that are not specific to Apple sign-in get the general sync error text.
    return syncErrorText(error, texts);
}

} // namespace tolva
