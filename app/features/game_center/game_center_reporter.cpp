#include "features/game_center/game_center_reporter.h"

#include "core/database/db_holder.h"
#include "core/log.h"
#include "core/storage/settings_repository.h"

namespace tolva {

QCoro::Task<void> GameCenterReporter::signInIfEnabled()
{
    if (_available)
        _signedIn = true;
    co_return;
}

void GameCenterReporter::reportSession(GameCenterSession session, int count)
{
    if (_available && _signedIn)
        _reports.emplace_back(session, count);
}

QCoro::Task<void> GameCenterReporter::reportSession(GameCenterSession session, GameCenterStatsLoader loadStats, int count)
{
    if (!_available || !_signedIn)
        co_return;
    std::optional<GameCenterStats> stats;
    QString failure;
    try {
        auto loading = loadStats();
        stats = co_await std::move(loading);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("?");
    }
    if (!stats) {
        logWarn(QStringLiteral("game_center"), QStringLiteral("stats unreadable, nothing sent: ") + failure);
        co_return;
    }
    _reportedStats.push_back(*stats);
    reportSession(session, count);
}

QCoro::Task<bool> GameCenterReporter::openLeaderboards()
{
    auto signingIn = signInIfEnabled();
    co_await std::move(signingIn);
    if (!_signedIn)
        co_return false;
    ++_leaderboardsOpened;
    co_return true;
}

bool gameCenterAvailable(Ref &ref)
{
    return ref.watch(appConfigProvider).gameCenterEnabled;
}

const Provider<std::shared_ptr<GameCenterReporter>> gameCenterReporterProvider(
    QStringLiteral("gameCenterReporterProvider"),
    [](Ref &ref) { return std::make_shared<GameCenterReporter>(gameCenterAvailable(ref)); });

const FutureProvider<bool> gameCenterProvider(QStringLiteral("gameCenterProvider"), [](Ref ref) -> QCoro::Task<bool> {
    if (!gameCenterAvailable(ref))
        co_return false;
    watchTables(ref, {QStringLiteral("variable")});
    const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
    auto reading = settings->gameServicesEnabled();
    co_return co_await std::move(reading);
});

QCoro::Task<bool> openGameCenter(ProviderContainer *container)
{
    const auto reporter = container->read(gameCenterReporterProvider);
    if (!container->read(appConfigProvider).gameCenterEnabled)
        co_return false;
    const SettingsRepositoryPtr settings = container->read(settingsRepositoryProvider);
    auto reading = settings->gameServicesEnabled();
    if (!co_await std::move(reading)) {
        auto writing = settings->setVariableBool(settings_keys::gameServicesEnabled, true);
        co_await std::move(writing);
    }
    auto opening = reporter->openLeaderboards();
    co_return co_await std::move(opening);
}

} // namespace tolva
