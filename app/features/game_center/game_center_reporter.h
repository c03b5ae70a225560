#pragma once

// Reports of learning and review sessions to the game service, the learner's switch, and the
// opening of the leaderboards. Every failure of the service is logged and swallowed: the game
// service never disturbs learning.

#include "features/product/app_config_providers.h"
#include "core/one_shot.h"
#include "core/state/provider_container.h"
#include "features/course_database/settings_repository.h"
#include "features/game_center/game_center_service.h"
#include "features/game_center/game_center_stats.h"

#include <functional>
#include <memory>

namespace tolva {

using GameCenterStatsLoader = std::function<QCoro::Task<GameCenterStats>()>;

struct GameCenterReport {
    QStringList achievements;
    std::vector<std::pair<QString, qint64>> scores;
    bool operator==(const GameCenterReport &) const = default;
};

namespace game_center_ids {
inline const QString cardsKnown = QStringLiteral("grp.test.quendrel.cards.known");
inline const QString dailyAverage = QStringLiteral("grp.test.quendrel.best.daily.average");
inline const QString cardsMature = QStringLiteral("grp.test.quendrel.cards.mature");
inline const QString bestStreak = QStringLiteral("grp.test.quendrel.best.learning.streak");
inline const QString weeklyLearned = QStringLiteral("grp.test.quendrel.weekly.cards.learned");
inline const QString weeklyReviewed = QStringLiteral("grp.test.quendrel.weekly.cards.reviewed");
inline const QString cardsReviewed = QStringLiteral("grp.test.quendrel.cards.reviewed");
inline constexpr int cardThresholds[] = {5, 10, 25, 40, 50, 75, 100, 125, 150, 175, 200, 250, 500, 750, 1000, 1500, 2000, 2500, 3000};
inline constexpr int streakThresholds[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 25, 50, 75, 100};
QString cardsAchievement(int threshold);
QString streakAchievement(int threshold);
} // namespace game_center_ids

// The achievements and scores of one session, in the order of the identifier table.
GameCenterReport sessionReport(GameCenterSession session, const GameCenterStats &stats);

inline constexpr qint64 kGameCenterSignInLimitMs = 120000;

// Always owned by a shared pointer: a report keeps its reporter alive while it runs (the
// provider makes a new one when the course changes).
class GameCenterReporter : public std::enable_shared_from_this<GameCenterReporter> {
public:
    GameCenterReporter(bool available, SettingsRepositoryPtr settings, std::shared_ptr<GameCenterService> service);

    // Sends the session's report when the switch is on and a player signs in. Reports run one
    // after the other, so that two sessions ending close together both add to the total of
    // reviewed cards.
    QCoro::Task<void> reportSession(GameCenterSession session, GameCenterStatsLoader loadStats, int reviewedCount);
    // False when unavailable; the service's sign-in, limited to 120 s; failures give false.
    QCoro::Task<bool> signIn();
    // At start-up: signs in when the switch is on.
    QCoro::Task<void> signInIfEnabled();
    // Signs in, then shows the leaderboards; false when nobody is signed in.
    QCoro::Task<bool> openLeaderboards();

    bool available() const { return _available; }
    const SettingsRepositoryPtr &settings() const { return _settings; }

private:
    QCoro::Task<void> runReport(GameCenterSession session, GameCenterStatsLoader loadStats, int reviewedCount);
    QCoro::Task<bool> enabled();
    // False without the service, with the switch off, or when nobody signs in.
    QCoro::Task<bool> signInWhenEnabled();
    QCoro::Task<void> addReviewedCards(int count);

    bool _available;
    SettingsRepositoryPtr _settings;
    std::shared_ptr<GameCenterService> _service;
    std::optional<OneShot<>> _lastReport;
};

// The start-up's sign-in; holds the reporter until it ends.
QCoro::Task<void> signInIfEnabled(std::shared_ptr<GameCenterReporter> reporter);

// True when this build offers the game service.
bool gameCenterAvailable(Ref &ref);
extern const Provider<bool> gameCenterAvailableProvider;
extern const Provider<std::shared_ptr<GameCenterReporter>> gameCenterReporterProvider;

// The learner's switch ("isGameServicesEnabled"); false when this build has no game service.
class GameCenter : public AsyncNotifier<bool> {
public:
    QCoro::Task<bool> build() override;
    // Writes the switch, signs in when turning on, then rebuilds.
    QCoro::Task<void> setEnabled(bool enabled);
    // Turns the switch on when it is off, then opens the leaderboards; false when unavailable
    // or nobody is signed in.
    QCoro::Task<bool> open();

private:
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
extern const AsyncNotifierProvider<GameCenter> gameCenterProvider;

// The learner's action that opens the leaderboards (through gameCenterProvider); false when it
// could not, and the caller then explains how to sign in.
QCoro::Task<bool> openGameCenter(ProviderContainer *container);

} // namespace tolva
