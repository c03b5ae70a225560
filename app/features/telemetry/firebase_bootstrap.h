#pragma once

// Start of crash reporting and the crash-and-event analytics service, and the consent that
// the analytics service follows.

#include "features/device_settings/privacy_choice.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tolva {

// Process-wide: false until initFirebase has started the services.
bool firebaseReady();

QCoro::Task<void> initFirebase(std::optional<PrivacyChoice> choice);
QCoro::Task<void> applyAnalyticsConsent(std::optional<PrivacyChoice> choice);

// For tests: makes a step of initFirebase fail, and puts the process state back.
void setFirebaseInitFault(std::function<void(int step)> fault);
void resetFirebaseForTests();

} // namespace tolva
