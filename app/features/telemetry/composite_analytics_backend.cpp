/*
 * Passes each analytics call to every held backend in vector order, so one object can stand for
 * several. Synchronous calls go through forEach. It catches any exception from one backend, hands
 * it to reportUncaught and goes on with the next, so one failing backend neither silences the
 * others nor reaches the caller. setUserProperties works differently: it starts every backend's
 * task, awaits each one, then rethrows the first failure it saw.
 */
#include "features/telemetry/composite_analytics_backend.h"

#include "core/async.h"

namespace tolva {

// Each entry must be non-null, since forEach dereferences every one.
CompositeAnalyticsBackend::CompositeAnalyticsBackend(std::vector<std::shared_ptr<Analytics>> backends)
    : _backends(std::move(backends))
{
}

template <class F>
void CompositeAnalyticsBackend::forEach(F &&call) const
{
    for (const auto &backend : _backends) {
        try {
            // The callable is run once per backend with the same captured arguments.
            call(*backend);
        } catch (...) {
            reportUncaught(std::current_exception());
        }
    }
}

void CompositeAnalyticsBackend::logScreenView(const QString &screenName)
{
    // The lambdas capture by reference; this is enough because forEach runs them synchronously, so
    // the arguments outlive every call.
    forEach([&](Analytics &a) { a.logScreenView(screenName); });
}

void CompositeAnalyticsBackend::logHomeViewed(const QString &state)
{
    forEach([&](Analytics &a) { a.logHomeViewed(state); });
}

void CompositeAnalyticsBackend::logHomePrimaryCtaTapped(const QString &state)
{
    forEach([&](Analytics &a) { a.logHomePrimaryCtaTapped(state); });
}

void CompositeAnalyticsBackend::logHomeSecondaryTapped(const QString &target)
{
    forEach([&](Analytics &a) { a.logHomeSecondaryTapped(target); });
}

void CompositeAnalyticsBackend::logHomeTimeToFirstCard(const QString &state, int seconds)
{
    forEach([&](Analytics &a) { a.logHomeTimeToFirstCard(state, seconds); });
}

void CompositeAnalyticsBackend::logLearnSessionStarted(const QString &mode)
{
    forEach([&](Analytics &a) { a.logLearnSessionStarted(mode); });
}

void CompositeAnalyticsBackend::logLearnSessionCompleted(const QString &mode, int knownCards)
{
    forEach([&](Analytics &a) { a.logLearnSessionCompleted(mode, knownCards); });
}

void CompositeAnalyticsBackend::logReviewPromptEligible(const std::optional<QString> &suppressedBy, int requestCount,
                                                        int matureCards, std::optional<int> daysSinceInstall)
{
    forEach([&](Analytics &a) { a.logReviewPromptEligible(suppressedBy, requestCount, matureCards, daysSinceInstall); });
}

void CompositeAnalyticsBackend::logReviewPromptRequested(int requestCount, int matureCards,
                                                         std::optional<int> daysSinceInstall)
{
    forEach([&](Analytics &a) { a.logReviewPromptRequested(requestCount, matureCards, daysSinceInstall); });
}

void CompositeAnalyticsBackend::logReviewStoreLinkTapped(const QString &source, std::optional<int> cardId)
{
    forEach([&](Analytics &a) { a.logReviewStoreLinkTapped(source, cardId); });
}

void CompositeAnalyticsBackend::logErrorShown(const QString &screen, const QString &errorType)
{
    forEach([&](Analytics &a) { a.logErrorShown(screen, errorType); });
}

void CompositeAnalyticsBackend::logSearchPerformed(bool hasResults, int resultsCount)
{
    forEach([&](Analytics &a) { a.logSearchPerformed(hasResults, resultsCount); });
}

void CompositeAnalyticsBackend::logExternalLookupClicked(const QString &provider, const QString &targetLang,
                                                         const QString &uiLang, bool hasResults)
{
    forEach([&](Analytics &a) { a.logExternalLookupClicked(provider, targetLang, uiLang, hasResults); });
}

void CompositeAnalyticsBackend::logCardCreated()
{
    forEach([](Analytics &a) { a.logCardCreated(); });
}

void CompositeAnalyticsBackend::logOnboardingStep(int step)
{
    forEach([&](Analytics &a) { a.logOnboardingStep(step); });
}

void CompositeAnalyticsBackend::logObjectiveSelected(const QString &objective)
{
    forEach([&](Analytics &a) { a.logObjectiveSelected(objective); });
}

void CompositeAnalyticsBackend::logAccountCreated()
{
    forEach([](Analytics &a) { a.logAccountCreated(); });
}

void CompositeAnalyticsBackend::logLoginCoursesFetchFailed(const QString &cause, bool freshInstall,
                                                           const QString &authMethod, std::optional<int> statusCode,
                                                           const std::optional<QString> &body)
{
    forEach([&](Analytics &a) { a.logLoginCoursesFetchFailed(cause, freshInstall, authMethod, statusCode, body); });
}

void CompositeAnalyticsBackend::logSpecializedAppDetected(const QStringList &typeVersions, const QStringList &targets,
                                                          int count)
{
    forEach([&](Analytics &a) { a.logSpecializedAppDetected(typeVersions, targets, count); });
}

void CompositeAnalyticsBackend::logNotificationOptIn(bool enabled)
{
    forEach([&](Analytics &a) { a.logNotificationOptIn(enabled); });
}

void CompositeAnalyticsBackend::logLegacyMigration(const LegacyMigrationReport &report)
{
    forEach([&](Analytics &a) { a.logLegacyMigration(report); });
}

void CompositeAnalyticsBackend::identifyUser(const QString &userId)
{
    forEach([&](Analytics &a) { a.identifyUser(userId); });
}

void CompositeAnalyticsBackend::resetUser()
{
    forEach([](Analytics &a) { a.resetUser(); });
}

void CompositeAnalyticsBackend::setCohort(const QString &cohort)
{
    forEach([&](Analytics &a) { a.setCohort(cohort); });
}

// The properties are taken by value, so the coroutine frame holds its own copy for as long as the
// tasks run.
QCoro::Task<void> CompositeAnalyticsBackend::setUserProperties(AnalyticsUserProperties properties)
{
    // All are started before any is awaited; the backends stay alive with the frame.
    const auto backends = _backends;
    std::vector<QCoro::Task<void>> pending;
    pending.reserve(backends.size());
    for (const auto &backend : backends)
        pending.push_back(backend->setUserProperties(properties));
    std::exception_ptr first;
    // Each task is awaited even after an earlier one failed, so no started task is left unawaited.
    for (auto &task : pending) {
        try {
            co_await std::move(task);
        } catch (...) {
            // Only the first failure is kept and rethrown, after all tasks have finished; later
            // failures are dropped.
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace tolva
