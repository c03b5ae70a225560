#include "features/progress/bonus_repository.h"

#include "features/learning/learning_db_fixture.h"
#include "features/learning/learning_repository.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace tolva;
using namespace tolva::test;

namespace {

class BonusRepositoryTest : public LearningDbTest {};

// A card is a bonus card for the learning lists exactly when the unlock can give it: tags are a
// comma-separated list and a tag matches only whole.
TEST_F(BonusRepositoryTest, LearningListsAndUnlockAgreeOnBonusCards)
{
    struct Case {
        qint64 id;
        std::optional<QString> tags;
        bool bonus;
    };
    const std::vector<Case> cases = {
        {1, QStringLiteral("mem"), true},        {2, QStringLiteral("verbs,mem"), true}, {3, QStringLiteral("mem,verbs"), true},
        {4, QStringLiteral("a,mature,b"), true}, {5, QStringLiteral("mature"), true},    {6, QStringLiteral("memory"), false},
        {7, QStringLiteral("nomem"), false},     {8, QStringLiteral("immature"), false}, {9, std::nullopt, false},
        {10, QString(), false},
    };
    std::vector<CardSpec> cards;
    QSet<qint64> bonus;
    QSet<qint64> plain;
    for (const Case &c : cases) {
        CardSpec spec = card(c.id).level(1);
        if (c.tags)
            spec.tags(*c.tags);
        cards.push_back(spec);
        (c.bonus ? bonus : plain).insert(c.id);
    }
    addCards(cards);

    LearningRepository learning(db, false);
    QSet<qint64> offered;
    for (const LearningCard &c : wait(learning.getVirginCards(100, 0, std::nullopt)))
        offered.insert(c.card.id);
    EXPECT_EQ(offered, plain);

    BonusRepository bonuses(db);
    QSet<qint64> unlocked;
    for (const QString &tag : {QStringLiteral("mem"), QStringLiteral("mature")}) {
        while (const auto next = wait(bonuses.unlockNext(tag, 100)))
            unlocked.insert(next->cardId);
    }
    EXPECT_EQ(unlocked, bonus);
}

} // namespace
