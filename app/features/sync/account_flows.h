#pragma once

// The account flows that end in a synchronisation: the decision of a sign-in about the device's
// course (the account's courses, read before the first exchange), a sign-in that stops before
// its exchange, the registration of a new account with its first synchronisation, and the
// account bound to an outside identity. Each reports through the controller's state; the
// screens' sides of the flows are in features/account_screens.

#include "features/account/account_server_calls.h"
#include "features/account/apple_credential.h"
#include "core/state/provider_container.h"
#include "features/languages/login_target_decision.h"
#include "features/account/professional_courses.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace tolva {

enum class AccountSetupOutcome { created, alreadyExists };

// The course a sign-in brings the device onto, and the account's specialised courses that this
// application does not teach (empty on the failure paths).
struct AccountTargetDecision {
    LoginTargetDecision decision;
    SpecializedAppsInfo unserved;
};

// The flows work through the container's synchronisation controller. They take the container
// by reference: it must outlive the call; a controller that goes away while a flow waits ends
// the flow with SyncControllerGoneError.

// Before a sign-in: the account's courses decide the device's course. A device that has a
// course keeps it; a fresh install whose list cannot be read may take any course, unless the
// server refused the credentials (rethrown).
QCoro::Task<AccountTargetDecision> accountTargetDecision(ProviderContainer &container, std::optional<QString> method,
                                                         QString email, QString password);
// A sign-in that ended before its synchronisation: the error state with a result code, unless
// a synchronisation runs.
void failLoginBeforeSync(ProviderContainer &container, std::exception_ptr error);
// Creates the account, then synchronises it. Once the server has created it the account is
// kept on this device (e-mail, password, onboarding) whatever the first synchronisation gives,
// so that the next one completes it; a failed one then throws RegistrationException.
QCoro::Task<AccountSetupOutcome> registerAndSync(ProviderContainer &container, QString email, QString firstname,
                                                 bool newsletter, QString password);
// The account bound to an outside identity, set up or found by the server.
QCoro::Task<ThirdPartyAccount> setupAppleAccount(ProviderContainer &container, AppleCredential credential);
// The first synchronisation of a new outside account; true on success.
QCoro::Task<bool> signUpWithThirdParty(ProviderContainer &container, ThirdPartyAccount account,
                                       std::optional<QString> firstname, std::optional<bool> newsletter);

} // namespace tolva
