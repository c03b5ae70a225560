#pragma once

// Start of crash reporting and the crash-and-event analytics service, and the consent that
// the analytics service follows.

#include "core/analytics/analytics.h"
#include "features/device_settings/privacy_choice.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tolva {

// Process-wide: false until initFirebase has started the services.
bool firebaseReady();

// Gives the crash-and-event backend that it started, none when the start failed.
QCoro::Task<AnalyticsPtr> initFirebase(std::optional<PrivacyChoice> choice);
QCoro::Task<void> applyAnalyticsConsent(std::optional<PrivacyChoice> choice);

// For tests: makes a step of initFirebase fail, and puts the process state back.
void setFirebaseInitFault(std::function<void(int step)> fault);
void resetFirebaseForTests();

} // namespace tolva
