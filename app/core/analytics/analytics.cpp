/*
 * Supplies the container's default do-nothing backend and the lookup used by code that holds no
 * container.
 */
#include "core/analytics/analytics.h"

#include "core/state/provider_scope.h"

namespace tolva {

namespace {
const AnalyticsPtr &noopAnalytics()
{
    static const AnalyticsPtr a = std::make_shared<NoopAnalytics>();
    return a;
}
} // namespace

const Provider<AnalyticsPtr> analyticsProvider(QStringLiteral("analyticsProvider"), [](Ref &) { return noopAnalytics(); });

Analytics &Analytics::instance()
{
    // Falls back to the shared do-nothing backend when no container is mounted or its provider
    // gives null.
    if (ProviderContainer *container = ProviderScope::current()) {
        if (const AnalyticsPtr analytics = container->read(analyticsProvider))
            return *analytics;
    }
    return *noopAnalytics();
}

QCoro::Task<void> Analytics::setUserProperties(AnalyticsUserProperties)
{
    co_return;
}

} // namespace tolva
