#pragma once

// The game service, as a local layer: sign-in and reports are recorded, nothing is sent.

#include "core/app_config_providers.h"
#include "core/state/provider_container.h"

#include <functional>

namespace tolva {

enum class GameCenterSession { learning, review };

// The statistics a session report needs.
struct GameCenterStats {
    int bestStreak = 0;
    double cardsByDay = 0;
    int known = 0;
    int mature = 0;
    int weekly = 0;
    bool operator==(const GameCenterStats &) const = default;
};
using GameCenterStatsLoader = std::function<QCoro::Task<GameCenterStats>()>;

class GameCenterReporter {
public:
    explicit GameCenterReporter(bool available)
        : _available(available)
    {
    }
    QCoro::Task<void> signInIfEnabled();
    void reportSession(GameCenterSession session, int count);
    // Loads the statistics, then reports the session; nothing is sent when they cannot be read.
    QCoro::Task<void> reportSession(GameCenterSession session, GameCenterStatsLoader loadStats, int count);

    bool signedIn() const { return _signedIn; }
    const std::vector<std::pair<GameCenterSession, int>> &reports() const { return _reports; }
    const std::vector<GameCenterStats> &reportedStats() const { return _reportedStats; }

private:
    bool _available;
    bool _signedIn = false;
    std::vector<std::pair<GameCenterSession, int>> _reports;
    std::vector<GameCenterStats> _reportedStats;
};

// True when this build offers the game service.
bool gameCenterAvailable(Ref &ref);
extern const Provider<std::shared_ptr<GameCenterReporter>> gameCenterReporterProvider;

} // namespace tolva
