/*
 * Sits between the Analytics interface and the two event-based backends, FirebaseAnalyticsBackend
 * and PostHogAnalyticsBackend. It implements the typed event calls and marks them final, so a
 * subclass cannot change an event's name or keys. Each subclass supplies sendEvent and its own
 * logScreenView and setUserProperties.
 */
#pragma once

// Builds each event's name and properties once; a backend only says how an event goes out.

#include "core/analytics/analytics.h"

#include <nlohmann/json.hpp>

namespace tolva {

class EventAnalyticsBackend : public Analytics {
public:
    void logHomeViewed(const QString &state) final;
    void logHomePrimaryCtaTapped(const QString &state) final;
    void logHomeSecondaryTapped(const QString &target) final;
    void logHomeTimeToFirstCard(const QString &state, int seconds) final;
    void logLearnSessionStarted(const QString &mode) final;
    void logLearnSessionCompleted(const QString &mode, int knownCards) final;
    void logReviewPromptEligible(const std::optional<QString> &suppressedBy, int requestCount, int matureCards,
                                 std::optional<int> daysSinceInstall) final;
    void logReviewPromptRequested(int requestCount, int matureCards, std::optional<int> daysSinceInstall) final;
    void logReviewStoreLinkTapped(const QString &source, std::optional<int> cardId) final;
    void logErrorShown(const QString &screen, const QString &errorType) final;
    void logSearchPerformed(bool hasResults, int resultsCount) final;
    void logExternalLookupClicked(const QString &provider, const QString &targetLang, const QString &uiLang,
                                  bool hasResults) final;
    void logCardCreated() final;
    void logOnboardingStep(int step) final;
    void logObjectiveSelected(const QString &objective) final;
    void logAccountCreated() final;
    void logLoginCoursesFetchFailed(const QString &cause, bool freshInstall, const QString &authMethod,
                                    std::optional<int> statusCode, const std::optional<QString> &body) final;
    void logSpecializedAppDetected(const QStringList &typeVersions, const QStringList &targets, int count) final;
    void logNotificationOptIn(bool enabled) final;
    void logLegacyMigration(const LegacyMigrationReport &report) final;

protected:
    // Pure virtual and protected: only the final log methods call it. Each call passes a newly
    // built property object by value, so an implementation may change or move it freely.
    virtual void sendEvent(const QString &name, nlohmann::ordered_json properties) = 0;
};

} // namespace tolva
