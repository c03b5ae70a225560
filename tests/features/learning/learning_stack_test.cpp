/*
 * Tests the learning stack provider, which offers cards for learning in groups of five: chosen
 * cards first, newest choice first, then never-seen cards. Toggling a card writes its state
 * through the repository and updates the list in place. The tests check that learnt cards are
 * never changed by a toggle and that, of quick level changes, only the last one is shown. They
 * also cover the learning steps per language and the JSON resume record, from encoding and
 * decoding to its store. That store keeps the record in the local_param settings and drops cards
 * as they are learnt. SessionTest supplies the container, database helpers and await.
 */
#include "features/learning/learning_stack.h"

#include "core/log.h"
#include "features/course_database/settings_repository.h"
#include "features/learning_screens/learning_resume.h"
#include "features/learning_screens/session_fixture.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class LearningStackTest : public SessionTest {
protected:
    // Cards 1..n at level 1, never seen.
    void addNewCards(int from, int to, qint64 level = 1)
    {
        std::vector<CardSpec> cards;
        for (int id = from; id <= to; ++id)
            cards.push_back(card(id).level(level));
        addCards(cards);
    }
    // Cards to learn, the higher id chosen more recently.
    void chooseToLearn(int from, int to)
    {
        std::vector<StatSpec> stats;
        for (int id = from; id <= to; ++id)
            stats.push_back(stat(id, tstate::toLearn).firstViewTime(1000 + id));
        addStats(stats);
    }
    // Waits for the provider's current list and reduces it to card ids.
    std::vector<qint64> stack() { return ids(await(container->readFuture(learningStackProvider))); }
    // nullopt when the card has no stat row, so a missing row is told apart from any state.
    std::optional<qint64> tState(qint64 id)
    {
        const auto rows = select(QStringLiteral("SELECT tState FROM card_stat WHERE card_id = ?"), {id});
        return rows.empty() ? std::nullopt : rows.front().optInt(QStringLiteral("tState"));
    }
};

TEST_F(LearningStackTest, ChosenCardsFirstThenNewOnes)
{
    addNewCards(1, 20);
    chooseToLearn(11, 13);
    makeContainer();
    // Three chosen cards, newest first (13, 12, 11), are followed by the two lowest new ids to
    // make five.
    EXPECT_EQ(stack(), (std::vector<qint64>{13, 12, 11, 1, 2}));
}

TEST_F(LearningStackTest, EnoughChosenCardsFillTheStackAlone)
{
    addNewCards(1, 20);
    chooseToLearn(11, 17);
    makeContainer();
    // With seven chosen, only the five chosen most recently are shown, and no new card.
    EXPECT_EQ(stack(), (std::vector<qint64>{17, 16, 15, 14, 13}));
}

TEST_F(LearningStackTest, MoreCardsAddsFiveEachTime)
{
    addNewCards(1, 30);
    makeContainer();
    auto &notifier = container->readNotifier(learningStackProvider);
    EXPECT_EQ(stack().size(), 5u);
    EXPECT_TRUE(await(notifier.moreCards()));
    EXPECT_TRUE(await(notifier.moreCards()));
    // Each call adds five cards, so two calls take the stack from 5 to 15.
    EXPECT_EQ(notifier.size(), 15);
    EXPECT_EQ(stack().size(), 15u);
}

TEST_F(LearningStackTest, ToggleExcludesAndChoosesAgainButNeverTouchesLearntCards)
{
    addNewCards(1, 10);
    addStats({stat(9, tstate::passed)});
    makeContainer();
    auto &notifier = container->readNotifier(learningStackProvider);
    const auto first = await(container->readFuture(learningStackProvider));
    ASSERT_EQ(first.front().card.id, 1);

    // Unticking a new card writes the noLearn state, and the list is updated in place rather than
    // reloaded.
    await(notifier.toggleCard(first.front()));
    EXPECT_EQ(tState(1), tstate::noLearn);
    const auto unticked = await(container->readFuture(learningStackProvider));
    EXPECT_FALSE(unticked.front().selected) << "the same list, the card unticked";

    await(notifier.toggleCard(unticked.front()));
    EXPECT_EQ(tState(1), tstate::toLearn);
    const auto ticked = await(container->readFuture(learningStackProvider));
    EXPECT_TRUE(ticked.front().selected);

    await(notifier.toggleCard(ticked.front())); // unticked again
    await(notifier.reloadForNewDeck());
    const auto reloaded = stack();
    // After a reload the excluded card is not offered again as a new card.
    EXPECT_EQ(std::count(reloaded.begin(), reloaded.end(), 1), 0) << "an excluded card does not come back";

    // The learnt card is built by hand, and its passed state must make the toggle a no-op.
    LearningCard learntCard;
    learntCard.card.id = 9;
    learntCard.hasStat = true;
    learntCard.stat->tState = tstate::passed;
    await(notifier.toggleCard(learntCard));
    EXPECT_EQ(tState(9), tstate::passed);
}

