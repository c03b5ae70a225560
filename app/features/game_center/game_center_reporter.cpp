#include "features/game_center/game_center_reporter.h"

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

bool gameCenterAvailable(Ref &ref)
{
    return ref.watch(appConfigProvider).gameCenterEnabled;
}

const Provider<std::shared_ptr<GameCenterReporter>> gameCenterReporterProvider(
    QStringLiteral("gameCenterReporterProvider"),
    [](Ref &ref) { return std::make_shared<GameCenterReporter>(gameCenterAvailable(ref)); });

} // namespace tolva
