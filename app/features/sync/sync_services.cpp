#include "features/sync/sync_services.h"

namespace tolva {

void SyncController::syncInBackground()
{
    auto s = state();
    ++s.backgroundRequests;
    setState(s);
}

void SyncController::syncOnResume()
{
    auto s = state();
    ++s.resumeRequests;
    setState(s);
    syncInBackground();
}

const NotifierProvider<SyncController> syncControllerProvider(QStringLiteral("syncControllerProvider"));

const Provider<std::shared_ptr<ReconnectSync>> reconnectSyncProvider(QStringLiteral("reconnectSyncProvider"),
                                                                     [](Ref &) { return std::make_shared<ReconnectSync>(); });

const Provider<bool> tolvawebPrewarmProvider(QStringLiteral("tolvawebPrewarmProvider"), [](Ref &) { return true; });

} // namespace tolva
