#include "features/attribution/attribution_service.h"

namespace tolva {

QCoro::Task<void> AttributionService::start()
{
    _started = true;
    co_return;
}

void AttributionService::setCustomerUserId(const std::optional<QString> &uid)
{
    if (!uid || uid->isEmpty())
        return;
    _customerUserId = uid;
}

void AttributionService::logEvent(const QString &name, nlohmann::ordered_json values)
{
    _events.emplace_back(name, std::move(values));
}

const Provider<std::shared_ptr<AttributionService>> attributionServiceProvider(
    QStringLiteral("attributionServiceProvider"), [](Ref &) { return std::make_shared<AttributionService>(); });

const Provider<bool> attributionCustomerIdProvider(QStringLiteral("attributionCustomerIdProvider"), [](Ref &) { return true; });

} // namespace tolva
