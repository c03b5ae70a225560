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

    // Signs in, then opens the leaderboards (recorded); false when no player is signed in.
    QCoro::Task<bool> openLeaderboards();

    bool signedIn() const { return _signedIn; }
    int leaderboardsOpened() const { return _leaderboardsOpened; }
    const std::vector<std::pair<GameCenterSession, int>> &reports() const { return _reports; }
    const std::vector<GameCenterStats> &reportedStats() const { return _reportedStats; }

private:
    bool _available;
    bool _signedIn = false;
    int _leaderboardsOpened = 0;
    std::vector<std::pair<GameCenterSession, int>> _reports;
    std::vector<GameCenterStats> _reportedStats;
};

// True when this build offers the game service.
bool gameCenterAvailable(Ref &ref);
extern const Provider<std::shared_ptr<GameCenterReporter>> gameCenterReporterProvider;

// The learner's switch ("isGameServicesEnabled"); false when this build has no game service.
// Least form of the switch's notifier: it is read here, and only opening the leaderboards
// writes it.
extern const FutureProvider<bool> gameCenterProvider;

// The learner's action that opens the leaderboards: turns the switch on when it is off, then
// signs in and opens them; false when the service is missing or nobody is signed in.
QCoro::Task<bool> openGameCenter(ProviderContainer *container);

} // namespace tolva
