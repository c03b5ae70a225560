/*
 * Checks ExplorationRepository directly against the fixture course: the category tree and its
 * hidden kinds, alias resolution, level ids, level and category card lists, tag lookup, folded
 * search with its limit and bonus lock, and child progress. A free-function test covers
 * lessonTitle, isPageCard and isBonusLockedCard. The bonus lock is global state set with
 * setBonusLockLifted, so TearDown and the tests that lift it set it back to false, keeping later
 * tests on the locked default.
 */
#include "features/exploration/exploration_repository.h"

#include "features/exploration/exploration_fixture.h"
#include "features/progress/bonus_repository.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class ExplorationRepositoryTest : public ExplorationTest {
protected:
    void SetUp() override
    {
        ExplorationTest::SetUp();
        buildCourse();
        // Each test gets a fresh repository over the fixture database.
        repo = std::make_shared<ExplorationRepository>(db);
    }
    void TearDown() override
    {
        // The lock setting outlives the fixture, so it is reset here in case a failing test left
        // it lifted.
        setBonusLockLifted(false);
        ExplorationTest::TearDown();
    }
    ExplorationRepositoryPtr repo;
};

TEST_F(ExplorationRepositoryTest, CategoryTreeLeavesOutHiddenKinds)
{
    EXPECT_EQ(idsOf(wait(repo->rootCategories())),
              (QStringList{"11", "10", "12", "userCat_140020"}))
        << "by priority then id; HIDDEN, PACK..., PROMO_PACK and 789937 are not listed";
    EXPECT_EQ(idsOf(wait(repo->subCategories(QStringLiteral("10")))), (QStringList{"pack_13", "13"}));
    // "pack_10" exists only as its target, so it lists the children of 10.
    EXPECT_EQ(idsOf(wait(repo->subCategories(QStringLiteral("pack_10")))), (QStringList{"pack_13", "13"})) << "alias resolved";
    // The learner category with id 1 appears as "90000001".
    EXPECT_EQ(idsOf(wait(repo->subCategories(QStringLiteral("userCat_800")))), (QStringList{"90000001"}))
        << "the learner's categories come from the unified view";
}

