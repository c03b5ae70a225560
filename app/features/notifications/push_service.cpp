#include "features/notifications/push_service.h"

#include "navigation/app_router.h"

namespace tolva {

QCoro::Task<void> PushService::consumePendingDeeplink(std::shared_ptr<AppRouter> router)
{
    ++_consumeCalls;
    auto location = std::exchange(_pending, std::nullopt);
    if (location && router)
        router->go(*location);
    co_return;
}

QCoro::Task<void> PushService::syncLanguageTopic(QString language)
{
    _languageTopicSyncs << language;
    co_return;
}

const Provider<std::shared_ptr<PushService>> pushServiceProvider(QStringLiteral("pushServiceProvider"),
                                                                 [](Ref &) { return std::make_shared<PushService>(); });

} // namespace tolva
