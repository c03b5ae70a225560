#pragma once

// The game service: sign-in, scores on leaderboards, achievements and the page that lists
// them. Ours is local: it keeps the best score of each leaderboard and the unlocked
// achievements in a file of the data folder, and sends nothing anywhere.

#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

struct GameCenterRecord;

class GameCenterService {
public:
    virtual ~GameCenterService() = default;
    // Signs the local player in; answers whether a player is signed in.
    virtual QCoro::Task<bool> signIn() = 0;
    // The player's score on a leaderboard, 0 when there is none.
    virtual QCoro::Task<qint64> playerScore(QString leaderboardId) = 0;
    virtual QCoro::Task<void> submitScore(QString leaderboardId, qint64 value) = 0;
    virtual QCoro::Task<void> unlock(QString achievementId) = 0;
    virtual QCoro::Task<void> showLeaderboards() = 0;
    // What the page of the leaderboards lists.
    virtual GameCenterRecord record() const;
    // Whether the platform has this service at all: without it, nothing offers it.
    virtual bool available() const { return true; }
};

// Whether a platform (QSysInfo::productType()) has a game service: the phone vendor's systems.
bool platformHasGameService(const QString &productType);

// What the local service keeps, in the order things first happened.
struct GameCenterRecord {
    std::vector<std::pair<QString, qint64>> bestScores;
    QStringList achievements;
    bool operator==(const GameCenterRecord &) const = default;
};

// The file's contents; an empty record when it is missing or unreadable.
GameCenterRecord readGameCenterRecord(const QString &path);

class LocalGameCenter final : public GameCenterService {
public:
    // `showPage` opens the page that lists the record.
    LocalGameCenter(QString path, std::function<void()> showPage, bool signInSucceeds = true);

    QCoro::Task<bool> signIn() override;
    QCoro::Task<qint64> playerScore(QString leaderboardId) override;
    // Keeps the larger of the stored and the submitted score.
    QCoro::Task<void> submitScore(QString leaderboardId, qint64 value) override;
    QCoro::Task<void> unlock(QString achievementId) override;
    QCoro::Task<void> showLeaderboards() override;
    GameCenterRecord record() const override { return readGameCenterRecord(_path); }
    // The platform this runs on.
    bool available() const override;

    const QString &path() const { return _path; }

private:
    // Throws PlatformError when the file cannot be written.
    void write(const GameCenterRecord &record) const;

    QString _path;
    std::function<void()> _showPage;
    bool _signInSucceeds;
};

// "game_center.json" in the application-support folder.
QString gameCenterRecordPath();

// The route of the page that lists the record.
inline const QString kGameCenterRoute = QStringLiteral("/progress/game-center");

extern const Provider<std::shared_ptr<GameCenterService>> gameCenterServiceProvider;

} // namespace tolva
