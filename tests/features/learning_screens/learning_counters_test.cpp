/*
 * Tests the providers that turn course database rows into counters: end-of-session figures, cards
 * to learn and review, the card_stat revision, transcription display, reverse learning and
 * unlocked bonuses. Each test lays out its rows through the SessionTest helpers before it builds
 * the container, so every provider starts from that data. Where a later write must show, a
 * listener keeps the provider watched, and processEvents lets the table notices arrive before the
 * next reading.
 */
#include "features/learning/learning_counters.h"
#include "features/learning/learning_repository.h"
#include "features/learning_screens/session_end_stats.h"

#include "features/product/current_course.h"
#include "features/course_database/settings_repository.h"
#include "features/learning_screens/session_fixture.h"
#include "features/progress/progress_providers.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class LearningCountersTest : public SessionTest {
protected:
    // Lays out cards 1..count as passed and due ten days from now, so none counts as due now or
    // tomorrow. The final UPDATE has no WHERE clause, so it sets interval and totalDuration on
    // every card_stat row in the database, not only these. With 120 cards, 36 seconds each sum to
    // 4320, the same figure the first test stores as the application time.
    void addKnownCards(int count, double interval = 3)
    {
        std::vector<CardSpec> cards;
        std::vector<StatSpec> stats;
        for (int id = 1; id <= count; ++id) {
            cards.push_back(card(id));
            // due is in seconds while the clock gives milliseconds, hence the division by 1000
            // before ten days of 86400 seconds are added.
            stats.push_back(stat(id, tstate::passed).due(double(clock->nowMs()) / 1000.0 + 10 * 86400));
        }
        addCards(cards);
        addStats(stats);
        exec(QStringLiteral("UPDATE card_stat SET interval = ?, totalDuration = 36"), {interval});
    }
};

TEST_F(LearningCountersTest, EndSessionStatsProjectTheKnownCardsOverThreeMonthsWithinTheCourse)
{
    // usageSeconds places firstRunTime that far before now. In the first case half a day of use
    // counts as one day: 4320 s / 1 = 4320 per day, and 120 known a day over 90 days would give
    // 120 + 10800, which is capped at the course's 1500 cards. In the second case ten days give
    // 4320 / 10 = 432 s and 12 cards a day, so 120 + 1080.
    struct Case {
        qint64 usageSeconds;
        int knownIn3Months;
        double avgTimeByDay;
    };
    // 120 known cards, 4320 s of learning (the application's foreground time, as Progress and
    // the home count it), in a course of 1500 cards: the projection never goes past the
    // course's cards.
    const std::vector<Case> cases = {{43200, 1500 /* not 120 + 10800 */, 4320.0}, {10 * 86400, 120 + 1080, 432.0}};
    addKnownCards(120);
    setVariable(settings_keys::totalAppTime, QStringLiteral("4320"));
    std::vector<CardSpec> unknown;
    for (int id = 121; id <= 1500; ++id)
        unknown.push_back(card(id));
    addCards(unknown);
    for (const Case &c : cases) {
        // firstRunTime is stored in milliseconds, like the clock.
        setVariable(settings_keys::firstRunTime, QString::number(clock->nowMs() - c.usageSeconds * 1000));
        // Each case gets a new container, so the provider reads this case's firstRunTime instead
        // of a value kept from the case before.
        makeContainer();
        const EndSessionStats stats = await(container->readFuture(endSessionStatsProvider));
        EXPECT_EQ(stats.known, 120);
        EXPECT_EQ(stats.knownIn3Months, c.knownIn3Months);
        EXPECT_DOUBLE_EQ(stats.avgTimeByDaySeconds, c.avgTimeByDay);
        EXPECT_EQ(stats.toReviewNow, 0);
        EXPECT_EQ(stats.toReviewTomorrow, 0);
    }
}

