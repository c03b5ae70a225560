/*
 * Checks the providers that expose the exploration queries through a container: a value is read by
 * awaiting readFuture, a listener keeps a provider alive so that writes recompute it, and
 * settlesTo runs the event loop until a recomputed value meets a condition. SetUp builds the
 * course before making the container. The tests cover the learner's lists, alias and level ids,
 * blank search, and which providers follow card-state and category writes and which keep their
 * value until invalidated or disposed.
 */
#include "features/exploration/exploration_providers.h"

#include "features/course_database/settings_repository.h"
#include "features/exploration/exploration_fixture.h"
#include "features/learning/learning_repository.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class ExplorationProvidersTest : public ExplorationTest {
protected:
    void SetUp() override
    {
        ExplorationTest::SetUp();
        buildCourse();
        makeContainer();
    }

    template <class P>
    auto value(const P &provider)
    {
        // Waits for the provider's value, loading it if it is not cached yet.
        return await(container->readFuture(provider));
    }

    // Runs the event loop until the provider holds fresh data that satisfies `done`.
    template <class P, class F>
    bool settlesTo(const P &provider, F done)
    {
        return processUntil([&] {
            const auto &v = container->read(provider);
            // A value that is still refreshing is skipped, so a stale value kept during a reload
            // cannot satisfy done too early.
            return v.hasValue() && !v.isRefreshing() && done(v.value());
        });
    }
};

TEST_F(ExplorationProvidersTest, UsefulListsReadTheLearnersCards)
{
    struct Case {
        QString id;
        QList<qint64> ids;
    };
    // Lesson pages PAGE and PAGE_GEN are left out, PAGE_FULL (card 20) is not.
    const std::vector<Case> cases = {
        {category_ids::noLearn, {10}},       {category_ids::toLearn, {9}},      {category_ids::learning, {8, 20}},
        {category_ids::toReview, {8}},       {category_ids::favourite, {10}},
    };
    for (const Case &c : cases) {
        const auto cards = value(categoryCardsProvider(c.id));
        EXPECT_EQ(idsOf(cards), c.ids) << c.id.toStdString();
        for (const auto &card : cards)
            EXPECT_TRUE(card.tState.has_value()) << c.id.toStdString();
    }
    // Card 8 comes first in the learning list, and its state is carried through.
    EXPECT_EQ(value(categoryCardsProvider(category_ids::learning)).front().tState, tstate::passed);
}

