#pragma once

// The account operations the onboarding wizard runs: the existence check, registration with
// the first synchronisation, sign-in with the account's course, the identity-provider flow,
// and the password reset dialog. They live with the account feature; the wizard reaches them
// only through this struct so that its tests can answer with fakes.

#include "features/product/course.h"
#include "core/state/provider_container.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace tolva {

struct OnboardingAccountActions {
    enum class SetupOutcome { created, alreadyExists };
    enum class AppleOutcome { canceled, courseUnavailable, created, restored, failed };
    struct AppleResult {
        AppleOutcome outcome = AppleOutcome::failed;
        // Set only for a failure that came from an exception.
        std::exception_ptr error;
    };

    // Whether an account has this (lower-cased) e-mail; throws when the check itself failed.
    std::function<QCoro::Task<bool>(QString email)> accountExists;
    // Creates the account and runs its first synchronisation; throws on failure.
    std::function<QCoro::Task<SetupOutcome>(QString email, QString firstName, bool newsletter, QString password)> registerAndSync;
    // Signs in and chooses the course from the account's courses; true when the synchronisation
    // succeeded (the controller's state holds the error otherwise).
    std::function<QCoro::Task<bool>(QString email, QString password)> loginWithAccountLanguage;
    // The identity-provider flow; the account form passes its course and newsletter choice,
    // the login view neither.
    std::function<QCoro::Task<AppleResult>(std::optional<Course> course, std::optional<bool> newsletter)> signInWithApple;
    std::function<QString(std::exception_ptr error, const AppLocalizations &texts)> appleSignInErrorText;
    // Opens the password reset dialog with the e-mail typed so far.
    std::function<void(QString email)> showPasswordResetDialog;
};

// The account feature's functions over the container that reads it; sheets and the reset dialog
// are shown by the sign-in host that the application's root mounts.
extern const Provider<OnboardingAccountActions> onboardingAccountActionsProvider;

// The text shown when account creation failed: a refused registration names the servers;
// anything else reads as a failed synchronisation.
QString accountCreationErrorText(const AppLocalizations &texts, std::exception_ptr error);

} // namespace tolva
