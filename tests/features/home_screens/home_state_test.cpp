// The home's next step and its figures as pure functions, with the time zone that CTest sets
// (Europe/Paris) for the week across the summer-time change of 29 March 2026.

#include "features/home_screens/home_state.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// Resume wins only past the first step and with known cards; nothing known means a first launch
// even with cards due; with the quota used the first figure is the due count capped at `cap` (70
// gives 50, 7 stays 7); more due than the batch makes a backlog.
TEST(HomeState, ResolveTable)
{
    struct Case {
        const char *name;
        int batch, cap, known;
        bool quotaUsed;
        std::optional<ResumePosition> position;
        int due;
        HomeState expected;
    };
    const std::vector<Case> cases = {
        {"a saved run past the first step", 20, 50, 30, false, ResumePosition{6, 3, 4}, 12, HomeResume{6, 3, 4}},
        {"a run saved at the first step is no resume", 20, 50, 30, false, ResumePosition{6, 1, 4}, 12, HomeReviewsDue{12}},
        {"a saved run without cards is no resume", 20, 50, 0, false, ResumePosition{0, 3, 4}, 0, HomeFirstLaunch{}},
        {"nothing known yet, cards due", 20, 50, 0, false, std::nullopt, 8, HomeFirstLaunch{}},
        {"nothing due", 20, 50, 30, false, std::nullopt, 0, HomeAllDone{}},
        {"quota used, nothing due", 20, 50, 30, true, std::nullopt, 0, HomeAllDone{}},
        {"quota used, cards due", 20, 50, 30, true, std::nullopt, 70, HomeSessionDone{50, 5}},
        {"quota used, few cards due", 20, 50, 30, true, std::nullopt, 7, HomeSessionDone{7, 5}},
        {"due equal to the batch", 20, 50, 30, false, std::nullopt, 20, HomeReviewsDue{20}},
        {"one more than the batch", 20, 50, 30, false, std::nullopt, 21, HomeBacklog{20, 21, 2}},
        {"a long backlog", 20, 50, 30, false, std::nullopt, 130, HomeBacklog{20, 130, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveHomeState(c.batch, c.cap, c.known, c.quotaUsed, c.position, c.due), c.expected);
    }
}

TEST(HomeState, KeysReviewFlagAndSessionSize)
{
    struct Case {
        HomeState state;
        const char *key;
        bool opensReview;
        std::optional<int> size;
    };
    // The next session size is the resume's card count, five for a first launch, the due count,
    // the backlog's batch or the finished session's first figure, and none when all is done.
    const std::vector<Case> cases = {
        {HomeResume{6, 2, 4}, "resume", false, 6},
        {HomeFirstLaunch{}, "first_launch", false, 5},
        {HomeReviewsDue{9}, "reviews_due", true, 9},
        {HomeBacklog{20, 130, 4}, "backlog", true, 20},
        {HomeSessionDone{14, 5}, "session_done", true, 14},
        {HomeAllDone{}, "all_done", false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.state.analyticsKey(), QString::fromLatin1(c.key));
        EXPECT_EQ(c.state.opensReview(), c.opensReview);
        EXPECT_EQ(c.state.isReviewStep(), c.opensReview);
        EXPECT_EQ(c.state.nextSessionSize(), c.size);
    }
}

TEST(HomeState, ResumePositionInTheCoursePath)
{
    const std::vector<LearningStep> full = {LearningStep::listenRepeat, LearningStep::memorize, LearningStep::write, LearningStep::evaluate};
    const std::vector<LearningStep> noWriting = {LearningStep::listenRepeat, LearningStep::memorize, LearningStep::evaluate};
    const std::vector<LearningStep> shortPath = {LearningStep::listenRepeat, LearningStep::memorize};
    // Each saved run holds three cards, so every position starts with 3; steps are counted from 1.
    auto resume = [](LearningStep step) { return std::optional<LearningResume>(LearningResume{{1, 2, 3}, step}); };

    EXPECT_EQ(resumePositionOf(std::nullopt, full), std::nullopt);
    EXPECT_EQ(resumePositionOf(resume(LearningStep::write), full), (ResumePosition{3, 3, 4}));
    // A saved step missing from the path moves to the next later step that is there (write gives
    // evaluate, 3 of 3); with none later it falls to the last step (memorize, 2 of 2).
    EXPECT_EQ(resumePositionOf(resume(LearningStep::write), noWriting), (ResumePosition{3, 3, 3})) << "the next later step";
    EXPECT_EQ(resumePositionOf(resume(LearningStep::write), shortPath), (ResumePosition{3, 2, 2})) << "else the last step";
    EXPECT_EQ(resumePositionOf(resume(LearningStep::listenRepeat), full), (ResumePosition{3, 1, 4}));
}

TEST(HomeState, ResumeMinutes)
{
    struct Case {
        int cards, step, stepCount, minutes;
    };
    // The minutes are the cards times the seconds per card noted, rounded up: 10 × 9 s = 90 s
    // gives 2, 10 × 15 s = 150 s gives 3, 20 × 24 s = 480 s gives 8.
    const std::vector<Case> cases = {
        {10, 4, 4, 2},  // 9 s per card
        {1, 2, 4, 1},   // 27 s per card, at least a minute
        {10, 1, 4, 6},  // 36 s per card
        {20, 2, 3, 8},  // 24 s per card
        {0, 2, 4, 1},   // never below a minute
        {10, 6, 4, 3},  // a step past the path: 15 s per card
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cards << " cards at " << c.step << "/" << c.stepCount);
        EXPECT_EQ(resumeMinutes(c.cards, c.step, c.stepCount), c.minutes);
    }
}

