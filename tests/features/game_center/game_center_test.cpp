/*
 * Checks how a finished session becomes Game Center achievements and scores, and how those reach a
 * game service. The pure `sessionReport` mapping is checked on its own. `GameCenterReporter` is
 * checked in a `ScreenModelWorld` whose service provider returns one `RecordingGameCenter`, so
 * each test can inspect sign-ins, reads, submissions and unlocks afterwards. The switch variable,
 * report serialization, failing statistics and the sign-in time limit are covered. Further tests
 * cover `openGameCenter`, platform availability, the file-backed `LocalGameCenter` and the rows of
 * the Game Center page.
 */
#include "core/clock.h"
#include "core/log.h"
#include "features/game_center/game_center_reporter.h"
#include "features/game_center/game_center_screen_model.h"
#include "support/screen_model_world.h"
#include "l10n/app_localizations.h"
#include "support/game_center_fakes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

namespace ids = game_center_ids;

TEST(GameCenterReport, AchievementsAndScoresFollowTheThresholds)
{
    // One row per scenario: the session kind and stats go in, and the exact achievement ids and
    // (leaderboard, value) pairs must come out in order.
    struct Case {
        const char *name;
        GameCenterSession session;
        GameCenterStats stats;
        QStringList achievements;
        std::vector<std::pair<QString, qint64>> scores;
    };
    // Forty known cards unlock every cards achievement up to 40 (5, 10, 25, 40). A daily average
    // of 1.26 is submitted as 13, that is, in tenths and rounded. A known count of 0 is still
    // submitted. The weekly leaderboard follows the session kind: review sessions go to
    // weeklyReviewed and learning sessions to weeklyLearned.
    const Case cases[] = {
        {"nothing known", GameCenterSession::review, {1, 0, 0, 0, 4}, {}, {{ids::cardsKnown, 0}, {ids::weeklyReviewed, 4}}},
        {"forty known", GameCenterSession::learning, {1, 0, 40, 0, 9},
         {ids::cardsAchievement(5), ids::cardsAchievement(10), ids::cardsAchievement(25), ids::cardsAchievement(40)},
         {{ids::cardsKnown, 40}, {ids::weeklyLearned, 9}}},
        {"daily average and streak", GameCenterSession::review, {2, 1.26, 3, 2, 1},
         {ids::streakAchievement(2)},
         {{ids::cardsKnown, 3}, {ids::dailyAverage, 13}, {ids::cardsMature, 2}, {ids::bestStreak, 2}, {ids::weeklyReviewed, 1}}},
    };
    for (const Case &c : cases) {
        // `sessionReport` touches no service, so the thresholds are checked without the world or
        // any coroutine.
        const GameCenterReport report = sessionReport(c.session, c.stats);
        EXPECT_EQ(report.achievements, c.achievements) << c.name;
        EXPECT_EQ(report.scores, c.scores) << c.name;
    }
}

class GameCenterReporterTest : public ::testing::Test {
protected:
    // Some tests install `FakeTimers` globally; clearing them here keeps them from reaching the
    // next test.
    void TearDown() override { Timers::setInstance(nullptr); }

    // Each call builds a fresh reporter on the world's settings repository. `available` says
    // whether the platform offers the service at all.
    std::shared_ptr<GameCenterReporter> reporter(bool available = true)
    {
        return std::make_shared<GameCenterReporter>(available, world.container->read(settingsRepositoryProvider), service);
    }
    // Wraps fixed stats in a loader that completes at once, so only the reporter's own waits
    // matter.
    static GameCenterStatsLoader stats(GameCenterStats s)
    {
        return [s]() -> QCoro::Task<GameCenterStats> { co_return s; };
    }
    // The reporter sends nothing until this stored variable reads "true".
    void switchOn() { world.setVariable(QStringLiteral("isGameServicesEnabled"), QStringLiteral("true")); }

    std::shared_ptr<RecordingGameCenter> service = std::make_shared<RecordingGameCenter>();
    // Anything that reads `gameCenterServiceProvider` gets the same recording service. `service`
    // is declared first, so it is initialized before `world`.
    ScreenModelWorld world{{gameCenterServiceProvider.overrideWith([this](Ref &) { return std::shared_ptr<GameCenterService>(service); })}};
};

