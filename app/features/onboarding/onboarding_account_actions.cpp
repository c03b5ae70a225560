/*
 * Builds the default onboarding account actions that the provider returns until another set
 * replaces them. The account check and the registration throw a TolvaError before reaching their
 * co_return, so awaiting either task ends with that error. Login answers false, the external
 * sign-in reports a failed outcome carrying the same error, its error text goes through
 * syncErrorText, and the reset dialog only logs a warning.
 */
#include "features/onboarding/onboarding_account_actions.h"

#include "core/errors.h"
#include "core/log.h"
#include "features/sync/sync_result.h"

namespace tolva {

namespace {
// Least form, see the header.
[[noreturn]] void onboardingActionsNotJoined()
{
    throw TolvaError(QStringLiteral("not joined yet"));
}

OnboardingAccountActions onboardingActionsLeastForm()
{
    OnboardingAccountActions a;
    a.accountExists = [](QString) -> QCoro::Task<bool> {
        onboardingActionsNotJoined();
        // Never reached; the co_return only makes the lambda a coroutine of the declared task
        // type.
        co_return false;
    };
    a.registerAndSync = [](QString, QString, bool, QString) -> QCoro::Task<OnboardingAccountActions::SetupOutcome> {
        onboardingActionsNotJoined();
        co_return OnboardingAccountActions::SetupOutcome::created;
    };
    a.loginWithAccountLanguage = [](QString, QString) -> QCoro::Task<bool> { co_return false; };
    a.signInWithApple = [](std::optional<Course>, std::optional<bool>) -> QCoro::Task<OnboardingAccountActions::AppleResult> {
        co_return OnboardingAccountActions::AppleResult{OnboardingAccountActions::AppleOutcome::failed,
                                                        std::make_exception_ptr(TolvaError(QStringLiteral("not joined yet")))};
    };
    a.appleSignInErrorText = [](std::exception_ptr error, const AppLocalizations &texts) { return syncErrorText(error, texts); };
    a.showPasswordResetDialog = [](QString) { logWarn(QStringLiteral("account"), QStringLiteral("réinitialisation du mot de passe : not joined yet")); };
    return a;
}
} // namespace

const Provider<OnboardingAccountActions> onboardingAccountActionsProvider(QStringLiteral("onboardingAccountActionsProvider"),
                                                                           [](Ref &) { return onboardingActionsLeastForm(); });

} // namespace tolva
