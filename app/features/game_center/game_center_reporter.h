#pragma once

// The game service, as a local layer: sign-in and reports are recorded, nothing is sent.

#include "core/app_config_providers.h"
#include "core/state/provider_container.h"

namespace tolva {

enum class GameCenterSession { learning, review };

class GameCenterReporter {
public:
    explicit GameCenterReporter(bool available)
        : _available(available)
    {
    }
    QCoro::Task<void> signInIfEnabled();
    void reportSession(GameCenterSession session, int count);

    bool signedIn() const { return _signedIn; }
    const std::vector<std::pair<GameCenterSession, int>> &reports() const { return _reports; }

private:
    bool _available;
    bool _signedIn = false;
    std::vector<std::pair<GameCenterSession, int>> _reports;
};

// True when this build offers the game service.
bool gameCenterAvailable(Ref &ref);
extern const Provider<std::shared_ptr<GameCenterReporter>> gameCenterReporterProvider;

} // namespace tolva
