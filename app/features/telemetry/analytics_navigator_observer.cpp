/*
 * Forwards navigator changes to the analytics singleton as screen views, naming the page that
 * becomes visible.
 */
#include "features/telemetry/analytics_navigator_observer.h"

#include "core/analytics/analytics.h"

namespace tolva {

namespace {
void report(const QString &name)
{
    // Empty names are filtered here, so each callback passes its name unchecked.
    if (!name.isEmpty())
        Analytics::instance().logScreenView(name);
}
} // namespace

void AnalyticsNavigatorObserver::didPush(const QString &route, const QString &)
{
    report(route);
}

void AnalyticsNavigatorObserver::didReplace(const QString &newRoute, const QString &)
{
    report(newRoute);
}

void AnalyticsNavigatorObserver::didPop(const QString &, const QString &previousRoute)
{
    report(previousRoute);
}

} // namespace tolva
