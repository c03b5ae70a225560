/*
 * Combines several Analytics backends behind one AnalyticsPtr. initPostHog builds one from the
 * crash-and-event backend, when it started, followed by the product-analytics backend, so each
 * call reaches both. Each override matches one virtual of Analytics, and only setUserProperties
 * returns a task the caller can wait on.
 */
#pragma once

#include "core/analytics/analytics.h"

#include <vector>

namespace tolva {

// Forwards every call to each backend in order. Events are fired and forgotten: a backend that
// fails does not stop the next one, and its error goes to the uncaught-error hook.
// setUserProperties completes when every backend has completed, with the first failure.
class CompositeAnalyticsBackend final : public Analytics {
public:
    // explicit, so a plain vector of backends never turns into a composite by implicit conversion;
    // the vector's order is the order calls reach the backends.
    explicit CompositeAnalyticsBackend(std::vector<std::shared_ptr<Analytics>> backends);

    // Read-only view of the wrapped backends in forwarding order, for example to check which
    // backends initPostHog combined; the composite shares ownership of each through shared_ptr.
    const std::vector<std::shared_ptr<Analytics>> &backends() const { return _backends; }

    void logScreenView(const QString &screenName) override;
    void logHomeViewed(const QString &state) override;
    void logHomePrimaryCtaTapped(const QString &state) override;
    void logHomeSecondaryTapped(const QString &target) override;
    void logHomeTimeToFirstCard(const QString &state, int seconds) override;
    void logLearnSessionStarted(const QString &mode) override;
    void logLearnSessionCompleted(const QString &mode, int knownCards) override;
    void logReviewPromptEligible(const std::optional<QString> &suppressedBy, int requestCount, int matureCards,
                                 std::optional<int> daysSinceInstall) override;
    void logReviewPromptRequested(int requestCount, int matureCards, std::optional<int> daysSinceInstall) override;
    void logReviewStoreLinkTapped(const QString &source, std::optional<int> cardId) override;
    void logErrorShown(const QString &screen, const QString &errorType) override;
    void logSearchPerformed(bool hasResults, int resultsCount) override;
    void logExternalLookupClicked(const QString &provider, const QString &targetLang, const QString &uiLang,
                                  bool hasResults) override;
    void logCardCreated() override;
    void logOnboardingStep(int step) override;
    void logObjectiveSelected(const QString &objective) override;
    void logAccountCreated() override;
    void logLoginCoursesFetchFailed(const QString &cause, bool freshInstall, const QString &authMethod,
                                    std::optional<int> statusCode, const std::optional<QString> &body) override;
    void logSpecializedAppDetected(const QStringList &typeVersions, const QStringList &targets, int count) override;
    void logNotificationOptIn(bool enabled) override;
    void logLegacyMigration(const LegacyMigrationReport &report) override;

    // Because it completes only once every backend has completed, one slow backend delays the
    // whole task.
    QCoro::Task<void> setUserProperties(AnalyticsUserProperties properties) override;
    void identifyUser(const QString &userId) override;
    void resetUser() override;
    void setCohort(const QString &cohort) override;

private:
    template <class F>
    void forEach(F &&call) const;

    // const after construction: no backend can be added, removed or reordered later, so a
    // different set needs a new composite.
    const std::vector<std::shared_ptr<Analytics>> _backends;
};

} // namespace tolva