TEST_F(ExplorationRepositoryTest, AliasResolution)
{
    struct Case {
        QString id;
        QString resolved;
    };
    // Adds learner category 7 for the case that resolves "pack_90000007" through the view.
    exec(QStringLiteral("INSERT INTO user_category (id, name, father_cat_id) VALUES (7, 'Mine 2', 'userCat_800')"));
    const std::vector<Case> cases = {
        {"pack_13", "pack_13"},  // exists itself
        {"pack_12", "12"},       // only the target exists
        {"pack_99", "pack_99"},  // neither
        {"pack_90000007", "90000007"}, // a learner category through the view
        {"12", "12"},
        {"99", "99"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wait(repo->resolveCategoryAlias(c.id)), c.resolved) << c.id.toStdString();

    EXPECT_EQ(wait(repo->categoryById(QStringLiteral("pack_12")))->id, QStringLiteral("12"));
    EXPECT_EQ(wait(repo->categoryById(QStringLiteral("12")))->name, QStringLiteral("name 12"));
    EXPECT_FALSE(wait(repo->categoryById(QStringLiteral("nope"))).has_value());
}

TEST_F(ExplorationRepositoryTest, LevelOf)
{
    // Only "level_" followed by digits gives a level. A suffix, a prefix, no digits or a minus
    // sign give nothing, and the eleven-digit value does not fit in an int.
    const std::vector<std::pair<QString, std::optional<int>>> cases = {
        {"level_7", 7}, {"level_0", 0}, {"level_12", 12}, {"level_7a", std::nullopt}, {"xlevel_7", std::nullopt},
        {"level_", std::nullopt}, {"level_-1", std::nullopt}, {"level_99999999999", std::nullopt},
    };
    for (const auto &[id, level] : cases)
        EXPECT_EQ(ExplorationRepository::levelOf(id), level) << id.toStdString();
}

TEST_F(ExplorationRepositoryTest, LevelCategoriesNeedTwoCountableCards)
{
    // Level 2 holds one countable card and a wizard card; level 3 two cards and a bonus card.
    EXPECT_EQ(idsOf(wait(repo->levelCategories())), (QStringList{"level_1", "level_3"}));
}

TEST_F(ExplorationRepositoryTest, CardsOfCategoryInLevelOrderWithoutHiddenPages)
{
    const QList<qint64> expected{3, 6, 2, 1, 5}; // no level counts as 0; card 4 is a hidden page
    EXPECT_EQ(idsOf(wait(repo->cardsOfCategory(QStringLiteral("12")))), expected);
    EXPECT_EQ(idsOf(wait(repo->cardsOfCategory(QStringLiteral("pack_12")))), expected);
    const auto cards13 = wait(repo->cardsOfCategory(QStringLiteral("13")));
    ASSERT_EQ(idsOf(cards13), (QList<qint64>{7, 8, 9}));
    // Card 7 has no stat row, card 8 is passed and card 9 is to learn, so an absent stat gives
    // nullopt.
    EXPECT_EQ(cards13[0].tState, std::nullopt);
    EXPECT_EQ(cards13[1].tState, tstate::passed);
    EXPECT_EQ(cards13[2].tState, tstate::toLearn);
}

TEST_F(ExplorationRepositoryTest, CardsOfLevelUseTheCorrectedLevel)
{
    // Card 5 is at level 3 but is a bonus card, so it is left out.
    EXPECT_EQ(idsOf(wait(repo->cardsOfLevel(3, 1, QStringLiteral("travel")))), (QList<qint64>{10, 11})) << "not the bonus card 5";
    // Card 10 speaks at level 1.
    EXPECT_EQ(idsOf(wait(repo->cardsOfLevel(3, 1, QStringLiteral("speak")))), (QList<qint64>{11}));
    // Card 10 joins level 1 through lvlSpeak, and card 4, a hidden page, is kept in level lists
    // even though category lists drop it.
    EXPECT_EQ(idsOf(wait(repo->cardsOfLevel(1, 1, QStringLiteral("speak")))), (QList<qint64>{2, 4, 7, 8, 9, 10, 16}));
    // Level 2 holds cards 1 and 12, and card 12 is the wizard card.
    EXPECT_EQ(idsOf(wait(repo->cardsOfLevel(2, 1, std::nullopt))), (QList<qint64>{1})) << "not the wizard card";
}

TEST_F(ExplorationRepositoryTest, CardsWithAnyTag)
{
    // A lesson carries the tag that it embeds: it is never among its own cards.
    for (const char *kind : {"PAGE", "PAGE_GEN", "PAGE_FULL"})
        exec(QStringLiteral("INSERT INTO card (id, category, level, original, translation, tags, typeCard) "
                            "VALUES ((SELECT MAX(id) + 1 FROM card), '11', 1, 'Lesson b', 'Lesson', 'b', ?)"),
             {QString::fromLatin1(kind)});
    // Duplicates and the empty tag are dropped, giving one entry per tag in first-seen order. Tag
    // a matches card 15 but not "ab" (17) or the hidden page 18. Tag b gives 16 (level 1) before
    // 15 (level 4).
    const TaggedCards tagged = wait(repo->cardsWithAnyTag({"a", "", "b", "a"}));
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(tagged[0].first, QStringLiteral("a"));
    EXPECT_EQ(idsOf(tagged[0].second), (QList<qint64>{15})) << "not \"ab\", not the hidden page";
    EXPECT_EQ(tagged[1].first, QStringLiteral("b"));
    EXPECT_EQ(idsOf(tagged[1].second), (QList<qint64>{16, 15}));

    // Only empty tags give no entries at all.
    EXPECT_TRUE(wait(repo->cardsWithAnyTag({"", ""})).empty());
    // An unknown tag still gets its entry, with an empty list.
    const TaggedCards none = wait(repo->cardsWithAnyTag({"zzz"}));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].second.empty());
}

TEST_F(ExplorationRepositoryTest, SearchFoldsAndPutsExactMatchesFirst)
{
    struct Case {
        QString query;
        QList<qint64> ids;
    };
    const std::vector<Case> cases = {
        // Card 2 equals the folded query, card 13 only contains it (at a lower level); the page
        // 3 and the locked bonus card 5 are dropped.
        {"pate", {2, 13}},
        {"PÂTÉ", {2, 13}},
        {"ete", {6}},
        {"batter", {13}},
        // "ab cd" becomes %AB%20CD%: its escape's percent sign is a wildcard.
        {"ab cd", {14}},
        {"nothing like it", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(wait(repo->searchCards(c.query))), c.ids) << c.query.toStdString();
    // A lone accented letter folds to "e" and still finds "été".
    EXPECT_TRUE(idsOf(wait(repo->searchCards(QStringLiteral("é")))).contains(6));
}

TEST_F(ExplorationRepositoryTest, SearchListsABonusCardOnceItHasAStateOrTheLockIsLifted)
{
    setBonusLockLifted(true);
    // Once the lock is lifted, the bonus card comes after the other matches.
    EXPECT_EQ(idsOf(wait(repo->searchCards(QStringLiteral("pate")))), (QList<qint64>{2, 13, 5}));
    setBonusLockLifted(false);
    // A stat row, even notChosen, unlocks the card while the lock itself stays on.
    addStats({stat(5, tstate::notChosen)});
    EXPECT_EQ(idsOf(wait(repo->searchCards(QStringLiteral("pate")))), (QList<qint64>{2, 13, 5}));
}

TEST_F(ExplorationRepositoryTest, SearchFiltersAfterTheLimit)
{
    // Cards 1001 to 1100 are all locked bonus cards at level 0, and card 2000 at level 5 would
    // match if it were read past them.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                        "INSERT INTO card (id, category, level, original, translation, tags) "
                        "SELECT 1000 + i, '11', 0, 'motbonus', 'x', 'mem' FROM n"));
    exec(QStringLiteral("INSERT INTO card (id, category, level, original, translation) VALUES (2000, '11', 5, 'motbonus', 'y')"));
    EXPECT_TRUE(wait(repo->searchCards(QStringLiteral("motbonus"))).empty())
        << "the 100 rows were all locked bonus cards; the card beyond the limit is not read";
}

