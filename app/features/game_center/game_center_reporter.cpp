#include "features/game_center/game_center_reporter.h"

#include "core/log.h"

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

bool gameCenterAvailable(Ref &ref)
{
    return ref.watch(appConfigProvider).gameCenterEnabled;
}

const Provider<std::shared_ptr<GameCenterReporter>> gameCenterReporterProvider(
    QStringLiteral("gameCenterReporterProvider"),
    [](Ref &ref) { return std::make_shared<GameCenterReporter>(gameCenterAvailable(ref)); });

} // namespace tolva
