// Streaks over statistic entries, with a fixed time zone (CTest sets Europe/Paris) so that the
// calendar days cross the summer-time change of 29 March 2026.

#include "features/progress/streaks.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tolva;

namespace {

class StreakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TZ", "Europe/Paris");
        tzset();
    }
    // Monday 30 March 2026 at 09:00, the day after summer time began.
    const QDateTime now{QDate(2026, 3, 30), QTime(9, 0)};

    // One entry per day offset from `now` (0 today, 1 yesterday...), oldest first, at 23:30
    // so that a day of 23 hours would shift a count made in hours.
    std::vector<StatEntry> daysAgo(std::vector<int> offsets) const
    {
        std::sort(offsets.begin(), offsets.end(), std::greater<>());
        std::vector<StatEntry> out;
        for (int d : offsets)
            out.push_back(StatEntry{QDateTime(now.date().addDays(-d), QTime(d == 0 ? 8 : 23, 30)), QStringLiteral("nbCardReviewed"),
                                    QStringLiteral("3")});
        return out;
    }
};

TEST_F(StreakTest, CalendarDaysIgnoreTheSummerTimeChange)
{
    const QDateTime sundayLate(QDate(2026, 3, 29), QTime(23, 59));
    const QDateTime saturdayEarly(QDate(2026, 3, 28), QTime(0, 1));
    EXPECT_EQ(daysBetweenDates(sundayLate, saturdayEarly), 1);
    EXPECT_EQ(daysBetweenDates(saturdayEarly, sundayLate), -1);
    EXPECT_EQ(daysBetweenDates(now, QDateTime(QDate(2026, 3, 29), QTime(0, 30))), 1) << "a 23-hour day is one day";
    EXPECT_EQ(daysBetweenDates(QDateTime(QDate(2026, 10, 26), QTime(0, 10)), QDateTime(QDate(2026, 10, 25), QTime(0, 10))), 1)
        << "and so is a 25-hour day";
    EXPECT_EQ(daysBetweenDates(now, QDateTime(QDate(2026, 3, 30), QTime(0, 0))), 0);
}

TEST_F(StreakTest, CurrentStreakTable)
{
    struct Case {
        const char *name;
        std::vector<int> days;
        double jokers;
        CurrentStreak expected;
    };
    const std::vector<Case> cases = {
        {"no entries", {}, 0, {0, 0}},
        {"one entry today", {0}, 0, {0, 1}},
        {"one entry 5 days ago", {5}, 0, {0, 0}},
        {"today, yesterday and the day before", {0, 1, 2}, 0, {1, 3}},
        {"yesterday and the day before, not yet today", {1, 2}, 0, {1, 2}},
        {"today and 3 days ago, no jokers", {0, 3}, 0, {3, 1}},
        {"today and 3 days ago, 3 jokers", {0, 3}, 3, {3, 2}},
        {"a gap longer than the jokers", {0, 1, 5}, 3, {4, 2}},
        {"several rows of one day", {0, 0, 0, 1, 1}, 0, {0, 2}},
        {"last worked 4 days ago", {4, 5, 6}, 0, {4, 0}},
        {"across the 23-hour day", {0, 1, 2, 3}, 0, {1, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeCurrentStreak(daysAgo(c.days), c.jokers, now), c.expected);
    }
}

TEST_F(StreakTest, BestStreakCountsEveryRunWhole)
{
    struct Case {
        const char *name;
        std::vector<int> days;
        double jokers;
        int expected;
    };
    const std::vector<Case> cases = {
        {"no entries", {}, 0, 0},
        {"one entry today", {0}, 0, 1},
        {"one entry long ago", {9}, 0, 0},
        // Runs of 4 and 6 days with 3 days between them: either order gives 6.
        {"newer run of 4, older run of 6", {0, 1, 2, 3, 7, 8, 9, 10, 11, 12}, 0, 6},
        {"newer run of 6, older run of 4", {0, 1, 2, 3, 4, 5, 9, 10, 11, 12}, 0, 6},
        {"an older run longer than the current one", {0, 1, 5, 6, 7}, 0, 3},
        {"a forgiven gap counts as one day", {0, 1, 2, 3, 7, 8, 9, 10, 11, 12}, 4, 10},
        {"several rows of one day", {0, 0, 1, 1, 1, 2}, 0, 3},
        {"only old runs", {20, 21, 22, 30}, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeAllTimeStreak(daysAgo(c.days), c.jokers, now), c.expected);
    }
}

TEST_F(StreakTest, SavedStreakReconciliationTable)
{
    struct Case {
        const char *name;
        CurrentStreak current;
        double saved;
        StreakReconciliation expected;
    };
    const std::vector<Case> cases = {
        {"saved a little above the computed one", {4, 9}, 10, {10, std::nullopt}},
        {"saved far above a broken streak", {4, 3}, 10, {3, std::nullopt}},
        {"saved far above a streak still running", {1, 3}, 10, {10, std::nullopt}},
        {"a single old entry shows the saved streak", {0, 0}, 7, {7, std::nullopt}},
        {"computed above the saved one", {1, 5}, 2, {5, 5}},
        {"computed equal to the saved one", {1, 5}, 5, {5, 5}},
        {"a saved real is shown truncated", {1, 2}, 3.7, {3, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reconcileStreakWithSaved(c.current, c.saved), c.expected);
    }
}

// What a reminder for a later moment promises: the streak shown after a review then.
TEST_F(StreakTest, StreakShownAfterAReviewLater)
{
    struct Case {
        const char *name;
        std::vector<int> days;
        double jokers;
        double saved;
        int hoursLater;
        int expected;
    };
    const std::vector<Case> cases = {
        {"a running streak, tomorrow", {0, 1, 2}, 0, 3, 20, 4},
        {"a running streak, later today", {0, 1}, 0, 2, 12, 2},
        {"nothing yet, tomorrow", {}, 0, 0, 20, 1},
        // Two days, a day off, a review today: the saved 2 is shown, and tomorrow's review
        // makes the computed streak 2, no more.
        {"after a day off", {0, 2, 3}, 0, 2, 20, 2},
        {"worked yesterday, not today", {1, 2}, 0, 2, 20, 2},
        {"saved far above a broken streak", {0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 0, 10, 20, 2},
        {"a forgiven gap", {0, 3}, 3, 2, 20, 3},
        {"across the 23-hour day", {0, 1, 2, 3}, 0, 4, 20, 5},
        // Shown now: the computed 3 catches up with the saved 3 and is saved.
        {"the saved streak raised now", {0, 1, 2}, 0, 2, 20, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streakShownAfterReviewAt(daysAgo(c.days), c.jokers, c.saved, now, now.addSecs(c.hoursLater * 3600)), c.expected);
    }
}

} // namespace
