#include "features/progress/bonus_repository.h"

#include "features/learning_screens/learning_db_fixture.h"
#include "features/exploration/explore_card.h"
#include "features/learning/learning_repository.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace tolva;
using namespace tolva::test;

namespace {

class BonusRepositoryTest : public LearningDbTest {
protected:
    std::optional<qint64> bonusTState(qint64 id)
    {
        const auto rows = select(QStringLiteral("SELECT tState FROM card_stat WHERE card_id = ?"), {id});
        return rows.empty() ? std::nullopt : rows.front().optInt(QStringLiteral("tState"));
    }
    void addCategory(const QString &id, const QString &name, const std::optional<QString> &father, int priority,
                     const std::optional<QString> &type = std::nullopt)
    {
        exec(QStringLiteral("INSERT INTO category (id, name, description, type, father_cat_id, priority) VALUES (?, ?, ?, ?, ?, ?)"),
             {id, name, name + QStringLiteral(" description"), type, father, priority});
    }
};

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

TEST_F(BonusRepositoryTest, UnlocksTheLowestReachedLevelOneCardAtATime)
{
    addCards({card(3).level(30).tags(QStringLiteral("mem")), card(1).level(30).tags(QStringLiteral("mem")),
              card(2).level(50).tags(QStringLiteral("mem")), card(4).level(10).tags(QStringLiteral("mature"))});
    BonusRepository bonuses(db);
    EXPECT_EQ(wait(bonuses.unlockNext(QStringLiteral("mem"), 40))->cardId, 1);
    EXPECT_EQ(wait(bonuses.unlockNext(QStringLiteral("mem"), 40))->cardId, 3);
    EXPECT_EQ(wait(bonuses.unlockNext(QStringLiteral("mem"), 40)), std::nullopt) << "level 50 not reached";
    EXPECT_EQ(bonusTState(2), std::nullopt);
    EXPECT_EQ(wait(bonuses.unlockNext(QStringLiteral("mem"), 50))->cardId, 2);
    EXPECT_EQ(bonusTState(1), -1000) << "unlocked cards stay out of learning";
    EXPECT_EQ(bonusTState(4), std::nullopt) << "a mem unlock never takes a mature bonus";
    EXPECT_EQ(scalar(QStringLiteral("SELECT card_stat_id FROM card WHERE id = 2")), 2);
}

TEST_F(BonusRepositoryTest, ADialogueBonusUnlocksEveryLockedLineOfItsDialogueTogether)
{
    addCategory(QStringLiteral("bonus_130000"), QStringLiteral("Bonus"), std::nullopt, 0);
    addCategory(QStringLiteral("dlg1"), QStringLiteral("At the market"), QStringLiteral("bonus_130000"), 1, QStringLiteral("D"));
    const QString mem = QStringLiteral("mem");
    const QString dialogue = QStringLiteral("dialog_line");
    addCards({card(10).level(20).tags(mem).category(QStringLiteral("dlg1")).typeCard(dialogue),
              card(11).level(20).tags(mem).category(QStringLiteral("dlg1")).typeCard(dialogue),
              card(12).level(20).tags(mem).category(QStringLiteral("dlg1")).typeCard(dialogue),
              card(13).level(20).tags(QStringLiteral("mature")).category(QStringLiteral("dlg1")).typeCard(dialogue),
              card(14).level(25).tags(mem).category(QStringLiteral("dlg1")).typeCard(dialogue)});
    // Another device already unlocked one line: its row stays as it is.
    addStats({stat(11, 2)});
    BonusRepository bonuses(db);
    const auto unlocked = wait(bonuses.unlockNext(mem, 20));
    ASSERT_TRUE(unlocked);
    EXPECT_EQ(*unlocked, (UnlockedBonus{10, QStringLiteral("dlg1"), QStringLiteral("At the market"),
                                        QStringLiteral("At the market description"), QStringLiteral("D")}));
    EXPECT_TRUE(unlocked->isDialog());
    EXPECT_EQ(bonusTState(10), -1000);
    EXPECT_EQ(bonusTState(12), -1000);
    EXPECT_EQ(bonusTState(11), 2) << "insert or ignore";
    EXPECT_EQ(bonusTState(13), std::nullopt) << "another tag";
    EXPECT_EQ(bonusTState(14), std::nullopt) << "another level";
    EXPECT_EQ(wait(bonuses.unlockNext(mem, 20)), std::nullopt);
}

TEST_F(BonusRepositoryTest, PacksCountTheirSubtreeAndCardsShowTheirTextAndLock)
{
    addCategory(QStringLiteral("bonus_130000"), QStringLiteral("Bonus"), std::nullopt, 0);
    addCategory(QStringLiteral("pack_b"), QStringLiteral("Songs"), QStringLiteral("bonus_130000"), 2);
    addCategory(QStringLiteral("pack_a"), QStringLiteral("Proverbs"), QStringLiteral("bonus_130000"), 1);
    addCategory(QStringLiteral("pack_a_sub"), QStringLiteral("More"), QStringLiteral("pack_a"), 1);
    addCards({card(1).level(3).tags(QStringLiteral("mem")).category(QStringLiteral("pack_a")).original(QStringLiteral("  a stitch  ")),
              card(2).level(std::nullopt).category(QStringLiteral("pack_a")).original(QStringLiteral("NOT NEEDED")),
              card(3).level(1).category(QStringLiteral("pack_a")).original(QString()),
              card(4).level(1).tags(QStringLiteral("mem")).category(QStringLiteral("pack_a_sub")),
              card(5).level(1).tags(QStringLiteral("mem")).category(QStringLiteral("pack_b"))});
    addStats({stat(4, -1000), stat(1, -1000)});
    BonusRepository bonuses(db);
    const auto packs = wait(bonuses.bonusPacks());
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].id, QStringLiteral("pack_a"));
    EXPECT_EQ(packs[0].learned, 2);
    EXPECT_EQ(packs[0].total, 4);
    EXPECT_EQ(packs[1].name, QStringLiteral("Songs"));
    EXPECT_EQ(packs[1].learned, 0) << "shown locked";

    const auto cards = wait(bonuses.bonusCards(QStringLiteral("pack_a")));
    EXPECT_EQ(cards, (std::vector<BonusCard>{{2, QStringLiteral("tNOT NEEDED"), false}, {3, QStringLiteral("t"), false}, {1, QStringLiteral("a stitch"), true}}))
        << "no level first, then by level; NOT NEEDED shows the translation";
    setBonusLockLifted(true);
    const auto lifted = wait(bonuses.bonusCards(QStringLiteral("pack_a")));
    setBonusLockLifted(false);
    EXPECT_TRUE(std::all_of(lifted.begin(), lifted.end(), [](const BonusCard &c) { return c.unlocked; }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM card_stat")), 2) << "lifting the lock writes nothing";
}

} // namespace
