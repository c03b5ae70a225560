#pragma once

// Bonus content unlocked by progress: bonus cards carry the tag "mem" (unlocked by the number
// of known cards) or "mature" (by the number of mature cards) and a level, the count to reach.
// A tag is found in the card's comma-separated tags by `cardHasTagSql`, the rule the learning
// lists use to leave bonus cards out.
// Unlocking gives the card a card_stat row in the state "not chosen".

#include "core/database/app_database.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tolva {

struct UnlockedBonus {
    qint64 cardId = 0;
    std::optional<QString> categoryId; // the dialogue of a dialogue bonus
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> type;

    bool isDialog() const { return type == QStringLiteral("D"); }
    bool operator==(const UnlockedBonus &) const = default;
};

class BonusRepository {
public:
    explicit BonusRepository(AppDatabasePtr db)
        : _db(std::move(db))
    {
    }
    // Unlocks the next locked bonus of `tag` whose level `count` has reached (a dialogue line
    // with every locked line of its dialogue), in one transaction; none when there is none.
    QCoro::Task<std::optional<UnlockedBonus>> unlockNext(QString tag, int count) const;

private:
    AppDatabasePtr _db;
};

using BonusRepositoryPtr = std::shared_ptr<BonusRepository>;
extern const Provider<BonusRepositoryPtr> bonusRepositoryProvider;

} // namespace tolva
