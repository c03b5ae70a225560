// The progress tab's figures over a real course database.

#include "features/progress/progress_providers.h"

#include "features/learning_screens/session_fixture.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class ProgressProvidersTest : public SessionTest {};

// Fourteen hours after the first start, of which ten minutes were stored in the application and
// two more run now: "in ... of learning" reads twelve minutes, the paces still divide by the
// time since the first start.
TEST_F(ProgressProvidersTest, LearningTimeIsTheForegroundTimeNotTheTimeSinceTheFirstStart)
{
    setVariable(QStringLiteral("FirstRunTime"), QString::number(clock->nowMs() - 14 * 3'600'000LL));
    setVariable(QStringLiteral("TotalAppTime"), QStringLiteral("600"));
    makeContainer();
    container->read(appForegroundSinceProvider);
    clock->advance(120'000);
    container->readNotifier(appForegroundSinceProvider).touch(clock->now());
    const ProgressDetails details = await(container->readFuture(progressDetailsProvider));
    EXPECT_DOUBLE_EQ(details.learningSeconds, 720.0);
    EXPECT_NEAR(details.usageSeconds, 14 * 3600.0 + 120, 0.001);
}

// The three-month projection adds ninety days at the learner's pace to the cards known, but a
// learner cannot come to know more cards than the course holds: bonus cards and lesson pages,
// which the levels leave out, do not count.
TEST_F(ProgressProvidersTest, TheProjectionNeverExceedsTheCardsOfTheCourse)
{
    std::vector<CardSpec> cards;
    for (int id = 1; id <= 30; ++id)
        cards.push_back(card(id));
    for (int id = 31; id <= 35; ++id)
        cards.push_back(card(id).tags(QStringLiteral("mem")));
    cards.push_back(card(36).typeCard(QStringLiteral("PAGE")));
    addCards(cards);
    std::vector<StatSpec> known;
    for (int id = 1; id <= 20; ++id)
        known.push_back(stat(id, tstate::passed).due(double(clock->nowMs()) / 1000.0 + 86400));
    addStats(known);
    struct Case {
        int daysOfUse;
        int projection;
    };
    // 20 cards in a day: 20 + 1800, more than the 30 cards; 20 cards in 300 days: 0.1 a day.
    for (const Case c : {Case{1, 30}, Case{300, 29}}) {
        setVariable(QStringLiteral("FirstRunTime"), QString::number(clock->nowMs() - c.daysOfUse * 86'400'000LL));
        makeContainer();
        const ProgressDetails details = await(container->readFuture(progressDetailsProvider));
        EXPECT_EQ(details.known, 20);
        EXPECT_EQ(details.projection3Months, c.projection) << c.daysOfUse << " days";
    }
    // Own cards may make the known count larger than the course: the projection never shows less.
    EXPECT_EQ(projectKnownIn3Months(40, 2, 30), 40);
}

} // namespace
