#include "core/analytics/analytics.h"

namespace tolva {

namespace {
std::shared_ptr<Analytics> &current()
{
    static std::shared_ptr<Analytics> a = std::make_shared<NoopAnalytics>();
    return a;
}
} // namespace

Analytics &Analytics::instance()
{
    return *current();
}

std::shared_ptr<Analytics> Analytics::sharedInstance()
{
    return current();
}

void Analytics::setInstance(std::shared_ptr<Analytics> analytics)
{
    current() = analytics ? std::move(analytics) : std::make_shared<NoopAnalytics>();
}

QCoro::Task<void> Analytics::setUserProperties(AnalyticsUserProperties)
{
    co_return;
}

} // namespace tolva