// The end view reads its figures once a session has started (a practice step ends before the
// cards are learnt); the answers that follow show in them as on the home.
TEST_F(LearningCountersTest, EndSessionStatsFollowTheAnswersWrittenAfterTheFirstReading)
{
    addCards({card(1), card(2), card(3)});
    addStats({stat(1, tstate::toLearn), stat(2, tstate::toLearn), stat(3, tstate::toLearn)});
    // Cards still to learn were never answered.
    exec(QStringLiteral("UPDATE card_stat SET reponseNb = 0"));
    makeContainer();
    // Keeps the provider watched, as the end view would, so the reading after the writes below
    // tests that it follows them.
    auto watching = container->listen(endSessionStatsProvider, [](const AsyncValue<EndSessionStats> &) {});
    EXPECT_EQ(await(container->readFuture(endSessionStatsProvider)).known, 0);

    const double nowSeconds = double(clock->nowMs()) / 1000.0;
    // Cards 1 and 2 become answered once, with 20 seconds each, and due in an hour, which the
    // figures count among tomorrow's reviews.
    exec(QStringLiteral("UPDATE card_stat SET tState = 1, reponseNb = 1, totalDuration = 20, due = ? WHERE card_id IN (1, 2)"),
         {nowSeconds + 3600});
    setVariable(settings_keys::totalAppTime, QStringLiteral("40"));
    // Delivers the table notices of these writes before the providers are read again.
    processEvents();
    const EndSessionStats stats = await(container->readFuture(endSessionStatsProvider));
    const ProgressCounters home = await(container->readFuture(progressCountersProvider));
    EXPECT_EQ(stats.known, 2);
    EXPECT_EQ(stats.known, home.known);
    EXPECT_EQ(stats.mature, home.mature);
    EXPECT_EQ(stats.streak, home.streak);
    EXPECT_EQ(stats.toReviewTomorrow, 2);
    EXPECT_DOUBLE_EQ(stats.avgTimeByDaySeconds, 40.0) << "40 seconds of learning over the first day";
    EXPECT_EQ(stats.knownIn3Months, 3) << "2 + 180 at this pace, but the course holds 3 cards";
}

TEST_F(LearningCountersTest, LearningCountsFollowTheCardStates)
{
    addCards({card(1), card(2), card(3)});
    addStats({stat(1, tstate::toLearn), stat(2, tstate::passed).due(0)});
    makeContainer();
    auto watching = container->listen(learningCountsProvider, [](const AsyncValue<LearningCounts> &) {});
    // Card 1 is to learn and card 2, due at time zero, is to review; card 3 has no card_stat row
    // and counts in neither.
    EXPECT_EQ(await(container->readFuture(learningCountsProvider)), (LearningCounts{1, 1}));
    const auto card3 = *await(container->read(learningRepositoryProvider)->findCard(3));
    // Marking card 3 to learn raises only the first count, from 1 to 2.
    await(container->read(learningRepositoryProvider)->markCardToLearn(card3));
    processEvents();
    EXPECT_EQ(await(container->readFuture(learningCountsProvider)), (LearningCounts{2, 1}));
}

TEST_F(LearningCountersTest, CardStatRevisionCountsNotices)
{
    addCards({card(1)});
    makeContainer();
    std::vector<int> seen;
    // Records each value the provider holds; loading states are skipped.
    auto watching = container->listen(cardStatRevisionProvider, [&](const AsyncValue<int> &v) {
        if (v.hasValue())
            seen.push_back(v.value());
    });
    // Three writes go to card_stat, then card, then card_stat again; only the card_stat ones raise
    // the revision.
    exec(QStringLiteral("UPDATE card_stat SET favourite = 1"));
    exec(QStringLiteral("UPDATE card SET level = 2"));
    exec(QStringLiteral("DELETE FROM card_stat"));
    // Waits for two values, then processEvents gives any further notice the chance to add a third
    // entry, which the exact comparison would catch.
    processUntil([&] { return seen.size() >= 2; });
    processEvents();
    EXPECT_EQ(seen, (std::vector<int>{1, 2})) << "the card table is not counted";
}

