/*
 * Builds the working OnboardingAccountActions over the provider container. Each function wraps an
 * account or sign-in flow of the account feature in a coroutine that holds the container by
 * QPointer and checks it is still alive before using it. The provider hands these functions to the
 * wizard, and accountCreationErrorText turns a registration failure into the text the form shows.
 */
#include "features/onboarding_screens/onboarding_account_actions.h"

#include "core/async.h"
#include "core/errors.h"
#include "features/account/account_server_calls.h"
#include "features/account_screens/apple_sign_in.h"
#include "features/account_screens/sign_in_flows.h"
#include "features/account_screens/sign_in_sheets.h"
#include "features/sync/account_flows.h"
#include "features/sync/sync_controller.h"
#include "features/sync/sync_result.h"

#include <QPointer>

namespace tolva {

namespace {
using Actions = OnboardingAccountActions;

// The outcomes are converted with static_cast below, so each pair of enums must number its values
// alike; these checks compare one value of each pair.
static_assert(int(Actions::SetupOutcome::alreadyExists) == int(AccountSetupOutcome::alreadyExists));
static_assert(int(Actions::AppleOutcome::failed) == int(AppleSignInOutcome::failed));

// The sheets live on the root's host, not on the wizard's page: they stay valid while the
// application runs, so the flows see the host as always shown.
SignInHost wizardSignInHost(ProviderContainer *container)
{
    return signInHostFor(container, [] { return true; });
}

QCoro::Task<Actions::SetupOutcome> registerThroughController(QPointer<ProviderContainer> container, QString email,
                                                             QString firstName, bool newsletter, QString password)
{
    // A lost container throws here, so the form's catch turns it into an error text.
    if (!container)
        throw TolvaError(QStringLiteral("application closed"));
    const AccountSetupOutcome outcome = co_await registerAndSync(*container, email, firstName, newsletter, password);
    co_return static_cast<Actions::SetupOutcome>(outcome);
}

QCoro::Task<bool> existsOnServer(QPointer<ProviderContainer> container, QString email)
{
    if (!container)
        throw TolvaError(QStringLiteral("application closed"));
    const bool exists = co_await accountExists(email, container->read(accountServersProvider));
    co_return exists;
}

QCoro::Task<bool> loginThroughFlow(QPointer<ProviderContainer> container, QString email, QString password)
{
    // Here a lost container reads as a failed sign-in rather than an exception.
    if (!container)
        co_return false;
    const bool ok = co_await loginWithAccountLanguage(wizardSignInHost(container), container, email, password);
    co_return ok;
}

QCoro::Task<Actions::AppleResult> appleThroughFlow(QPointer<ProviderContainer> container, std::optional<Course> course,
                                                   std::optional<bool> newsletter)
{
    // Without a container the flow is reported as canceled, with no error attached.
    if (!container)
        co_return Actions::AppleResult{Actions::AppleOutcome::canceled, {}};
    const AppleSignInResult result = co_await signInWithApple(wizardSignInHost(container), container, course, newsletter);
    co_return Actions::AppleResult{static_cast<Actions::AppleOutcome>(result.outcome), result.error};
}

QCoro::Task<void> showResetDialog(std::shared_ptr<SignInSheetPresenter> presenter, QString email)
{
    // Only the e-mail is passed, as the last argument; the dialog's answer is not used.
    co_await presenter->ask(SignInSheetPresenter::PasswordReset, {}, {}, {email});
}

OnboardingAccountActions accountActionsOf(QPointer<ProviderContainer> container)
{
    OnboardingAccountActions a;
    // Each lambda captures the QPointer rather than a raw pointer, so a call after the container
    // is gone reaches the null checks in the helpers.
    a.accountExists = [container](QString email) { return existsOnServer(container, std::move(email)); };
    a.registerAndSync = [container](QString email, QString firstName, bool newsletter, QString password) {
        return registerThroughController(container, std::move(email), std::move(firstName), newsletter, std::move(password));
    };
    a.loginWithAccountLanguage = [container](QString email, QString password) {
        return loginThroughFlow(container, std::move(email), std::move(password));
    };
    a.signInWithApple = [container](std::optional<Course> course, std::optional<bool> newsletter) {
        return appleThroughFlow(container, std::move(course), newsletter);
    };
    // Needs no container: it only maps the exception to a localized text.
    a.appleSignInErrorText = [](std::exception_ptr error, const AppLocalizations &texts) {
        return appleSignInErrorText(error, texts);
    };
    a.showPasswordResetDialog = [container](QString email) {
        if (!container)
            return;
        auto presenter = container->read(signInSheetPresenterProvider);
        // The dialog runs detached, so this returns before the learner answers it.
        startDetached(showResetDialog(std::move(presenter), std::move(email)));
    };
    return a;
}
} // namespace

// The actions are built over the same container that reads the provider.
const Provider<OnboardingAccountActions> onboardingAccountActionsProvider(
    QStringLiteral("onboardingAccountActionsProvider"),
    [](Ref &ref) { return accountActionsOf(QPointer<ProviderContainer>(&ref.container())); });

QString accountCreationErrorText(const AppLocalizations &texts, std::exception_ptr error)
{
    try {
        // A null error skips the rethrow and falls through to syncErrorText with a null pointer.
        if (error)
            std::rethrow_exception(error);
    } catch (const RegistrationException &e) {
        // Without an answer the connection is what is missing, not the servers.
        return e.connectionFailed() ? texts.text<"syncFailNetworkDescription">() : texts.text<"unableCreateServerAccount">();
    } catch (...) {
    }
    // Any error other than a RegistrationException, and a null one, gets the synchronisation error
    // text.
    return syncErrorText(error, texts);
}

} // namespace tolva