TEST_F(ExplorationProvidersTest, CategoryCardsByKindOfId)
{
    // "pack_12" resolves to 12 and keeps the repository's level order.
    EXPECT_EQ(idsOf(value(categoryCardsProvider(QStringLiteral("pack_12")))), (QList<qint64>{3, 6, 2, 1, 5}));
    EXPECT_EQ(idsOf(value(categoryCardsProvider(QStringLiteral("level_3")))), (QList<qint64>{10, 11}));
    // The learner's objective and level come from the settings.
    exec(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES ('learningObjective', 'speak')"));
    // Writing the setting does not update the cached list by itself, so the provider is
    // invalidated and the next read runs the query again.
    container->invalidate(categoryCardsProvider(QStringLiteral("level_3")));
    // Card 10 speaks at level 1, so under the speak objective it leaves level 3.
    EXPECT_EQ(idsOf(value(categoryCardsProvider(QStringLiteral("level_3")))), (QList<qint64>{11}));

    // level_2 is missing because it holds one countable card next to the wizard card.
    EXPECT_EQ(idsOf(value(subCategoriesProvider(QStringLiteral("userCat_140020")))), (QStringList{"level_1", "level_3"}));
    EXPECT_EQ(idsOf(value(subCategoriesProvider(QStringLiteral("10")))), (QStringList{"pack_13", "13"}));
    EXPECT_EQ(value(categoryByIdProvider(QStringLiteral("pack_12")))->id, QStringLiteral("12"));
}

TEST_F(ExplorationProvidersTest, BlankSearchAnswersAtOnce)
{
    // A blank or whitespace-only query has a value at the first read, with no query run.
    for (const QString &query : {QString(), QStringLiteral("   ")}) {
        const auto &v = container->read(searchResultsProvider(query));
        ASSERT_TRUE(v.hasValue()) << "no statement, no wait";
        EXPECT_TRUE(v.value().empty());
    }
    // A real query is loading at first. The surrounding spaces are trimmed, giving the same result
    // as "pate".
    EXPECT_TRUE(container->read(searchResultsProvider(QStringLiteral(" pate "))).isLoading());
    EXPECT_EQ(idsOf(value(searchResultsProvider(QStringLiteral(" pate ")))), (QList<qint64>{2, 13}));
}

// A card-state write recomputes the category lists, the embedded cards and the progress; the
// search keeps its results. A category write recomputes the tree.
TEST_F(ExplorationProvidersTest, RecomputationAfterWrites)
{
    // Cards still to learn were never answered (the fixture's rows all say two answers).
    exec(QStringLiteral("UPDATE card_stat SET reponseNb = 0 WHERE tState < 0"));
    // Embedded cards for the tags a and b. Entry [1] is tag b, whose last card is 15.
    const QString key = QStringLiteral("a,b");
    // Each listener keeps its provider alive, so the writes below recompute these values instead
    // of dropping them.
    auto s1 = container->listen(categoryCardsProvider(QStringLiteral("12")), [](const auto &) {});
    auto s2 = container->listen(childCategoriesProgressProvider(QStringLiteral("10")), [](const auto &) {});
    auto s3 = container->listen(embeddedCardsProvider(key), [](const auto &) {});
    auto s4 = container->listen(searchResultsProvider(QStringLiteral("pate")), [](const auto &) {});
    auto s5 = container->listen(rootCategoriesProvider, [](const auto &) {});
    auto s6 = container->listen(subCategoriesProvider(QStringLiteral("10")), [](const auto &) {});
    // Index 2 of category 12 is card 2 (order 3, 6, 2, 1, 5), which has no state before the
    // writes.
    EXPECT_EQ(value(categoryCardsProvider(QStringLiteral("12")))[2].tState, std::nullopt);
    // Category 13 counts one of its three cards before the writes and two after card 9 is set to
    // state 2.
    EXPECT_EQ(value(childCategoriesProgressProvider(QStringLiteral("10"))).at("13"), (CategoryProgress{1, 3}));
    EXPECT_EQ(value(embeddedCardsProvider(key))[1].second.back().tState, std::nullopt);
    EXPECT_EQ(value(searchResultsProvider(QStringLiteral("pate"))).front().tState, std::nullopt);
    EXPECT_EQ(value(rootCategoriesProvider).size(), 4u);

    auto repo = container->read(learningRepositoryProvider);
    // Cards 2 and 15 are marked through the repository, the write path that the card-state lists
    // follow.
    wait(repo->markCardToLearn(*wait(repo->findCard(2))));
    wait(repo->markCardToLearn(*wait(repo->findCard(15))));
    exec(QStringLiteral("UPDATE card_stat SET tState = 2 WHERE card_id = 9"));

    EXPECT_TRUE(settlesTo(categoryCardsProvider(QStringLiteral("12")), [](const auto &cards) { return cards[2].tState == tstate::toLearn; }));
    EXPECT_TRUE(settlesTo(childCategoriesProgressProvider(QStringLiteral("10")),
                          [](const auto &p) { return p.at("13") == CategoryProgress{2, 3}; }));
    EXPECT_TRUE(settlesTo(embeddedCardsProvider(key), [](const auto &t) { return t[1].second.back().tState == tstate::toLearn; }));
    // Lets any pending recomputation run before checking that the search kept its old result.
    processEvents();
    EXPECT_EQ(container->read(searchResultsProvider(QStringLiteral("pate"))).value().front().tState, std::nullopt)
        << "search results do not follow card states";

    exec(QStringLiteral("INSERT INTO category (id, name, father_cat_id, priority) VALUES ('30', 'New', NULL, 9)"));
    // A new root category is picked up by the tree without an explicit invalidation.
    EXPECT_TRUE(settlesTo(rootCategoriesProvider, [](const auto &rows) { return rows.size() == 5; }));
    exec(QStringLiteral("INSERT INTO category (id, name, father_cat_id, priority) VALUES ('31', 'Sub', '10', 9)"));
    processEvents();
    // The new child of 10 is not seen yet, because subcategory lists stay cached until
    // invalidated.
    EXPECT_EQ(container->read(subCategoriesProvider(QStringLiteral("10"))).value().size(), 2u) << "kept until invalidated";
    // Refreshes both the subcategory list and the search, which then shows card 2 as to learn.
    invalidateExplorationLists(*container);
    EXPECT_TRUE(settlesTo(subCategoriesProvider(QStringLiteral("10")), [](const auto &rows) { return rows.size() == 3; }));
    EXPECT_TRUE(settlesTo(searchResultsProvider(QStringLiteral("pate")),
                          [](const auto &cards) { return cards.front().tState == tstate::toLearn; }));
}

TEST_F(ExplorationProvidersTest, EmbeddedCardsAreDroppedWithTheirPage)
{
    const QString key = QStringLiteral("b");
    {
        // The block ends the listener, so after processEvents the provider is disposed and its
        // value is dropped.
        auto listening = container->listen(embeddedCardsProvider(key), [](const auto &) {});
        EXPECT_EQ(idsOf(value(embeddedCardsProvider(key)).front().second), (QList<qint64>{16, 15}));
    }
    processEvents();
    exec(QStringLiteral("DELETE FROM card WHERE id = 16"));
    auto listening = container->listen(embeddedCardsProvider(key), [](const auto &) {});
    // The second listener reads the table again and no longer sees the deleted card 16.
    EXPECT_EQ(idsOf(value(embeddedCardsProvider(key)).front().second), (QList<qint64>{15})) << "read again after disposal";
}

} // namespace