TEST_F(LearningCountersTest, TranscriptionOnlyForLanguagesThatHaveOne)
{
    struct Case {
        const char *language;
        std::optional<QString> stored;
        bool shown;
    };
    // Russian shows a transcript unless the stored value is "false". Japanese still shows it with
    // "no", so a value other than "false" does not turn it off. Spanish never shows one, whatever
    // is stored.
    const std::vector<Case> cases = {
        {"ru", std::nullopt, true}, {"ru", QStringLiteral("false"), false}, {"ja", QStringLiteral("no"), true},
        {"es", std::nullopt, false}, {"es", QStringLiteral("true"), false},
    };
    for (const Case &c : cases) {
        // With no stored value the row is deleted, so the case before cannot leak its value into
        // this one.
        if (c.stored)
            setVariable(settings_keys::transcriptionEnabled, *c.stored);
        else
            exec(QStringLiteral("DELETE FROM variable WHERE name = ?"), {settings_keys::transcriptionEnabled});
        makeContainer();
        container->readNotifier(targetLanguageProvider).set(QString::fromLatin1(c.language));
        // Loads the stored flag first, so showTranscriptProvider can be read synchronously.
        await(container->readFuture(transcriptionEnabledProvider));
        EXPECT_EQ(container->read(showTranscriptProvider), c.shown) << c.language;
    }
}

TEST_F(LearningCountersTest, ReverseLearningReadsItsTwoVariables)
{
    makeContainer();
    // With neither variable stored, reverse learning is off and the level is -1.
    EXPECT_EQ(await(container->readFuture(reverseLearningProvider)), (ReverseLearning{false, -1}));
    setVariable(settings_keys::reverseLearningEnabled, QStringLiteral("true"));
    setVariable(settings_keys::changeDirectionFromLevel, QStringLiteral("4"));
    // The variables were written after the first reading, so the provider is invalidated to read
    // them again.
    container->invalidate(reverseLearningProvider);
    EXPECT_EQ(await(container->readFuture(reverseLearningProvider)), (ReverseLearning{true, 4}));
}

TEST_F(LearningCountersTest, BonusUnlockedByMatureCardsInReviewAndKnownCardsOtherwise)
{
    // An interval of 30 days makes these three cards mature, which the review bonus depends on.
    addKnownCards(3, 30); // three mature cards
    // Category type 'D' is what makes isDialog true for card 501 below.
    exec(QStringLiteral("INSERT INTO category (id, name, description, type) VALUES ('bonus_1', 'Pack', 'Sub', 'D')"));
    addCards({card(501).level(3).tags(QStringLiteral("mature")).category(QStringLiteral("bonus_1")),
              card(502).level(4).tags(QStringLiteral("mature")), card(601).level(2).tags(QStringLiteral("verbs,mem"))});
    makeContainer();
    const auto review = await(container->readFuture(unlockedBonusProvider(SessionMode::review)));
    ASSERT_TRUE(review);
    EXPECT_EQ(review->cardId, 501);
    EXPECT_EQ(review->name, QStringLiteral("Pack"));
    EXPECT_TRUE(review->isDialog());
    // Unlocking gives card 501 a card_stat row in the notChosen state.
    EXPECT_EQ(scalar(QStringLiteral("SELECT tState FROM card_stat WHERE card_id = 501")), tstate::notChosen);

    const auto learn = await(container->readFuture(unlockedBonusProvider(SessionMode::learnNewCards)));
    ASSERT_TRUE(learn);
    EXPECT_EQ(learn->cardId, 601);

    // After invalidation the review bonus is computed again. With 501 already unlocked, the other
    // mature-tagged card is at level 4, which three mature cards do not unlock.
    invalidateUnlockedBonuses(*container);
    EXPECT_FALSE(await(container->readFuture(unlockedBonusProvider(SessionMode::review)))) << "level 4 is not reached";
}

} // namespace
