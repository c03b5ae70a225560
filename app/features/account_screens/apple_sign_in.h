#pragma once

// Signing in with an outside identity ("apple"): the platform's identity service gives a
// credential, the synchronisation server sets up or finds the account bound to it, then either
// the first synchronisation of a new account or the normal sign-in with the password the server
// generated. This platform has no such service: its layer answers "not supported", which the
// learner sees as the flow's error text; tests give a fake requester.

#include "core/errors.h"
#include "core/state/provider_container.h"
#include "features/account/apple_credential.h"
#include "features/account_screens/sign_in_flows.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tolva {

// The learner closed the system's sheet.
class AppleSignInCanceled : public TolvaError {
public:
    AppleSignInCanceled()
        : TolvaError(QStringLiteral("AppleSignInCanceled"))
    {
    }
    QString typeName() const override { return QStringLiteral("AppleSignInCanceled"); }
};

// An error of the platform's identity service.
class AppleSignInPlatformError : public TolvaError {
public:
    enum class Code { canceled, failed, invalidResponse, notHandled, notInteractive, notSupported, unknown };
    AppleSignInPlatformError(Code code, const QString &message)
        : TolvaError(QStringLiteral("AppleSignInPlatformError: ") + message)
        , _code(code)
    {
    }
    QString typeName() const override { return QStringLiteral("AppleSignInPlatformError"); }
    Code code() const { return _code; }

private:
    Code _code;
};

enum class AppleSignInOutcome { canceled, courseUnavailable, created, restored, failed };

struct AppleSignInResult {
    AppleSignInOutcome outcome = AppleSignInOutcome::failed;
    // Set only for failures that come from an exception.
    std::exception_ptr error;
};

// What the platform's service answers, before it is checked.
struct AppleIdAuthorization {
    std::optional<QString> userIdentifier;
    std::optional<QString> email;
    std::optional<QString> givenName;
    std::optional<QString> identityToken;
};
// The platform's service, asked with its scopes ("fullName", "email"); throws
// AppleSignInPlatformError (code canceled when the learner closed the sheet).
using AppleIdAuthorizer = std::function<QCoro::Task<AppleIdAuthorization>(QStringList scopes)>;
// This platform's: answers "not supported".
extern const Provider<AppleIdAuthorizer> appleIdAuthorizerProvider;
// Whether this platform has the outside-identity service: the sign-in button is shown only then.
// None here.
extern const Provider<bool> appleSignInAvailableProvider;

using AppleCredentialRequest = std::function<QCoro::Task<AppleCredential>()>;
// requestAppleCredential over the platform's service; replaced in tests.
extern const Provider<AppleCredentialRequest> appleCredentialRequestProvider;

// Throws AppleSignInCanceled when the learner closed the sheet; other errors propagate.
QCoro::Task<AppleCredential> requestAppleCredential(AppleIdAuthorizer authorizer);

// The e-mail of the identity token's claims when it has one, else the credential's own.
std::optional<QString> appleCredentialEmail(const std::optional<QString> &email,
                                            const std::optional<QString> &identityToken);

using AppleCourseCheck = std::function<QCoro::Task<bool>()>;
using AppleLogin = std::function<QCoro::Task<bool>(QString email, QString password)>;

QCoro::Task<AppleSignInResult> runAppleSignIn(AppleCourseCheck courseCheck, AppleLogin login,
                                              std::optional<bool> newsletter, AppleCredentialRequest request,
                                              ProviderContainer *container);

// The flow as screens start it: with a course, that course is installed first; a newsletter
// choice is recorded (and acted on) for a new account.
QCoro::Task<AppleSignInResult> signInWithApple(SignInHost host, ProviderContainer *container,
                                               std::optional<Course> course = std::nullopt,
                                               std::optional<bool> newsletter = std::nullopt);

// The learner's text for a failure of the flow.
QString appleSignInErrorText(std::exception_ptr error, const AppLocalizations &texts);

} // namespace tolva