TEST_F(GameCenterReporterTest, NothingHappensWhileTheSwitchIsOffOrTheServiceMissing)
{
    // First with the switch off, then with the switch on but no service. Neither case may sign in
    // or send anything.
    await(reporter()->reportSession(GameCenterSession::review, stats({3, 1, 50, 5, 5}), 5));
    switchOn();
    await(reporter(false)->reportSession(GameCenterSession::review, stats({3, 1, 50, 5, 5}), 5));
    EXPECT_EQ(service->signIns, 0);
    EXPECT_TRUE(service->submitted.empty());
    EXPECT_TRUE(service->unlocked.empty());
}

TEST_F(GameCenterReporterTest, OverlappingReviewReportsEachAddToTheReviewedTotal)
{
    switchOn();
    // The reviewed total is read from the service and then added to, so both reports must end on
    // 100 + 3 + 4.
    service->scores[ids::cardsReviewed] = 100;
    OneShot<> release;
    // Holds the first score read open until `release` is set, so the two reports overlap.
    service->heldScoreRead = release;
    const auto r = reporter();
    OneShot<> first, second;
    // `settingWhenDone` sets the one-shot when the report's task finishes, and `startDetached`
    // runs it without waiting.
    startDetached(settingWhenDone(r->reportSession(GameCenterSession::review, stats({1, 0, 5, 0, 3}), 3), first));
    startDetached(settingWhenDone(r->reportSession(GameCenterSession::review, stats({1, 0, 9, 0, 7}), 4), second));
    // The first report is now parked inside its score read.
    ASSERT_TRUE(processUntil([&] { return service->scoreReads == 1; }));
    // Had the second report not waited, its reads of the course and then of the score would
    // come now: each statement sent here is answered after those sent before it.
    for (int turn = 0; turn < 5; ++turn) {
        world.course.select(QStringLiteral("SELECT 1"));
        processEvents();
    }
    // A second read here would mean both reports could start from 100.
    EXPECT_EQ(service->scoreReads, 1) << "the second report waits for the first";
    release.set();
    await(second.wait());
    EXPECT_TRUE(first.isSet());
    // 107 = 100 + 3 + 4. Unserialized reads would give 104.
    EXPECT_EQ(service->scores[ids::cardsReviewed], 107);
    // The later report's known count (9) is the one left on the service.
    EXPECT_EQ(service->scores[ids::cardsKnown], 9);
}

TEST_F(GameCenterReporterTest, UnreadableStatisticsAndASilentSignInSendNothing)
{
    switchOn();
    LogCapture logs;
    // A loader that fails as if the course database had been closed. The reporter must log the
    // failure and return, not throw.
    GameCenterStatsLoader closed = []() -> QCoro::Task<GameCenterStats> {
        throw StateError(QStringLiteral("closed"));
        co_return GameCenterStats{};
    };
    await(reporter()->reportSession(GameCenterSession::learning, closed, 0));
    EXPECT_TRUE(logs.contains(QStringLiteral("game_center"), QStringLiteral("database closed, nothing sent: closed")));

    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    // A sign-in that never answers, so only the time limit can end the report.
    service->heldSignIn = OneShot<bool>();
    OneShot<> done;
    startDetached(settingWhenDone(reporter()->reportSession(GameCenterSession::learning, stats({1, 0, 5, 0, 1}), 0), done));
    // Time moves only once the reporter has armed its sign-in timer.
    ASSERT_TRUE(processUntil([&] { return timers->pending() > 0; }));
    // One millisecond short of `kGameCenterSignInLimitMs`, the report is still waiting. The next
    // millisecond ends it.
    timers->advance(kGameCenterSignInLimitMs - 1);
    processEvents();
    EXPECT_FALSE(done.isSet());
    timers->advance(1);
    await(done.wait());
    EXPECT_TRUE(service->submitted.empty());
    // The timed-out sign-in is logged under the game_center tag, and no score was submitted.
    EXPECT_EQ(logs.withTag(QStringLiteral("game_center")).back().message.left(15), QStringLiteral("not signed in: "));
}

TEST_F(GameCenterReporterTest, OpeningWithTheSwitchOffTurnsItOnThenShowsTheLeaderboards)
{
    // The switch starts off, so the provider reports Game Center as off.
    EXPECT_FALSE(await(world.container->readFuture(gameCenterProvider)));
    // Opening turns the stored switch on, signs in and shows the leaderboards once. When the
    // sign-in fails, it returns false and shows nothing.
    EXPECT_TRUE(await(openGameCenter(world.container.get())));
    EXPECT_EQ(world.variable(QStringLiteral("isGameServicesEnabled")), QStringLiteral("true"));
    EXPECT_EQ(service->leaderboardsShown, 1);
    service->signInSucceeds = false;
    EXPECT_FALSE(await(openGameCenter(world.container.get())));
    EXPECT_EQ(service->leaderboardsShown, 1);
}