TEST_F(ExplorationRepositoryTest, ChildCategoriesProgress)
{
    // Cards still to learn were never answered (the fixture's rows all say two answers).
    exec(QStringLiteral("UPDATE card_stat SET reponseNb = 0 WHERE tState < 0"));
    const CategoryProgressMap progress = wait(repo->childCategoriesProgress(QStringLiteral("10")));
    // Category 13 counts card 8 of its three; hidden category 14 is still counted, with card 19
    // unanswered.
    EXPECT_EQ(progress, (CategoryProgressMap{{"13", {1, 3}}, {"14", {0, 1}}})) << "pack_13 has no cards";
    EXPECT_EQ(wait(repo->childCategoriesProgress(QStringLiteral("pack_10"))), progress);
    // Category 12 has no children.
    EXPECT_TRUE(wait(repo->childCategoriesProgress(QStringLiteral("12"))).empty());
}

TEST(ExploreCardTest, Conventions)
{
    auto row = [](std::optional<QString> original, std::optional<QString> translation, std::optional<QString> typeCard = std::nullopt) {
        CardRow r;
        r.id = 1;
        r.original = std::move(original);
        r.translation = std::move(translation);
        r.typeCard = std::move(typeCard);
        return r;
    };
    // The trimmed translation is the title, and the original is used when the translation is
    // empty. "NOT NEEDED" on either side, together with an empty translation or on its own, gives
    // no title.
    EXPECT_EQ(lessonTitle(row(QStringLiteral("NOT NEEDED"), QStringLiteral("  "))), QString());
    EXPECT_EQ(lessonTitle(row(QStringLiteral(" x "), QStringLiteral(" Title "))), QStringLiteral("Title"));
    EXPECT_EQ(lessonTitle(row(QStringLiteral(" Word "), std::nullopt)), QStringLiteral("Word"));
    EXPECT_EQ(lessonTitle(row(std::nullopt, std::nullopt)), QString());
    EXPECT_EQ(lessonTitle(row(QStringLiteral("x"), QStringLiteral("NOT NEEDED"))), QString());

    // Only these three exact, case-sensitive types count as pages.
    for (const char *type : {"PAGE", "PAGE_GEN", "PAGE_FULL"})
        EXPECT_TRUE(isPageCard(row({}, {}, QString::fromLatin1(type)))) << type;
    for (const char *type : {"page", "GENERATED_RECAP", ""})
        EXPECT_FALSE(isPageCard(row({}, {}, QString::fromLatin1(type)))) << type;
    EXPECT_FALSE(isPageCard(row({}, {})));

    struct Case {
        std::optional<QString> tags;
        std::optional<qint64> tState;
        bool locked;
    };
    // The card is locked when "mem" or "mature" is a whole tag and there is no state. "memory"
    // does not match, and any state unlocks the card.
    const std::vector<Case> cases = {
        {QStringLiteral("mem"), std::nullopt, true},       {QStringLiteral("a,mature"), std::nullopt, true},
        {QStringLiteral("memory"), std::nullopt, false},   {QStringLiteral("mem"), tstate::notChosen, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        CardRow r = row({}, {});
        r.tags = c.tags;
        EXPECT_EQ(isBonusLockedCard(ExploreCard{r, c.tState}), c.locked) << c.tags.value_or("null").toStdString();
    }
    // Lifting the lock unlocks a bonus card with no state. The lock is reset afterwards so later
    // tests see it on.
    setBonusLockLifted(true);
    CardRow bonus = row({}, {});
    bonus.tags = QStringLiteral("mem");
    EXPECT_FALSE(isBonusLockedCard(ExploreCard{bonus, std::nullopt}));
    setBonusLockLifted(false);
}

} // namespace
