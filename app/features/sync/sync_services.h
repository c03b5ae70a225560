#pragma once

// What the start-up and the shell call of synchronisation and the web platforms. For now
// each call is recorded and does nothing else: the synchronisation engine, the reconnect
// watcher and the web-platform sign-on complete them.

#include "core/state/provider_container.h"

namespace tolva {

struct SyncControllerState {
    int backgroundRequests = 0;
    int resumeRequests = 0;
    bool operator==(const SyncControllerState &) const = default;
};

class SyncController : public Notifier<SyncControllerState> {
public:
    SyncControllerState build() override { return {}; }
    // Starts a background synchronisation unless one runs or no credentials are stored.
    void syncInBackground();
    void syncOnResume();
};
extern const NotifierProvider<SyncController> syncControllerProvider;

// Synchronises when the network comes back; reading the provider starts the watcher.
class ReconnectSync {
public:
    void recheck() { ++_rechecks; }
    int rechecks() const { return _rechecks; }

private:
    int _rechecks = 0;
};
extern const Provider<std::shared_ptr<ReconnectSync>> reconnectSyncProvider;

// Reading it installs the web-platform sign-on warm-up after each synchronisation.
extern const Provider<bool> tolvawebPrewarmProvider;

} // namespace tolva