// The stack keeps the cards it read; one of them learnt since (in a session, on its card page)
// keeps its learnt state whichever way it is ticked.
TEST_F(LearningStackTest, ToggleLeavesACardLearntSinceTheStackWasRead)
{
    addNewCards(1, 5);
    chooseToLearn(1, 2);
    makeContainer();
    auto &notifier = container->readNotifier(learningStackProvider);
    const LearningRepositoryPtr repo = container->read(learningRepositoryProvider);
    // Rereads the provider each time, so the card's selected flag reflects the latest list.
    auto cardIn = [&](qint64 id) {
        const auto cards = await(container->readFuture(learningStackProvider));
        return *std::find_if(cards.begin(), cards.end(), [id](const LearningCard &c) { return c.card.id == id; });
    };
    // Chooses and learns the card through the repository, outside the stack, leaving the stack's
    // copy stale.
    const auto learnElsewhere = [&](qint64 id) {
        const LearningCard copy = *await(repo->findCard(id));
        await(repo->markCardToLearn(copy));
        await(repo->answerCard(copy, 3));
        ASSERT_EQ(tState(id), tstate::passed);
    };

    // Untick: card 2 is shown ticked, then learnt.
    learnElsewhere(2);
    await(notifier.toggleCard(cardIn(2)));
    EXPECT_EQ(tState(2), tstate::passed);
    EXPECT_TRUE(cardIn(2).selected) << "a learnt card is not unticked";

    // Tick: card 1 is unticked (excluded), then learnt.
    await(notifier.toggleCard(cardIn(1)));
    ASSERT_EQ(tState(1), tstate::noLearn);
    learnElsewhere(1);
    await(notifier.toggleCard(cardIn(1)));
    EXPECT_EQ(tState(1), tstate::passed);
    EXPECT_FALSE(cardIn(1).selected);

    const auto reviews = ids(await(repo->getLearntCards(10)));
    EXPECT_EQ(reviews.size(), 2u) << "both stay among the cards to review";
}

TEST_F(LearningStackTest, OnlyTheLastOfQuickLevelChangesIsShown)
{
    addNewCards(1, 5, 1);
    addNewCards(101, 105, 5);
    addNewCards(201, 205, 9);
    makeContainer();
    auto &notifier = container->readNotifier(learningStackProvider);
    EXPECT_EQ(stack().front(), 1);

    // Both level changes start before either is awaited, so the first reload is superseded.
    auto toFive = notifier.changeLevel(5);
    auto toNine = notifier.changeLevel(9);
    const bool firstResult = await(std::move(toFive));
    const bool secondResult = await(std::move(toNine));
    EXPECT_TRUE(firstResult) << "a superseded reload answers true";
    EXPECT_TRUE(secondResult) << "the new level offers new cards";
    processEvents();
    // Only the level 9 cards remain, and the generation reads 2 after the two changes.
    EXPECT_EQ(stack(), (std::vector<qint64>{201, 202, 203, 204, 205}));
    EXPECT_EQ(notifier.generation(), 2);
}

TEST_F(LearningStackTest, ReloadWithoutNewCardsAnswersFalse)
{
    addNewCards(1, 3);
    chooseToLearn(1, 3);
    makeContainer();
    // All three cards are already chosen and no new card exists, so the reload answers false.
    EXPECT_FALSE(await(container->readNotifier(learningStackProvider).reloadForNewDeck()));
}

TEST(LearningSteps, ArabicHasNoWritingStep)
{
    EXPECT_EQ(learningStepsFor(QStringLiteral("ar")),
              (std::vector<LearningStep>{LearningStep::listenRepeat, LearningStep::memorize, LearningStep::evaluate}));
    // Japanese keeps all four steps.
    EXPECT_EQ(learningStepsFor(QStringLiteral("ja")).size(), 4u);
}

TEST(LearningResumeRecord, EncodesCompactStepThenCards)
{
    // The step comes before the cards in compact JSON, and an empty card list is still written.
    EXPECT_EQ(encodeLearningResume({{1042, 1043, 1077}, LearningStep::write}), QStringLiteral("{\"step\":\"write\",\"cards\":[1042,1043,1077]}"));
    EXPECT_EQ(encodeLearningResume({{}, LearningStep::listenRepeat}), QStringLiteral("{\"step\":\"listenRepeat\",\"cards\":[]}"));
}

