/*
 * Keeps the game service's best scores and unlocked achievements in a JSON file in the application
 * support folder, and tells whether the platform offers the service. Each call reads the whole
 * file through readGameCenterRecord and changes the record. write puts it back only when something
 * changed. The provider builds one LocalGameCenter whose page action pushes the game center route
 * through a weakly held router.
 */
#include "features/game_center/game_center_service.h"

#include "core/errors.h"
#include "core/storage/app_directories.h"
#include "core/routing/router.h"
#include "handoff/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {
using GameCenterJson = nlohmann::ordered_json;

// ordered_json keeps the keys in insertion order, so the file lists scores as the record holds
// them.
GameCenterJson gameCenterRecordJson(const GameCenterRecord &record)
{
    GameCenterJson scores = GameCenterJson::object();
    for (const auto &[id, value] : record.bestScores)
        scores[id.toStdString()] = value;
    GameCenterJson achievements = GameCenterJson::array();
    for (const QString &id : record.achievements)
        achievements.push_back(id.toStdString());
    return GameCenterJson{{"scores", scores}, {"achievements", achievements}};
}
} // namespace

GameCenterRecord GameCenterService::record() const
{
    // The base service has no record, so the page built from it has no rows.
    return {};
}

bool platformHasGameService(const QString &productType)
{
    // Compared with QSysInfo::productType() by exact, case-sensitive match.
    static const QStringList withService{QStringLiteral("ios"), QStringLiteral("macos"), QStringLiteral("osx")};
    return withService.contains(productType);
}

bool LocalGameCenter::available() const
{
    return platformHasGameService(QSysInfo::productType());
}

GameCenterRecord readGameCenterRecord(const QString &path)
{
    // A few scores and names; never read through a link or from a pipe.
    const auto bytes = private_files::readRegularFile(path, 1 << 20);
    // When no bytes come back, the record is empty.
    if (!bytes)
        return {};
    // With allow_exceptions false, malformed text parses to a discarded value instead of throwing,
    // so it also gives an empty record.
    const GameCenterJson json = GameCenterJson::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
    GameCenterRecord record;
    if (!json.is_object())
        return record;
    if (const auto scores = json.find("scores"); scores != json.end() && scores->is_object())
        for (const auto &[id, value] : scores->items())
            if (value.is_number_integer())
                record.bestScores.emplace_back(QString::fromStdString(id), value.get<qint64>());
    if (const auto achievements = json.find("achievements"); achievements != json.end() && achievements->is_array())
        for (const auto &id : *achievements)
            if (id.is_string())
                record.achievements.push_back(QString::fromStdString(id.get<std::string>()));
    return record;
}

LocalGameCenter::LocalGameCenter(QString path, std::function<void()> showPage, bool signInSucceeds)
    : _path(std::move(path))
    , _showPage(std::move(showPage))
    , _signInSucceeds(signInSucceeds)
{
}

QCoro::Task<bool> LocalGameCenter::signIn()
{
    co_return _signInSucceeds;
}

QCoro::Task<qint64> LocalGameCenter::playerScore(QString leaderboardId)
{
    // A leaderboard with no stored score counts as 0, so a first reviewed-cards total starts from
    // the count itself.
    for (const auto &[id, value] : readGameCenterRecord(_path).bestScores)
        if (id == leaderboardId)
            co_return value;
    co_return 0;
}

QCoro::Task<void> LocalGameCenter::submitScore(QString leaderboardId, qint64 value)
{
    GameCenterRecord record = readGameCenterRecord(_path);
    auto kept = std::find_if(record.bestScores.begin(), record.bestScores.end(),
                             [&](const auto &entry) { return entry.first == leaderboardId; });
    // Only a higher score replaces the kept best: 40 over 35 is written, while 30 over 35 leaves
    // the file untouched.
    if (kept == record.bestScores.end())
        record.bestScores.emplace_back(leaderboardId, value);
    else if (kept->second < value)
        kept->second = value;
    else
        co_return;
    write(record);
}

QCoro::Task<void> LocalGameCenter::unlock(QString achievementId)
{
    GameCenterRecord record = readGameCenterRecord(_path);
    // Unlocking the same achievement twice writes only once.
    if (record.achievements.contains(achievementId))
        co_return;
    record.achievements.push_back(achievementId);
    write(record);
}

QCoro::Task<void> LocalGameCenter::showLeaderboards()
{
    // With no action set, this does nothing.
    if (_showPage)
        _showPage();
    co_return;
}

void LocalGameCenter::write(const GameCenterRecord &record) const
{
    const std::string text = gameCenterRecordJson(record).dump(2);
    QString reason;
    // A failed replace throws PlatformError carrying the reason given by the file helper.
    if (!private_files::replaceFile(_path, QByteArray::fromStdString(text), &reason))
        throw PlatformError(QStringLiteral("write"), reason);
}

QString gameCenterRecordPath()
{
    return dirs::applicationSupport() + QStringLiteral("/game_center.json");
}

const Provider<std::shared_ptr<GameCenterService>> gameCenterServiceProvider(QStringLiteral("gameCenterServiceProvider"), [](Ref &ref) {
    // The router is read rather than watched, so the service is not rebuilt when the router
    // changes.
    const RouterPtr router = ref.read(routerProvider);
    // Held weakly so the service does not keep the router alive; once the router is gone, the page
    // action does nothing.
    std::weak_ptr<Router> weakRouter = router;
    return std::shared_ptr<GameCenterService>(std::make_shared<LocalGameCenter>(gameCenterRecordPath(), [weakRouter] {
        if (const auto r = weakRouter.lock())
            r->pushPage(kGameCenterRoute);
    }));
});

} // namespace tolva
