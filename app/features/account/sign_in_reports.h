#pragma once

// What a sign-in's synchronisation does beside the exchange: it reports the account's other
// applications and subscribes a new account's learner to the newsletter.

#include "core/analytics/analytics.h"
#include "core/state/provider_container.h"
#include "features/account/professional_courses.h"
#include "features/account/user_apps.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolva {

// Logged and sent to analytics; nothing for a refused password.
void reportUserAppsFailure(Analytics &analytics, const UserAppsFailure &failure, bool freshInstall,
                           const std::optional<QString> &method);
void reportSpecializedApps(Analytics &analytics, const SpecializedAppsInfo &info);

// The subscription of a new account's learner; a failure is logged and never fails the caller.
QCoro::Task<void> subscribeLearnerToNewsletter(ProviderContainer *container, QString email, QString firstName);

} // namespace tolva
