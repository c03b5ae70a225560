// The home's providers over a real course database: a finished review session, the foreground
// time of a pause and the settings reach the home's state and figures.

#include "features/home_screens/home_providers.h"

#include "features/course_database/settings_repository.h"
#include "core/widgets/tolva_async_view.h"
#include "features/home_screens/home_screen_model.h"
#include "features/home_screens/next_step_home_model.h"
#include "features/learning/learning_counters.h"
#include "features/learning_screens/learning_session.h"
#include "features/learning_screens/session_end_stats.h"
#include "features/learning_screens/review_quota.h"
#include "features/learning_screens/session_fixture.h"
#include "features/progress/progress_providers.h"
#include "support/database_traffic.h"
#include "support/recording_sync_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

using namespace tolva;
using namespace tolva::test;

namespace {

class HomeProvidersTest : public SessionTest {
protected:
    // Learnt cards due an hour ago.
    void addDueCards(int count)
    {
        std::vector<CardSpec> cards;
        std::vector<StatSpec> stats;
        const double nowSeconds = double(clock->nowMs()) / 1000.0;
        for (int id = 1; id <= count; ++id) {
            cards.push_back(card(id).original(QStringLiteral("w%1").arg(id)));
            stats.push_back(stat(id, tstate::passed).due(nowSeconds - 3600));
        }
        addCards(cards);
        addStats(stats);
    }
    // A review session of three "good" answers, the learner active throughout; the session's
    // screen stays while the caller keeps what this returns.
    auto reviewThreeCardsTwentySecondsApart()
    {
        auto screen = container->listen(learningSessionProvider, [](const LearningSessionState &) {});
        auto &session = container->readNotifier(learningSessionProvider);
        await(session.start(SessionMode::review));
        for (int i = 0; i < 3; ++i) {
            clock->advance(20'000);
            container->readNotifier(appForegroundSinceProvider).touch(clock->now());
            await(session.answer(3));
        }
        EXPECT_TRUE(processUntil([&] { return container->read(reviewQuotaUsedProvider); }));
        processEvents();
        return screen;
    }
    HomeState homeState() { return await(container->readFuture(homeStateProvider)); }
    HomeProgress homeProgress() { return await(container->readFuture(homeProgressProvider)); }
};

// Tuesday 12 May 2026, 10:00.
TEST_F(HomeProvidersTest, ASessionEndLeavesTheStatisticsTheHomeReads)
{
    addDueCards(3);
    setVariable(QStringLiteral("timeToSpendForDay"), QStringLiteral("10"));
    makeContainer();
    EXPECT_EQ(homeState(), HomeState(HomeReviewsDue{3}));
    HomeProgress before = homeProgress();
    EXPECT_EQ(before.known, 3);
    EXPECT_EQ(before.streak, 0);
    EXPECT_EQ(before.todayIndex, 1);
    EXPECT_EQ(before.weekValues, (std::array<std::optional<int>, 7>{0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(before.dailyGoal, (DailyGoal{0, 10}));
    EXPECT_EQ(before.dueWithinDay, 3);

    const auto screen = reviewThreeCardsTwentySecondsApart();

    EXPECT_EQ(homeState(), HomeState(HomeAllDone{})) << "nothing left to review";
    const HomeProgress after = homeProgress();
    EXPECT_EQ(after.known, 3);
    EXPECT_EQ(after.streak, 1);
    EXPECT_EQ(after.weekActivity, (std::array<bool, 7>{false, true, false, false, false, false, false}));
    EXPECT_EQ(after.weekValues, (std::array<std::optional<int>, 7>{0, 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(after.dailyGoal, (DailyGoal{1, 10})) << "a minute of foreground time, not yet stored";

    // A pause stores the day's foreground time; the goal keeps counting it.
    await(recordForegroundTime(container.get()));
    EXPECT_EQ(select(QStringLiteral("SELECT value FROM stat WHERE name = 'dailyAppTime'")).at(0).textValue(QStringLiteral("value")),
              QStringLiteral("60"));
    EXPECT_EQ(homeProgress().dailyGoal, (DailyGoal{1, 10}));
}

// One figure of learning time per day on the three screens that show it: the end of the
// session ("at … a day"), Progress ("in … of learning") and the home's daily goal, whether
// the time is still running or stored by a pause. The answers' thinking time (a minute here)
// is not that figure.
TEST_F(HomeProvidersTest, TheSessionEndProgressAndHomeShowOneLearningTime)
{
    addDueCards(3);
    setVariable(QStringLiteral("timeToSpendForDay"), QStringLiteral("10"));
    makeContainer();
    EXPECT_EQ(homeProgress().dailyGoal, (DailyGoal{0, 10}));
    // Two minutes on the home, then three answers twenty seconds apart.
    clock->advance(120'000);
    container->readNotifier(appForegroundSinceProvider).touch(clock->now());
    const auto screen = reviewThreeCardsTwentySecondsApart();

    for (const char *moment : {"running", "stored"}) {
        if (moment == std::string_view("stored"))
            await(recordForegroundTime(container.get()));
        const EndSessionStats end = await(container->readFuture(endSessionStatsProvider));
        const ProgressDetails progress = await(container->readFuture(progressDetailsProvider));
        const HomeProgress home = homeProgress();
        EXPECT_DOUBLE_EQ(end.avgTimeByDaySeconds, 180.0) << moment;
        EXPECT_DOUBLE_EQ(progress.learningSeconds, end.avgTimeByDaySeconds) << moment << ": a first day counts as one";
        ASSERT_TRUE(home.dailyGoal) << moment;
        EXPECT_EQ(home.dailyGoal->minutesToday, int(end.avgTimeByDaySeconds) / 60) << moment;
    }
}

TEST_F(HomeProvidersTest, ResumeBacklogAndFirstLaunch)
{
    makeContainer();
    EXPECT_EQ(homeState(), HomeState(HomeFirstLaunch{}));

    addDueCards(75);
    container->invalidate(progressCountersProvider);
    container->invalidate(learningCountsProvider);
    EXPECT_EQ(homeState(), HomeState(HomeBacklog{50, 75, 2}));

    addCards({card(101), card(102)}); // not learnt yet
    setLocalParam(settings_keys::learningResume, QStringLiteral("{\"step\":\"write\",\"cards\":[101,102]}"));
    container->invalidate(learningResumeProvider);
    const HomeState resumed = homeState();
    ASSERT_TRUE(resumed.as<HomeResume>());
    EXPECT_EQ(*resumed.as<HomeResume>(), (HomeResume{2, 3, 4}));
}

TEST_F(HomeProvidersTest, ProfileFirstNameAndLessons)
{
    setVariable(QStringLiteral("learningObjective"), QString());
    setVariable(QStringLiteral("Level"), QStringLiteral("3"));
    setVariable(QStringLiteral("timeToSpendForDay"), QStringLiteral("soon"));
    setLocalParam(QStringLiteral("firstname"), QStringLiteral("  Ana  "));
    exec(QStringLiteral("INSERT INTO category (id, name, type, priority) VALUES ('topics', 'Topics', 'THEME', 1), "
                        "('lessons', 'Lessons', 'lesson', 2)"));
    makeContainer();
    EXPECT_EQ(await(container->readFuture(homeProfileProvider)), (HomeProfile{3, std::nullopt, std::nullopt}));
    EXPECT_EQ(await(container->readFuture(homeFirstNameProvider)), QStringLiteral("Ana"));
    const auto lessons = await(container->readFuture(homeLessonsCategoryProvider));
    ASSERT_TRUE(lessons);
    EXPECT_EQ(lessons->id, QStringLiteral("lessons"));
}

// The home on screen when a session ends reads all it shows again (the counters, the streak,
// the week, the next step) in one job to the database worker and one event back, and so does
// the home of a later start; the next-step home as the classic one.
TEST_F(HomeProvidersTest, TheHomeAfterASessionAndAtAStartReadsInOneJobAndOneEventBack)
{
    struct Case {
        const char *name;
        bool nextStep;
        std::function<std::unique_ptr<QObject>(ProviderContainer *)> open;
        std::function<bool(QObject &)> shown;
    };
    const Case cases[] = {
        {"next-step home", true, [](ProviderContainer *c) { return std::make_unique<NextStepHomeModel>(nullptr, c); },
         [](QObject &m) { return static_cast<NextStepHomeModel &>(m).shown() == int(TolvaAsyncViewState::Data); }},
        {"classic home", false, [](ProviderContainer *c) { return std::make_unique<HomeScreenModel>(nullptr, c); },
         [](QObject &m) { return static_cast<HomeScreenModel &>(m).classicShown() == int(TolvaAsyncViewState::Data); }},
    };
    addDueCards(3);
    setVariable(QStringLiteral("timeToSpendForDay"), QStringLiteral("10"));
    const QSet<QString> written{QStringLiteral("card_stat"), QStringLiteral("card"), QStringLiteral("stat"), QStringLiteral("variable")};
    for (const Case &c : cases) {
        exec(QStringLiteral("UPDATE card_stat SET due = ?"), {double(clock->nowMs()) / 1000.0 - 3600});
        // The background synchronisation that a session's end starts is recorded, not run: it
        // is no part of the home.
        makeContainer(c.nextStep, {recordingSyncControllerOverride()});
        std::unique_ptr<QObject> home = c.open(container.get());
        ASSERT_TRUE(processUntil([&] { return c.shown(*home); })) << c.name;
        {
            const auto screen = reviewThreeCardsTwentySecondsApart();
            // Until the end of the session has written all it writes.
            ASSERT_TRUE(settleDatabase(DatabaseTraffic{})) << c.name;
        }
        // What the end of a session does once its statistics are written.
        DatabaseTraffic before = databaseTraffic();
        container->invalidate(reviewBatchProvider);
        db->tableUpdates().deliver(written);
        ASSERT_TRUE(settleDatabase(before)) << c.name;
        const DatabaseTraffic refreshed = databaseTraffic() - before;
        EXPECT_EQ(refreshed.jobs, 1u) << c.name;
        EXPECT_EQ(refreshed.events, 1u) << c.name;
        EXPECT_TRUE(c.shown(*home)) << c.name;

        // A start two hours later: the review quota is over, the batch reads the last review.
        home.reset();
        clock->advance(2 * 3600 * 1000);
        makeContainer(c.nextStep, {recordingSyncControllerOverride()});
        before = databaseTraffic();
        home = c.open(container.get());
        ASSERT_TRUE(processUntil([&] { return c.shown(*home); })) << c.name;
        ASSERT_TRUE(settleDatabase(before)) << c.name;
        const DatabaseTraffic started = databaseTraffic() - before;
        EXPECT_EQ(started.jobs, 1u) << c.name << ", a later start";
        EXPECT_EQ(started.events, 1u) << c.name << ", a later start";
        home.reset();
    }
    EXPECT_EQ(homeState(), HomeState(HomeAllDone{}));
    EXPECT_EQ(homeProgress().streak, 1);
}

} // namespace
