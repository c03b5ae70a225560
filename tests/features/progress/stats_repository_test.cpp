// The statistics store over a real course database, with a fake clock and the time zone that
// CTest sets (Europe/Paris): daily rows, counters, windows, averages, streaks and lists.

#include "features/progress/stats_repository.h"

#include "features/course_database/sync_tracking.h"
#include "features/learning_screens/session_fixture.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

constexpr qint64 statsTestDayMs = 86'400'000;

class StatsStoreTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        stats = std::make_shared<StatsRepository>(db);
    }

    // (date, value) of a statistic's rows, oldest first.
    std::vector<std::pair<qint64, QString>> rows(const QString &name)
    {
        std::vector<std::pair<qint64, QString>> out;
        for (const SqlRow &r : select(QStringLiteral("SELECT date, value FROM stat WHERE name = ? ORDER BY date, id"), {name}))
            out.emplace_back(qint64(r.realValue(QStringLiteral("date"))), r.textValue(QStringLiteral("value")));
        return out;
    }
    std::vector<QString> values(const QString &name)
    {
        std::vector<QString> out;
        for (const auto &r : rows(name))
            out.push_back(r.second);
        return out;
    }
    std::optional<QString> variable(const QString &name)
    {
        const auto found = select(QStringLiteral("SELECT value FROM variable WHERE name = ?"), {name});
        return found.empty() ? std::nullopt : found.front().optText(QStringLiteral("value"));
    }
    void addRow(qint64 dateMs, const QString &name, const QString &value)
    {
        exec(QStringLiteral("INSERT INTO stat (date, name, value) VALUES (?, ?, ?)"), {double(dateMs), name, value});
    }

    StatsRepositoryPtr stats;
};

std::vector<QString> texts(std::initializer_list<const char *> list)
{
    std::vector<QString> out;
    for (const char *s : list)
        out.push_back(QString::fromUtf8(s));
    return out;
}

