#pragma once

// Start of product analytics, and the statistics consent that it follows.

#include "core/analytics/analytics.h"
#include "features/device_settings/privacy_choice.h"

#include <QCoroTask>

#include <optional>

namespace tolva {

// The service's ingestion endpoint (its EU data region).
inline const QString kPostHogHost = QStringLiteral("https://eu.i.posthog.com");

// Process-wide: false until initPostHog has set the service up.
bool postHogReady();

// Called once by the start-up, after the crash-and-event backend started: sets the service up
// (opted out unless the choice allows statistics), applies the consent, then gives the started
// backend (when there is one) and the product-analytics backend wrapped into one composite. On
// failure it gives the started backend alone.
QCoro::Task<AnalyticsPtr> initPostHog(std::optional<PrivacyChoice> choice, AnalyticsPtr started);

// Enables the service exactly when the choice allows statistics; nothing before initPostHog.
QCoro::Task<void> applyPostHogConsent(std::optional<PrivacyChoice> choice);

// For tests: puts the service, the backend's state and the ready flag back.
void resetPostHogForTests();

} // namespace tolva
