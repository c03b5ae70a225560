#pragma once

// The single analytics interface. Callers never know which backends exist: they read the
// container's back-end (analyticsProvider), which does nothing unless the start-up gives the one
// it started (the crash-and-event backend, wrapped with the product-analytics backend).
// Operations a backend does not override do nothing. Events are fired and forgotten; only
// setUserProperties is awaited.

#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tolva {

struct LegacyMigrationReport;

// The learner's base properties, sent once after start-up.
struct AnalyticsUserProperties {
    QString appLocale;
    std::optional<int> currentLevel;
    // The build's environment ("flavor").
    QString environment = QStringLiteral("prod");
    // The edition flag; neither service receives it.
    bool isLite = true;
    // The specialisation of the current course, or "normal".
    QString typeVersion = QStringLiteral("normal");
    QString targetLanguage;
    std::optional<int> nbCardsKnown;

    bool operator==(const AnalyticsUserProperties &) const = default;
};

class Analytics {
public:
    virtual ~Analytics() = default;

    // For code that holds no container: the back-end of the mounted container, read at the
    // moment of use; the do-nothing one while none is mounted.
    static Analytics &instance();

    virtual void logScreenView(const QString & /*screenName*/) {}
    virtual void logHomeViewed(const QString & /*state*/) {}
    virtual void logHomePrimaryCtaTapped(const QString & /*state*/) {}
    virtual void logHomeSecondaryTapped(const QString & /*target*/) {}
    virtual void logHomeTimeToFirstCard(const QString & /*state*/, int /*seconds*/) {}
    virtual void logLearnSessionStarted(const QString & /*mode*/) {}
    virtual void logLearnSessionCompleted(const QString & /*mode*/, int /*knownCards*/) {}
    // `suppressedBy` is the reason code, none when the prompt may be shown.
    virtual void logReviewPromptEligible(const std::optional<QString> & /*suppressedBy*/, int /*requestCount*/,
                                         int /*matureCards*/, std::optional<int> /*daysSinceInstall*/)
    {
    }
    virtual void logReviewPromptRequested(int /*requestCount*/, int /*matureCards*/,
                                          std::optional<int> /*daysSinceInstall*/)
    {
    }
    virtual void logReviewStoreLinkTapped(const QString & /*source*/, std::optional<int> /*cardId*/) {}
    virtual void logErrorShown(const QString & /*screen*/, const QString & /*errorType*/) {}
    virtual void logSearchPerformed(bool /*hasResults*/, int /*resultsCount*/) {}
    virtual void logExternalLookupClicked(const QString & /*provider*/, const QString & /*targetLang*/,
                                          const QString & /*uiLang*/, bool /*hasResults*/)
    {
    }
    virtual void logCardCreated() {}
    virtual void logOnboardingStep(int /*step*/) {}
    virtual void logObjectiveSelected(const QString & /*objective*/) {}
    virtual void logAccountCreated() {}
    // `body` is the start of the server's answer, none when there was no answer body.
    virtual void logLoginCoursesFetchFailed(const QString & /*cause*/, bool /*freshInstall*/,
                                            const QString & /*authMethod*/, std::optional<int> /*statusCode*/,
                                            const std::optional<QString> & /*body*/)
    {
    }
    virtual void logSpecializedAppDetected(const QStringList & /*typeVersions*/, const QStringList & /*targets*/,
                                           int /*count*/)
    {
    }
    virtual void logNotificationOptIn(bool /*enabled*/) {}
    virtual void logLegacyMigration(const LegacyMigrationReport & /*report*/) {}

    // Completes when the properties are set; failures reach the caller.
    virtual QCoro::Task<void> setUserProperties(AnalyticsUserProperties properties);
    // Product analytics only.
    virtual void identifyUser(const QString & /*userId*/) {}
    virtual void resetUser() {}
    virtual void setCohort(const QString & /*cohort*/) {}
};

class NoopAnalytics final : public Analytics {};

using AnalyticsPtr = std::shared_ptr<Analytics>;

// Where the events of a container go; never null.
extern const Provider<AnalyticsPtr> analyticsProvider;

} // namespace tolva
