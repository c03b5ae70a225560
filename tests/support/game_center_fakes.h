#pragma once

// A game service that records every call, for the reporter and the screens that use it. Scores
// read back are the last submitted ones; a held read waits until the test releases it.

#include "core/one_shot.h"
#include "features/game_center/game_center_service.h"

#include <map>

namespace tolva::test {

class RecordingGameCenter final : public GameCenterService {
public:
    QCoro::Task<bool> signIn() override
    {
        ++signIns;
        if (heldSignIn)
            co_return co_await heldSignIn->wait();
        co_return signInSucceeds;
    }
    QCoro::Task<qint64> playerScore(QString leaderboardId) override
    {
        ++scoreReads;
        if (heldScoreRead) {
            const OneShot<> held = *heldScoreRead;
            co_await held.ready();
        }
        const auto found = scores.find(leaderboardId);
        co_return found == scores.end() ? 0 : found->second;
    }
    QCoro::Task<void> submitScore(QString leaderboardId, qint64 value) override
    {
        submitted.emplace_back(leaderboardId, value);
        scores[leaderboardId] = value;
        co_return;
    }
    QCoro::Task<void> unlock(QString achievementId) override
    {
        unlocked.push_back(achievementId);
        co_return;
    }
    QCoro::Task<void> showLeaderboards() override
    {
        ++leaderboardsShown;
        co_return;
    }

    bool submittedTo(const QString &id) const
    {
        return std::any_of(submitted.begin(), submitted.end(), [&](const auto &s) { return s.first == id; });
    }

    bool available() const override { return present; }

    // Whether the platform of the test has the service.
    bool present = true;
    bool signInSucceeds = true;
    std::optional<OneShot<bool>> heldSignIn;
    std::optional<OneShot<>> heldScoreRead;
    int signIns = 0;
    int scoreReads = 0;
    int leaderboardsShown = 0;
    std::map<QString, qint64> scores;
    std::vector<std::pair<QString, qint64>> submitted;
    QStringList unlocked;
};

} // namespace tolva::test