// Each write of a case is made as the session end makes it: with the newest row of its name
// as the earlier date and value.
TEST_F(StatsStoreTest, CounterAndGaugeRules)
{
    struct Write {
        int day; // from 12 May 2026
        int hour;
        const char *name;
        qint64 value;
    };
    struct Case {
        const char *name;
        std::vector<Write> writes;
        const char *stat;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases = {
        {"a gauge keeps the day's latest value", {{0, 9, "nbCardMature", 5}, {0, 18, "nbCardMature", 4}}, "nbCardMature", texts({"4"})},
        {"a gauge starts a row each day", {{0, 9, "nbCardMature", 5}, {1, 9, "nbCardMature", 5}}, "nbCardMature", texts({"5", "5"})},
        {"a counter adds up within the day", {{0, 9, "nbCardReviewed", 10}, {0, 23, "nbCardReviewed", 5}}, "nbCardReviewed", texts({"15"})},
        {"a counter starts a row after midnight", {{0, 23, "nbCardReviewed", 10}, {1, 1, "nbCardReviewed", 5}}, "nbCardReviewed",
         texts({"10", "5"})},
        {"a new known count on a new day adds a row", {{0, 9, "nbCardKnown", 3}, {1, 9, "nbCardKnown", 7}}, "nbCardKnown", texts({"3", "7"})},
        {"a second known count of the day replaces the day's row", {{0, 9, "nbCardKnown", 3}, {0, 11, "nbCardKnown", 4}}, "nbCardKnown",
         texts({"4"})},
        {"thinking time is a counter on each day", {{0, 9, "reviewThinkingTime", 30}, {0, 10, "reviewThinkingTime", 12}, {1, 9, "reviewThinkingTime", 8}},
         "reviewThinkingTime", texts({"42", "8"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM stat"));
        for (const Write &w : c.writes) {
            clock->set(localMs(2026, 5, 12 + w.day, w.hour, 0));
            const QString name = QString::fromUtf8(w.name);
            const LatestStat latest = await(stats->mostRecentNamedStat(name));
            await(stats->addUserStat(name, w.value, latest.date, latest.value));
        }
        EXPECT_EQ(values(QString::fromUtf8(c.stat)), c.expected);
    }
}

TEST_F(StatsStoreTest, AGaugeAfterALaterClockIsDatedJustAfterIt)
{
    // Later the same day: just after it.
    const qint64 later = clock->nowMs() + 1000;
    await(stats->addUserStat(QStringLiteral("nbCardMature"), 2, double(later) + 0.75));
    EXPECT_EQ(rows(QStringLiteral("nbCardMature")), (std::vector<std::pair<qint64, QString>>{{later + 1, QStringLiteral("2")}}));
    // On a later day (another device's clock ahead): today's row stays in today.
    exec(QStringLiteral("DELETE FROM stat"));
    const qint64 days = clock->nowMs() + 3 * statsTestDayMs;
    await(stats->addUserStat(QStringLiteral("nbCardMature"), 2, double(days) + 0.75));
    EXPECT_EQ(rows(QStringLiteral("nbCardMature")), (std::vector<std::pair<qint64, QString>>{{clock->nowMs(), QStringLiteral("2")}}));
}

// The autumn change: 25 October 2026 has 25 hours in Paris.
TEST_F(StatsStoreTest, ForegroundTimeIsRoundedAndAddsUpPerLocalDay)
{
    await(stats->addAppForegroundTime(0));
    await(stats->addAppForegroundTime(-4));
    EXPECT_FALSE(variable(QStringLiteral("TotalAppTime")));
    EXPECT_TRUE(values(QStringLiteral("dailyAppTime")).empty());

    clock->set(localMs(2026, 10, 25, 0, 30));
    await(stats->addAppForegroundTime(2.5));
    clock->set(localMs(2026, 10, 25, 23, 50));
    await(stats->addAppForegroundTime(60.2));
    EXPECT_EQ(values(QStringLiteral("dailyAppTime")), texts({"63"}));
    EXPECT_EQ(await(stats->todayStatValue()), 63);
    clock->set(localMs(2026, 10, 26, 0, 5));
    EXPECT_EQ(await(stats->todayStatValue()), 0) << "a new day has no time yet";
    await(stats->addAppForegroundTime(10));
    EXPECT_EQ(values(QStringLiteral("dailyAppTime")), texts({"63", "10"}));
    EXPECT_EQ(variable(QStringLiteral("TotalAppTime")), QStringLiteral("73"));
    // A second device's row of the same day, brought by synchronisation, adds to this one's.
    addRow(clock->nowMs() - 60'000, QStringLiteral("dailyAppTime"), QStringLiteral("45"));
    EXPECT_EQ(await(stats->todayStatValue()), 55);
    EXPECT_DOUBLE_EQ(await(stats->foregroundSeconds()), 73.0);
    setVariable(QStringLiteral("TotalAppTime"), QStringLiteral("soon"));
    EXPECT_DOUBLE_EQ(await(stats->foregroundSeconds()), 0.0) << "unreadable";
}

// Every reader counts a row dated at midnight itself for the day it ends: time added at that
// moment joins that day's row and leaves the next day's where it is.
TEST_F(StatsStoreTest, AMomentAtMidnightCountsForTheDayItEnds)
{
    clock->set(localMs(2026, 5, 12, 2, 48));
    await(stats->addAppForegroundTime(28));
    clock->set(localMs(2026, 5, 11, 23, 35));
    await(stats->addAppForegroundTime(20));
    clock->set(localMs(2026, 5, 12, 0, 0));
    await(stats->addAppForegroundTime(41));
    EXPECT_EQ(rows(QStringLiteral("dailyAppTime")),
              (std::vector<std::pair<qint64, QString>>{{localMs(2026, 5, 12, 0, 0), QStringLiteral("61")},
                                                       {localMs(2026, 5, 12, 2, 48), QStringLiteral("28")}}));
    EXPECT_EQ(await(stats->todayStatValue()), 61);
    // A review at midnight adds to the day it ends rather than starting a second row of it.
    clock->set(localMs(2026, 5, 11, 22, 0));
    await(stats->updateReviewedCardsStats(3));
    clock->set(localMs(2026, 5, 12, 0, 0));
    await(stats->updateReviewedCardsStats(2));
    EXPECT_EQ(values(QStringLiteral("nbCardReviewed")), texts({"5"}));
}

TEST_F(StatsStoreTest, EachStartCountsOneUsage)
{
    EXPECT_FALSE(variable(QStringLiteral("TotalAppUsages")));
    await(stats->incrementAppUsages());
    EXPECT_EQ(variable(QStringLiteral("TotalAppUsages")), QStringLiteral("1"));
    setVariable(QStringLiteral("TotalAppUsages"), QStringLiteral("not a number"));
    await(stats->incrementAppUsages());
    EXPECT_EQ(variable(QStringLiteral("TotalAppUsages")), QStringLiteral("1")) << "an unreadable count starts again from 0";
    await(stats->incrementAppUsages());
    EXPECT_EQ(variable(QStringLiteral("TotalAppUsages")), QStringLiteral("2"));
}

// Additions started together each read then write; one after the other, none is lost.
TEST_F(StatsStoreTest, ConcurrentAdditionsAllLand)
{
    setVariable(QStringLiteral("TotalAppTime"), QStringLiteral("100"));
    std::vector<QCoro::Task<void>> running;
    running.push_back(stats->addAppForegroundTime(20));
    running.push_back(stats->addAppForegroundTime(7));
    running.push_back(stats->incrementAppUsages());
    running.push_back(stats->incrementAppUsages());
    running.push_back(stats->updateReviewedCardsStats(4));
    running.push_back(stats->updateReviewedCardsStats(6));
    running.push_back(stats->addReviewThinkingTime(11));
    running.push_back(stats->addReviewThinkingTime(9));
    for (auto &task : running)
        await(std::move(task));
    EXPECT_EQ(variable(QStringLiteral("TotalAppTime")), QStringLiteral("127"));
    EXPECT_EQ(values(QStringLiteral("dailyAppTime")), texts({"27"}));
    EXPECT_EQ(variable(QStringLiteral("TotalAppUsages")), QStringLiteral("2"));
    EXPECT_EQ(values(QStringLiteral("nbCardReviewed")), texts({"10"}));
    EXPECT_EQ(values(QStringLiteral("reviewThinkingTime")), texts({"20"}));
}

// An operation whose last statement fails leaves nothing of its earlier ones.
TEST_F(StatsStoreTest, AFailedOperationWritesNothing)
{
    setVariable(QStringLiteral("TotalAppTime"), QStringLiteral("100"));
    exec(QStringLiteral("CREATE TRIGGER refuse_daily_time BEFORE INSERT ON stat WHEN NEW.name = 'dailyAppTime' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_ANY_THROW(await(stats->addAppForegroundTime(30)));
    EXPECT_EQ(variable(QStringLiteral("TotalAppTime")), QStringLiteral("100"));
}

// The end of a session is one job: all of its statistics with one notice, or none of them when
// one write fails (a close or a quit that follows never finds it half-written).
TEST_F(StatsStoreTest, TheSessionEndIsWrittenWholeOrNotAtAll)
{
    addCards({card(1), card(2)});
    addStats({stat(1, tstate::passed), stat(2, tstate::passed)});
    const std::optional<QString> reviewedBefore = variable(QStringLiteral("lastReviewDate"));
    clock->advance(60'000);
    exec(QStringLiteral("CREATE TRIGGER refuse_known BEFORE INSERT ON stat WHEN NEW.name = 'nbCardKnown' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_ANY_THROW(await(stats->recordSessionEnd(3, 12.4)));
    EXPECT_TRUE(values(QStringLiteral("nbCardReviewed")).empty());
    EXPECT_TRUE(values(QStringLiteral("reviewThinkingTime")).empty());
    EXPECT_TRUE(values(QStringLiteral("nbCardMature")).empty());
    EXPECT_EQ(variable(QStringLiteral("lastReviewDate")), reviewedBefore);

    exec(QStringLiteral("DROP TRIGGER refuse_known"));
    NoticeLog notices(*db);
    await(stats->recordSessionEnd(3, 12.4));
    EXPECT_EQ(values(QStringLiteral("nbCardReviewed")), texts({"3"}));
    EXPECT_EQ(values(QStringLiteral("reviewThinkingTime")), texts({"12"}));
    EXPECT_EQ(values(QStringLiteral("nbCardKnown")), texts({"2"}));
    EXPECT_EQ(values(QStringLiteral("nbCardMature")), texts({"0"}));
    EXPECT_EQ(variable(QStringLiteral("lastReviewDate")), QString::number(clock->nowMs()));
    EXPECT_EQ(notices.countOf(QStringLiteral("stat")), 1);
    EXPECT_EQ(notices.countOf(QStringLiteral("variable")), 1);

    // A learning session adds no reviewed cards, and no thinking time without any.
    await(stats->recordSessionEnd(std::nullopt, 0));
    EXPECT_EQ(values(QStringLiteral("nbCardReviewed")), texts({"3"}));
    EXPECT_EQ(values(QStringLiteral("reviewThinkingTime")), texts({"12"}));
}

TEST_F(StatsStoreTest, WeeklyWindowsHaveExclusiveBounds)
{
    const qint64 now = clock->nowMs();
    const qint64 week = 7 * statsTestDayMs;
    struct Case {
        const char *name;
        std::vector<std::tuple<qint64, const char *, const char *>> rows; // age in ms, name, value
        int reviewed;
        int learned;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 0, 0},
        {"this week only", {{statsTestDayMs, "nbCardReviewed", "12"}, {2 * statsTestDayMs, "nbCardReviewed", " 8 "}, {statsTestDayMs, "nbCardKnown", "40"}},
         20, 40},
        // An idle week learnt nothing, and fewer known cards than last week are no progress.
        {"previous week only", {{week + statsTestDayMs, "nbCardReviewed", "9"}, {week + 1000, "nbCardKnown", "30"}, {week + 2000, "nbCardKnown", "25"}},
         9, 0},
        {"fewer known than last week", {{1000, "nbCardKnown", "38"}, {week + 1000, "nbCardKnown", "42"}}, 0, 0},
        {"both weeks", {{1000, "nbCardReviewed", "5"}, {week + 1000, "nbCardReviewed", "12"}, {1000, "nbCardKnown", "50"}, {week + 1000, "nbCardKnown", "42"}},
         7, 8},
        {"a row exactly a week old is in neither", {{week, "nbCardReviewed", "9"}, {week, "nbCardKnown", "9"}}, 0, 0},
        {"unreadable and decimal values", {{1000, "nbCardReviewed", "abc"}, {2000, "nbCardReviewed", "2.6"}}, 3, 0},
        {"older than two weeks", {{2 * week + 1000, "nbCardReviewed", "9"}, {2 * week + 1000, "nbCardKnown", "9"}}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM stat"));
        for (const auto &[age, name, value] : c.rows)
            addRow(now - age, QString::fromUtf8(name), QString::fromUtf8(value));
        EXPECT_EQ(await(stats->weeklyCardsReviewed()), c.reviewed);
        EXPECT_EQ(await(stats->weeklyCardsLearned()), c.learned);
    }
}

TEST_F(StatsStoreTest, CardsPerDayAndAverages)
{
    addCards({card(1), card(2), card(3), card(4)});
    addStats({stat(1, 1), stat(2, 1), stat(3, 2), stat(4, -1)});
    exec(QStringLiteral("UPDATE card_stat SET totalDuration = 30"));
    // First run an hour ago: the pace divides by one whole day.
    setVariable(QStringLiteral("FirstRunTime"), QString::number(clock->nowMs() - 3'600'000));
    EXPECT_EQ(await(stats->cardsByDay()), (CardsPerDay{true, 4.0}));
    EXPECT_EQ(await(stats->averageTimeByCard()), 30) << "120 over 4 known cards";
    EXPECT_DOUBLE_EQ(await(stats->averageTimeByDaySec()), 120.0) << "no thinking rows: the total over at least one day";

    // A young history: the time per day is over the days it covers, not over 30.
    struct Young {
        const char *name;
        int firstRunDaysAgo;
        std::vector<std::pair<int, int>> rows; // days ago, seconds
        double perDay;
    };
    const Young young[] = {
        {"the first hour", 0, {{0, 160}}, 160.0},
        {"five days, even", 5, {{4, 300}, {3, 300}, {2, 300}, {1, 300}, {0, 300}}, 300.0},
        {"rows older than the first run", 2, {{6, 60}, {0, 60}}, 20.0},
    };
    for (const Young &y : young) {
        exec(QStringLiteral("DELETE FROM stat"));
        const qint64 now = clock->nowMs();
        setVariable(QStringLiteral("FirstRunTime"), QString::number(y.firstRunDaysAgo == 0 ? now - 3'600'000 : now - y.firstRunDaysAgo * statsTestDayMs));
        for (const auto &[daysAgo, seconds] : y.rows)
            addRow(now - daysAgo * statsTestDayMs - 1000, QStringLiteral("reviewThinkingTime"), QString::number(seconds));
        EXPECT_DOUBLE_EQ(await(stats->averageTimeByDaySec()), y.perDay) << y.name;
    }
    exec(QStringLiteral("DELETE FROM stat"));

    // Forty days in, with a known count 40 days ago and rows of the last month.
    setVariable(QStringLiteral("FirstRunTime"), QString::number(clock->nowMs() - 40 * statsTestDayMs));
    const qint64 now = clock->nowMs();
    addRow(now - 40 * statsTestDayMs, QStringLiteral("nbCardKnown"), QStringLiteral("1"));
    addRow(now - 20 * statsTestDayMs, QStringLiteral("nbCardKnown"), QStringLiteral("2"));
    addRow(now - 1000, QStringLiteral("nbCardKnown"), QStringLiteral("8"));
    // pace (4 - 1) / 30 = 0.1; the last 30 days (8 - 2) / 30 = 0.2
    EXPECT_EQ(await(stats->cardsByDay()), (CardsPerDay{false, 0.2}));

    addRow(now - 10 * statsTestDayMs, QStringLiteral("reviewThinkingTime"), QStringLiteral("40"));
    addRow(now - 1000, QStringLiteral("reviewThinkingTime"), QStringLiteral("50"));
    exec(QStringLiteral("UPDATE card_stat SET totalDuration = 100"));
    EXPECT_DOUBLE_EQ(await(stats->averageTimeByDaySec()), 3.0) << "90 seconds over 30 days";
    addRow(now - 31 * statsTestDayMs, QStringLiteral("reviewThinkingTime"), QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(await(stats->averageTimeByDaySec()), 10.0) << "an older history: the card total over the 40 days used";
    EXPECT_NEAR(await(stats->usageSeconds()), 40 * 86400.0, 0.001);
}

TEST_F(StatsStoreTest, StreaksReadTheRowsAndKeepTheSavedValue)
{
    const qint64 now = clock->nowMs();
    EXPECT_FALSE(variable(QStringLiteral("learningStreakJokerDays")));
    EXPECT_EQ(await(stats->currentLearningStreak()), 0);
    EXPECT_EQ(variable(QStringLiteral("learningStreakJokerDays")), QStringLiteral("0")) << "created on the first computation";

    addRow(now - 3 * statsTestDayMs, QStringLiteral("nbCardReviewed"), QStringLiteral("4"));
    addRow(now - 1000, QStringLiteral("nbCardReviewed"), QStringLiteral("2"));
    addRow(now - 2000, QStringLiteral("dailyAppTime"), QStringLiteral("600")); // not a learning day's row
    addRow(now - 2 * statsTestDayMs, QStringLiteral("nbCardKnown"), QStringLiteral("0")); // not positive
    EXPECT_EQ(await(stats->currentLearningStreak()), 1);
    EXPECT_EQ(variable(QStringLiteral("currentLearningStreak")), QStringLiteral("1"));

    setVariable(QStringLiteral("learningStreakJokerDays"), QStringLiteral("3"));
    EXPECT_EQ(await(stats->currentLearningStreak()), 2);
    EXPECT_EQ(variable(QStringLiteral("currentLearningStreak")), QStringLiteral("2"));

    // A longer streak saved by another device stays saved while the computed one is shown.
    setVariable(QStringLiteral("learningStreakJokerDays"), QStringLiteral("0"));
    setVariable(QStringLiteral("currentLearningStreak"), QStringLiteral("10"));
    EXPECT_EQ(await(stats->currentLearningStreak()), 1);
    EXPECT_EQ(variable(QStringLiteral("currentLearningStreak")), QStringLiteral("10"));
    EXPECT_EQ(await(stats->allTimeLearningStreak()), 1);
}

TEST_F(StatsStoreTest, LevelAndCategoryLists)
{
    auto category = [this](const char *id, const char *name, std::optional<const char *> father, std::optional<int> priority,
                            const char *type = "THEME") {
        exec(QStringLiteral("INSERT INTO category (id, name, type, father_cat_id, priority) VALUES (?, ?, ?, ?, ?)"),
             {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(type),
              father ? SqlValue(QString::fromUtf8(*father)) : SqlValue(), priority ? SqlValue(*priority) : SqlValue()});
    };
    category("level_1", "Level 1", std::nullopt, 1, "LEVEL");
    category("level_2", "Level 2", std::nullopt, 2, "LEVEL");
    category("level_3", "Level 3", std::nullopt, 3, "LEVEL");
    category("food", "Food", std::nullopt, 10);
    category("fruit", "Fruit", "food", 1);
    category("hidden", "Hidden", std::nullopt, -1);
    category("1673072", "Packs folder", std::nullopt, 20);
    category("pack_a", "Pack A", "1673072", 1, "PACK");
    category("pack_b", "Pack B", "1673072", 2, "PACKS");
    category("789722", "Fixed", std::nullopt, 30);

    addCards({card(1).level(1).category(QStringLiteral("food")), card(2).level(1).category(QStringLiteral("fruit")),
              card(3).level(2).category(QStringLiteral("fruit")), card(4).level(2).category(QStringLiteral("pack_a")),
              card(5).level(2).tags(QStringLiteral("mem")), card(6).level(3), card(7).level(1).typeCard(QStringLiteral("PAGE")),
              card(8).level(1).category(QStringLiteral("fruit"))});
    // Learnt as the known count says: under review (a failed answer included) or answered; the
    // cards still to learn have a row but are not learnt.
    addStats({stat(1, tstate::passed), stat(2, tstate::failed), stat(3, tstate::learnt), stat(4, tstate::toLearn), stat(8, tstate::toLearn)});
    exec(QStringLiteral("UPDATE card_stat SET reponseNb = 0 WHERE tState < 0"));
    EXPECT_EQ(await(stats->nbCardKnown()), 3);

    const std::vector<StatItem> levels = await(stats->statisticsByLevel());
    const std::vector<StatItem> expectedLevels = {
        {QStringLiteral("level_1"), 2, QStringLiteral("Level 1"), 3}, // the lesson page does not count
        {QStringLiteral("level_2"), 1, QStringLiteral("Level 2"), 2}, // nor the bonus card
    };
    EXPECT_EQ(levels, expectedLevels) << "level 3 has a single card";

    const std::vector<StatItem> categories = await(stats->statisticsByCategory());
    std::vector<QString> ids;
    for (const StatItem &item : categories)
        ids.push_back(item.id);
    EXPECT_EQ(ids, texts({"level_1", "level_2", "level_3", "food", "pack_a"}));
    ASSERT_EQ(categories.size(), 5u);
    EXPECT_EQ(categories[3], (StatItem{QStringLiteral("food"), 3, QStringLiteral("Food"), 4}));
    EXPECT_EQ(categories[4], (StatItem{QStringLiteral("pack_a"), 0, QStringLiteral("Pack A"), 1}));
}

// A cycle under a listed category (a learner category planted by the sync server pointing back
// up): each category counts once and the walk ends.
TEST_F(StatsStoreTest, ACategoryCycleIsWalkedOnce)
{
    // A learner category (listed as 90000000 + its id) under "apple", which the content's "fruit"
    // names as its parent: fruit -> apple -> 90000007 -> fruit.
    exec(QStringLiteral("INSERT INTO category (id, name, type, father_cat_id, priority) VALUES ('food', 'Food', 'THEME', NULL, 10), "
                        "('fruit', 'Fruit', 'THEME', '90000007', 1), ('apple', 'Apple', 'THEME', 'fruit', 1), "
                        "('self', 'Self', 'THEME', 'self', 1)"));
    exec(QStringLiteral("INSERT INTO user_category (id, name, father_cat_id, priority) VALUES (7, 'Mine', 'apple', 1)"));
    addCards({card(1).level(1).category(QStringLiteral("food")), card(2).level(1).category(QStringLiteral("fruit")),
              card(3).level(1).category(QStringLiteral("apple")), card(4).level(1).category(QStringLiteral("90000007"))});
    addStats({stat(2, 1)});

    // Each entry point of the cycle counts its three categories once.
    for (const char *start : {"fruit", "apple", "90000007"}) {
        const auto counts = await(countCategorySubtree(db, QString::fromLatin1(start)));
        EXPECT_EQ(counts, (LearnedAndTotal{1, 3})) << start;
    }
    EXPECT_EQ(await(countCategorySubtree(db, QStringLiteral("self"))), (LearnedAndTotal{0, 0}));
    EXPECT_EQ(await(countCategorySubtree(db, QStringLiteral("food"))), (LearnedAndTotal{0, 1}));
}

TEST_F(StatsStoreTest, ReviewedEntriesSinceAMoment)
{
    const qint64 monday = localMs(2026, 5, 11, 0, 0);
    addRow(monday - 1, QStringLiteral("nbCardReviewed"), QStringLiteral("7"));
    addRow(monday, QStringLiteral("nbCardReviewed"), QStringLiteral("3"));
    addRow(monday + 3'600'000, QStringLiteral("nbCardKnown"), QStringLiteral("30"));
    addRow(monday + statsTestDayMs, QStringLiteral("nbCardReviewed"), QStringLiteral("5"));
    const auto entries = await(stats->statEntriesSince(QDateTime::fromMSecsSinceEpoch(monday)));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].date.toMSecsSinceEpoch(), monday);
    EXPECT_EQ(entries[0].value, QStringLiteral("3"));
    EXPECT_EQ(entries[1].value, QStringLiteral("5"));
}

// The statistics that the end of a learning session writes.

// Summer time starts in Paris on 29 March 2026 at 02:00: that day has 23 hours.
TEST_F(StatsStoreTest, ReviewedCardsAddUpPerLocalDayAcrossADaylightSavingChange)
{
    clock->set(localMs(2026, 3, 29, 0, 30));
    await(stats->updateReviewedCardsStats(10));
    clock->set(localMs(2026, 3, 29, 23, 30));
    await(stats->updateReviewedCardsStats(5));
    EXPECT_EQ(values(QStringLiteral("nbCardReviewed")), (std::vector<QString>{QStringLiteral("15")}));

    clock->set(localMs(2026, 3, 30, 0, 10));
    await(stats->updateReviewedCardsStats(3));
    const auto written = rows(QStringLiteral("nbCardReviewed"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], std::make_pair(clock->nowMs(), QStringLiteral("3")));
}

TEST_F(StatsStoreTest, KnownCountKeepsTheDaysLatestAndWritesNothingWhenUnchanged)
{
    addCards({card(1), card(2), card(3)});
    addStats({stat(1, tstate::passed), stat(2, tstate::passed)});
    await(stats->saveCardsUserStats());
    addStats({stat(3, tstate::passed)});
    clock->advance(3600000);
    await(stats->saveCardsUserStats());
    EXPECT_EQ(values(QStringLiteral("nbCardKnown")), (std::vector<QString>{QStringLiteral("3")}));

    clock->advance(86400000);
    await(stats->saveCardsUserStats());
    EXPECT_EQ(values(QStringLiteral("nbCardKnown")).size(), 1u) << "the same count on a later day writes nothing";
    EXPECT_EQ(values(QStringLiteral("nbCardMature")).size(), 2u) << "mature: one row per day";
}

TEST_F(StatsStoreTest, ThinkingTimeIsRoundedAndOnlyPositiveTimesCount)
{
    await(stats->addReviewThinkingTime(-1));
    await(stats->addReviewThinkingTime(0));
    EXPECT_TRUE(values(QStringLiteral("reviewThinkingTime")).empty());
    await(stats->addReviewThinkingTime(2.5));
    await(stats->addReviewThinkingTime(4.2));
    EXPECT_EQ(values(QStringLiteral("reviewThinkingTime")), (std::vector<QString>{QStringLiteral("7")}));
}

TEST_F(StatsStoreTest, TheDateOfLastReviewOnlyMovesForward)
{
    const qint64 now = clock->nowMs();
    struct Case {
        const char *name;
        std::optional<QString> stored;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"none yet", std::nullopt, QString::number(now)},
        {"an earlier review", QString::number(now - statsTestDayMs), QString::number(now)},
        {"a review on a clock a day ahead (this clock runs a day behind)", QString::number(now + statsTestDayMs),
         QString::number(now + statsTestDayMs)},
        {"the same moment", QString::number(now), QString::number(now)},
        {"not a number", QStringLiteral("soon"), QString::number(now)},
    };
    await(createSyncTracking(*db));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM variable WHERE name = 'lastReviewDate'"));
        if (c.stored)
            exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('lastReviewDate', ?)"), {*c.stored});
        exec(QStringLiteral("DELETE FROM new_elem"));
        await(stats->touchLastReviewDate());
        EXPECT_EQ(variable(QStringLiteral("lastReviewDate")), c.expected);
        // A review the date does not move still goes to the account.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) > 0 FROM new_elem WHERE table_name = 'variable' AND id = 'lastReviewDate'")), 1);
    }
}

TEST_F(StatsStoreTest, RowAfterALaterClockIsDatedJustAfterIt)
{
    const qint64 later = clock->nowMs() + 5 * 86400000LL;
    exec(QStringLiteral("INSERT INTO stat (date, name, value) VALUES (?, 'nbCardReviewed', '4')"), {double(later)});
    await(stats->updateReviewedCardsStats(2));
    // A row is one local day: the later clock's row stays on its day, today gets a row of its own.
    EXPECT_EQ(rows(QStringLiteral("nbCardReviewed")),
              (std::vector<std::pair<qint64, QString>>{{clock->nowMs(), QStringLiteral("2")}, {later, QStringLiteral("4")}}));
    // Foreground time: the other device's row of tomorrow is not today's and keeps its day.
    exec(QStringLiteral("INSERT INTO stat (date, name, value) VALUES (?, 'dailyAppTime', '30')"), {double(clock->nowMs() + statsTestDayMs)});
    await(stats->addAppForegroundTime(20));
    EXPECT_EQ(await(stats->todayStatValue()), 20);
    EXPECT_EQ(rows(QStringLiteral("dailyAppTime")),
              (std::vector<std::pair<qint64, QString>>{{clock->nowMs(), QStringLiteral("20")}, {clock->nowMs() + statsTestDayMs, QStringLiteral("30")}}));
}

} // namespace
