/*
 * Sets up the product-analytics recorder, tracks readiness in a process-wide flag and switches the
 * recorder's opt-in to follow the statistics choice.
 */
#include "features/telemetry/posthog_init.h"

#include "features/telemetry/composite_analytics_backend.h"
#include "features/telemetry/posthog_analytics_backend.h"
#include "features/telemetry/posthog_recorder.h"
#include "features/product/app_config.h"
#include "core/log.h"

namespace tolva {

namespace {
bool g_postHogReady = false;
} // namespace

bool postHogReady()
{
    return g_postHogReady;
}

QCoro::Task<AnalyticsPtr> initPostHog(std::optional<PrivacyChoice> choice, AnalyticsPtr started)
{
    try {
        const bool statistics = choice && choice->statistics;
        // A missing choice counts as no statistics, so the recorder starts opted out.
        co_await PostHogRecorder::instance().setup({AppConfig{}.productAnalyticsKey, kPostHogHost, !statistics});
        // Marked ready before consent is applied, since applyPostHogConsent returns at once while
        // the flag is false.
        g_postHogReady = true;
        co_await applyPostHogConsent(choice);
        std::vector<AnalyticsPtr> backends;
        // A null started backend is skipped, which leaves a composite of the product backend
        // alone.
        if (started)
            backends.push_back(started);
        backends.push_back(PostHogAnalyticsBackend::instance());
        co_return std::make_shared<CompositeAnalyticsBackend>(std::move(backends));
    } catch (...) {
        logError(QStringLiteral("posthog"), QStringLiteral("Init PostHog échouée — backend(s) déjà en place inchangé(s)"),
                 std::current_exception());
    }
    // Reached after a caught throw; if setup had already succeeded, the ready flag stays true.
    co_return started;
}

QCoro::Task<void> applyPostHogConsent(std::optional<PrivacyChoice> choice)
{
    if (!g_postHogReady)
        co_return;
    try {
        auto &service = PostHogRecorder::instance();
        if (choice && choice->statistics)
            co_await service.enable();
        else
            co_await service.disable();
    } catch (...) {
        logError(QStringLiteral("posthog"), QStringLiteral("Consentement statistiques non appliqué"),
                 std::current_exception());
    }
}

void resetPostHogForTests()
{
    g_postHogReady = false;
    PostHogRecorder::instance().resetForTests();
    PostHogAnalyticsBackend::resetStateForTests();
}

} // namespace tolva
