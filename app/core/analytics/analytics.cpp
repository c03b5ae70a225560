#include "core/analytics/analytics.h"

namespace tolva {

namespace {
std::shared_ptr<Analytics> &installedAnalytics()
{
    static std::shared_ptr<Analytics> a = std::make_shared<NoopAnalytics>();
    return a;
}
} // namespace

Analytics &Analytics::instance()
{
    return *installedAnalytics();
}

std::shared_ptr<Analytics> Analytics::sharedInstance()
{
    return installedAnalytics();
}

void Analytics::setInstance(std::shared_ptr<Analytics> analytics)
{
    installedAnalytics() = analytics ? std::move(analytics) : std::make_shared<NoopAnalytics>();
}

QCoro::Task<void> Analytics::setUserProperties(AnalyticsUserProperties)
{
    co_return;
}

} // namespace tolva
