/*
 * Builds ExploreCard records from query rows and learning cards, and reads content conventions
 * from card rows: page kinds, comma-separated tags, bonus locking and titles.
 */
#include "features/exploration/explore_card.h"

#include "features/progress/bonus_repository.h"

namespace tolva {

ExploreCard ExploreCard::fromQuery(const CardWithStat &row)
{
    return {row.card, row.tState};
}

ExploreCard ExploreCard::fromLearningCard(const LearningCard &card)
{
    std::optional<qint64> state;
    if (card.hasStatRow())
        state = card.stat->tState;
    return {card.card, state};
}

bool isPageCard(const CardRow &card)
{
    return card.isPage();
}

bool hasTag(const std::optional<QString> &tags, const QString &tag)
{
    // Wrapping both the list and the tag in commas matches whole items only: "mature,x" holds
    // "mature" but not "mat". An absent list becomes ",," and holds no non-empty tag, and a space
    // after a comma keeps an item from matching.
    const QString list = QLatin1Char(',') + tags.value_or(QString()) + QLatin1Char(',');
    return list.contains(QLatin1Char(',') + tag + QLatin1Char(','));
}

bool isBonusLockedCard(const ExploreCard &card)
{
    // Any learning state, even a negative one, unlocks the card, since only an absent state is
    // tested here.
    if (bonusLockLifted() || card.tState)
        return false;
    return hasTag(card.card.tags, QStringLiteral("mem")) || hasTag(card.card.tags, QStringLiteral("mature"));
}

QString lessonTitle(const CardRow &card)
{
    QString title = card.translation.value_or(QString()).trimmed();
    if (title.isEmpty())
        title = card.original.value_or(QString()).trimmed();
    // The content writes "NOT NEEDED" where a page has no title.
    return title == QStringLiteral("NOT NEEDED") ? QString() : title;
}

} // namespace tolva