// The game service is offered where the platform has one (and the build's switch is on): the
// settings' switch and the lessons' leaderboard button read it. This desktop has none.
TEST(GameCenterAvailability, ReadsThePlatform)
{
    {
        // Without an override the platform service is used, and this desktop reports none.
        ScreenModelWorld world;
        EXPECT_FALSE(world.container->read(gameCenterServiceProvider)->available());
        EXPECT_FALSE(world.container->read(gameCenterAvailableProvider));
    }
    EXPECT_FALSE(platformHasGameService(QStringLiteral("debian")));
    EXPECT_TRUE(platformHasGameService(QStringLiteral("ios")));
    // With a service present, availability follows that service's own answer both ways.
    for (const bool present : {true, false}) {
        auto service = std::make_shared<RecordingGameCenter>();
        service->present = present;
        ScreenModelWorld world{{gameCenterServiceProvider.overrideWith([service](Ref &) { return std::shared_ptr<GameCenterService>(service); })}};
        EXPECT_EQ(world.container->read(gameCenterAvailableProvider), present);
    }
}

TEST(LocalGameCenter, KeepsBestScoresAndAchievementsInItsFile)
{
    // The file sits in a subdirectory that does not exist yet inside the fresh temporary
    // directory.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("support/game_center.json"));
    int pagesShown = 0;
    // The callback counts the pages `showLeaderboards` opens.
    LocalGameCenter service(path, [&] { ++pagesShown; });
    EXPECT_TRUE(await(service.signIn()));
    await(service.submitScore(ids::cardsKnown, 40));
    // 12 is below the stored 40, so 40 stays.
    await(service.submitScore(ids::cardsKnown, 12));
    await(service.submitScore(ids::bestStreak, 3));
    await(service.unlock(ids::cardsAchievement(5)));
    // Unlocking twice stores the achievement once.
    await(service.unlock(ids::cardsAchievement(5)));
    await(service.showLeaderboards());
    EXPECT_EQ(await(service.playerScore(ids::cardsKnown)), 40) << "a lower score never replaces the best";
    // A leaderboard never submitted reads as 0.
    EXPECT_EQ(await(service.playerScore(ids::cardsReviewed)), 0);
    EXPECT_EQ(pagesShown, 1);
    const GameCenterRecord record = readGameCenterRecord(path);
    // Best scores keep the order in which leaderboards were first submitted.
    EXPECT_EQ(record.bestScores, (std::vector<std::pair<QString, qint64>>{{ids::cardsKnown, 40}, {ids::bestStreak, 3}}));
    EXPECT_EQ(record.achievements, QStringList{ids::cardsAchievement(5)});

    // The third argument makes this instance refuse sign-in. It reads the same file.
    LocalGameCenter refusing(path, {}, false);
    EXPECT_FALSE(await(refusing.signIn()));

    // Corrupts the file. Reading it then yields an empty default record instead of failing.
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();
    EXPECT_EQ(readGameCenterRecord(path), GameCenterRecord{});
}

TEST(GameCenterPage, ListsScoresInLeaderboardOrderThenAchievements)
{
    const AppLocalizationsEn en;
    GameCenterRecord record;
    // The record is in a scrambled order. The rows follow leaderboard order (cards known, daily
    // average, weekly reviewed), then achievements, with cards before streak. The daily average 13
    // is shown as "1.3" and achievements carry no value.
    record.bestScores = {{ids::weeklyReviewed, 30}, {ids::dailyAverage, 13}, {ids::cardsKnown, 40}};
    record.achievements = {ids::streakAchievement(2), ids::cardsAchievement(10)};
    const auto rows = gameCenterRows(en, record);
    const std::vector<GameCenterRow> expected = {
        {QStringLiteral("score"), QStringLiteral("Cards known"), QStringLiteral("40")},
        {QStringLiteral("score"), QStringLiteral("Best daily average (cards per day)"), QStringLiteral("1.3")},
        {QStringLiteral("score"), QStringLiteral("Cards reviewed in a week"), QStringLiteral("30")},
        {QStringLiteral("achievement"), QStringLiteral("Cards known: 10"), QString()},
        {QStringLiteral("achievement"), QStringLiteral("Learning streak: 2 days"), QString()},
    };
    EXPECT_EQ(rows, expected);
}

} // namespace
