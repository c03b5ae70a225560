#pragma once

// The card record of every browsing list, and the content conventions read from card rows:
// lesson pages, bonus cards, titles.

#include "features/cards/card_row.h"
#include "features/learning/card_query.h"
#include "features/learning/learning_repository.h"

#include <QString>

#include <optional>

namespace tolva {

// A card and its learning state (card_stat.tState), absent when the card has no card_stat row.
struct ExploreCard {
    CardRow card;
    std::optional<qint64> tState;

    static ExploreCard fromQuery(const CardWithStat &row);
    static ExploreCard fromLearningCard(const LearningCard &card);

    bool operator==(const ExploreCard &) const = default;
};

// "PAGE", "PAGE_GEN" and "PAGE_FULL" are lesson pages.
bool isPageCard(const CardRow &card);

// A bonus card (tag mem or mature) is locked until it has a learning state, unless the
// administration screen lifted the lock (bonusLockLifted).
bool isBonusLockedCard(const ExploreCard &card);

// Whether the comma-separated tag list holds `tag` as a whole item.
bool hasTag(const std::optional<QString> &tags, const QString &tag);

// The card's title: its translation, else its original; "NOT NEEDED" means no title.
QString lessonTitle(const CardRow &card);

} // namespace tolva
