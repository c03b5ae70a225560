#pragma once

// The page of the game service ("/progress/game-center"): the best score of each leaderboard
// and the achievements unlocked, as the local service keeps them.

#include "core/state/provider_scope.h"
#include "features/game_center/game_center_service.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class AppLocalizations;

struct GameCenterRow {
    QString kind; // "score" or "achievement"
    QString title;
    QString value;
    bool operator==(const GameCenterRow &) const = default;
};

// Scores in the order of the leaderboards, then achievements in the order of their thresholds.
std::vector<GameCenterRow> gameCenterRows(const AppLocalizations &texts, const GameCenterRecord &record);

class GameCenterScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
public:
    explicit GameCenterScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QAbstractItemModel *rows() const;
    bool empty() const;
    Q_INVOKABLE void reload();

signals:
    void changed();

private:
    class Rows;
    Rows *_rows;
};

} // namespace tolva