TEST(HomeState, DailyGoalMinutes)
{
    // Only a positive whole number, spaces trimmed, is a goal; zero, negative, blank, words,
    // decimals and a missing value all give none.
    const std::vector<std::pair<std::optional<QString>, std::optional<int>>> cases = {
        {QStringLiteral("15"), 15}, {QStringLiteral(" 20 "), 20}, {QStringLiteral("0"), std::nullopt},
        {QStringLiteral("-5"), std::nullopt}, {QStringLiteral("   "), std::nullopt}, {QStringLiteral("ten"), std::nullopt},
        {QStringLiteral("7.5"), std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto &[text, minutes] : cases) {
        SCOPED_TRACE(text.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(parseDailyGoalMinutes(text), minutes);
    }
}

class HomeWeekTest : public ::testing::Test {
protected:
    // Local-time dates in these tests follow the Paris rules only once TZ is set and tzset has
    // read it.
    void SetUp() override
    {
        qputenv("TZ", "Europe/Paris");
        tzset();
    }
    static QDateTime at(int month, int day, int hour, int minute = 0) { return QDateTime(QDate(2026, month, day), QTime(hour, minute)); }
};

// The week of Monday 23 March 2026 ends with Sunday 29 March, a day of 23 hours.
TEST_F(HomeWeekTest, WeekValuesAcrossTheSummerTimeChange)
{
    const QDateTime sunday = at(3, 29, 23, 30);
    const std::vector<DatedCount> entries = {
        {at(3, 22, 23, 59), 100}, // the Sunday before: ignored
        {at(3, 23, 0, 0), 4},     // Monday at midnight
        {at(3, 23, 18), 6},
        {at(3, 25, 12), 7},
        {at(3, 29, 0, 30), 2},    // before the change
        {at(3, 29, 23, 10), 3},   // after it
        {at(3, 30, 0, 10), 50},   // the next Monday: in the future
    };
    // Monday sums 4 + 6 = 10, Wednesday 7, Sunday 2 + 3 = 5 across the change; the days between
    // without entries are 0, and the previous Sunday and the next Monday fall outside.
    const std::array<std::optional<int>, 7> expected = {10, 0, 7, 0, 0, 0, 5};
    EXPECT_EQ(weekValues(entries, sunday), expected);

    const std::array<std::optional<int>, 7> monday = {0, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt};
    // At Monday 00:05 with no entries only Monday has a value, 0; the days still to come are none.
    EXPECT_EQ(weekValues({}, at(3, 30, 0, 5)), monday);
    const std::array<std::optional<int>, 7> mondayWithReviews = {50, std::nullopt, std::nullopt, std::nullopt,
                                                                 std::nullopt, std::nullopt, std::nullopt};
    // On the next Monday the whole previous week drops out and only that Monday's 50 counts.
    EXPECT_EQ(weekValues(entries, at(3, 30, 9)), mondayWithReviews);
}

TEST_F(HomeWeekTest, WeekActivityMarksTheDaysOfThisWeek)
{
    const std::vector<QDateTime> dates = {at(3, 22, 12), at(3, 23, 0, 0), at(3, 27, 9), at(3, 29, 23, 59), at(3, 30, 1)};
    // Monday the 23rd, Friday the 27th and Sunday the 29th at 23:59 mark their days, though "now"
    // is Wednesday; the 22nd and the 30th lie outside the week.
    const std::array<bool, 7> expected = {true, false, false, false, true, false, true};
    EXPECT_EQ(weekActivity(dates, at(3, 25, 10)), expected) << "later days of the week count too";
}

TEST_F(HomeWeekTest, ForegroundSecondsOfToday)
{
    const QDateTime until = at(3, 29, 0, 10);
    EXPECT_EQ(foregroundSecondsToday(std::nullopt, until), 0);
    // A start before midnight counts from midnight only: 00:00 to 00:10 is 600 s.
    EXPECT_EQ(foregroundSecondsToday(at(3, 28, 23, 0).toMSecsSinceEpoch(), until), 600) << "from midnight";
    // Whole seconds are kept: 300 s less 999 ms gives 299.
    EXPECT_EQ(foregroundSecondsToday(at(3, 29, 0, 5).toMSecsSinceEpoch() + 999, until), 299);
    EXPECT_EQ(foregroundSecondsToday(at(3, 29, 0, 20).toMSecsSinceEpoch(), until), 0) << "never negative";
}

TEST(HomeState, ThemesInProgress)
{
    auto item = [](const char *id, int learned, const char *name, int total) {
        return StatItem{QString::fromLatin1(id), learned, QString::fromLatin1(name), total};
    };
    const std::vector<StatItem> categories = {
        item("food", 4, "Food", 40),    item("bonus_1", 90, "Bonus", 100), item("travel", 9, "Travel", 30),
        item("empty", 0, "Empty", 10),  item("noname", 12, "", 20),        item("work", 9, "Work", 12),
        item("home", 2, "Home", 8),     item("odd", 3, "Odd", 0),
    };
    // Bonus packs, empty names, zero learnt and zero totals are left out; Home, with fewer learnt
    // than the three kept, is not listed, and the tie at 9 keeps Travel before Work.
    const std::vector<StatItem> expected = {item("travel", 9, "Travel", 30), item("work", 9, "Work", 12), item("food", 4, "Food", 40)};
    EXPECT_EQ(themesInProgress(categories), expected);
}

} // namespace
