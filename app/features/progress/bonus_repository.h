#pragma once

// Bonus content unlocked by progress: bonus cards carry the tag "mem" (unlocked by the number
// of known cards) or "mature" (by the number of mature cards) and a level, the count to reach.
// A tag is found in the card's comma-separated tags by `cardHasTagSql`, the rule the learning
// lists use to leave bonus cards out.
// Unlocking gives the card a card_stat row in the state "not chosen".

#include "features/course_database/app_database.h"
#include "core/state/provider_container.h"
#include "features/learning/card_query.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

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

// A child of the bonus root with the counts of its subtree.
struct BonusPack {
    QString id;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> type;
    int learned = 0; // cards of the subtree with a card-state row
    int total = 0;

    bool isDialog() const { return type == QStringLiteral("D"); }
    bool operator==(const BonusPack &) const = default;
};

struct BonusCard {
    qint64 id = 0;
    QString text;
    bool unlocked = false;
    bool operator==(const BonusCard &) const = default;
};

// Whether the administration screen lifted the lock of the bonus cards: then every bonus card
// shows as unlocked. The switch is process-wide, off at start, never stored.
bool bonusLockLifted();
void setBonusLockLifted(bool lifted);

// The category whose children are the bonus packs.
inline const QString kBonusRootCategoryId = QStringLiteral("bonus_130000");

class BonusRepository {
public:
    explicit BonusRepository(AppDatabasePtr db)
        : _db(std::move(db))
    {
    }
    // Unlocks the next locked bonus of `tag` whose level `count` has reached (a dialogue line
    // with every locked line of its dialogue), in one transaction; none when there is none.
    QCoro::Task<std::optional<UnlockedBonus>> unlockNext(QString tag, int count) const;
    // The children of the bonus root, in priority order.
    QCoro::Task<std::vector<BonusPack>> bonusPacks() const;
    // The cards of one pack, by level then id; unlocked when they have a card-state row (or
    // while the lock is lifted).
    QCoro::Task<std::vector<BonusCard>> bonusCards(QString categoryId) const;

private:
    AppDatabasePtr _db;
    mutable std::shared_ptr<CardQuery> _cardQuery; // made on first use
};

using BonusRepositoryPtr = std::shared_ptr<BonusRepository>;
extern const Provider<BonusRepositoryPtr> bonusRepositoryProvider;
// Neither list watches tables: they follow the repository and their retries.
extern const FutureProvider<std::vector<BonusPack>> bonusPacksProvider;
extern const FutureFamily<std::vector<BonusCard>, QString> &bonusCardsProvider;

} // namespace tolva