TEST(LearningResumeRecord, DecodesOnlyIntegerIdsOfAKnownStep)
{
    struct Case {
        std::optional<QString> text;
        std::optional<LearningResume> expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("{\"step\":\"memorize\",\"cards\":[5,\"x\",6.5,7]}"), LearningResume{{5, 7}, LearningStep::memorize}},
        {QStringLiteral("{\"cards\":[1],\"step\":\"evaluate\"}"), LearningResume{{1}, LearningStep::evaluate}},
        {QStringLiteral("{\"step\":\"dance\",\"cards\":[1]}"), std::nullopt},
        {QStringLiteral("{\"cards\":[1]}"), std::nullopt},
        {QStringLiteral("{\"step\":\"write\",\"cards\":[\"1\"]}"), std::nullopt},
        {QStringLiteral("{\"step\":\"write\",\"cards\":5}"), std::nullopt},
        {QStringLiteral("[1,2]"), std::nullopt},
        {QStringLiteral("{not json"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeLearningResume(c.text), c.expected) << (c.text ? c.text->toStdString() : "none");
}

class LearningResumeTest : public LearningStackTest {};

TEST_F(LearningResumeTest, SaveWritesTheRecordAndReadsBackTheCardsStillToLearn)
{
    addNewCards(1, 5);
    chooseToLearn(1, 3);
    makeContainer();
    auto &store = container->readNotifier(learningResumeProvider);
    // Nothing is stored at first, so the provider starts with no resume point.
    EXPECT_EQ(await(container->readFuture(learningResumeProvider)), std::nullopt);

    LearningRepositoryPtr repo = container->read(learningRepositoryProvider);
    std::vector<LearningCard> path;
    for (qint64 id : {3, 1, 2})
        path.push_back(*await(repo->findCard(id)));
    // The order of the saved path is kept: 3, 1, 2.
    await(store.save(LearningStep::memorize, path));
    EXPECT_EQ(localParam(settings_keys::learningResume), QStringLiteral("{\"step\":\"memorize\",\"cards\":[3,1,2]}"));
    EXPECT_EQ(container->read(learningResumeProvider).value(), (LearningResume{{3, 1, 2}, LearningStep::memorize}));

    await(repo->answerCard(path[1], 3)); // card 1 learnt
    processEvents();
    // Once card 1 is learnt, the store's cards and the provider's record both drop it and keep the
    // rest in order.
    EXPECT_EQ(ids(await(store.cards())), (std::vector<qint64>{3, 2}));
    EXPECT_EQ(await(container->readFuture(learningResumeProvider)), (LearningResume{{3, 2}, LearningStep::memorize}));

    await(repo->answerCard(path[0], 3));
    await(repo->answerCard(path[2], 3));
    processEvents();
    EXPECT_EQ(await(container->readFuture(learningResumeProvider)), std::nullopt);
    EXPECT_FALSE(localParam(settings_keys::learningResume)) << "every card learnt: the stored point is removed";
}

TEST_F(LearningResumeTest, UnreadableRecordIsNoResumeAndStaysUntilCleared)
{
    setLocalParam(settings_keys::learningResume, QStringLiteral("garbage"));
    makeContainer();
    EXPECT_EQ(await(container->readFuture(learningResumeProvider)), std::nullopt);
    // The unreadable text is left in the settings rather than overwritten or removed.
    EXPECT_EQ(localParam(settings_keys::learningResume), QStringLiteral("garbage"));
    await(container->readNotifier(learningResumeProvider).clear());
    EXPECT_FALSE(localParam(settings_keys::learningResume));
}

TEST_F(LearningResumeTest, FailedWriteIsLoggedAndKeepsTheState)
{
    addNewCards(1, 2);
    makeContainer();
    auto &store = container->readNotifier(learningResumeProvider);
    await(container->readFuture(learningResumeProvider));
    const auto card = *await(container->read(learningRepositoryProvider)->findCard(1));
    // Dropping the settings table makes the write fail.
    exec(QStringLiteral("DROP TABLE local_param"));
    LogCapture logs;
    await(store.save(LearningStep::write, {card}));
    // The in-memory record is still updated, and exactly one message with the expected prefix is
    // logged under the learning tag.
    EXPECT_EQ(container->read(learningResumeProvider).value(), (LearningResume{{1}, LearningStep::write}));
    ASSERT_EQ(logs.withTag(QStringLiteral("learning")).size(), 1u);
    EXPECT_TRUE(logs.withTag(QStringLiteral("learning"))[0].message.startsWith(QStringLiteral("reprise du parcours non persistée : ")));
}

} // namespace
