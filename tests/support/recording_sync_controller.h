#pragma once

// A synchronisation controller that only counts what the screens and the start-up ask of it,
// for tests of those callers (the controller itself is tested against the local sync server).

#include "features/sync/sync_controller.h"

namespace tolva::test {

class RecordingSyncController : public SyncController {
public:
    QCoro::Task<void> syncInBackground() override
    {
        ++backgroundRequests;
        co_return;
    }
    QCoro::Task<void> syncOnResume() override
    {
        ++resumeRequests;
        co_return;
    }

    int backgroundRequests = 0;
    int resumeRequests = 0;
};

inline Override recordingSyncControllerOverride()
{
    return syncControllerProvider.overrideWith([] { return std::make_unique<RecordingSyncController>(); });
}

inline RecordingSyncController &recordingSyncController(ProviderContainer &container)
{
    return dynamic_cast<RecordingSyncController &>(container.readNotifier(syncControllerProvider));
}

} // namespace tolva::test
