/*
 * Checks ReviewClock's cached due threshold, which is one hour ahead of the moment it is set and
 * moves only once the clock passes it. It also checks the SQL level expressions chosen by the
 * learner's objective, and the filter for which cards count toward level totals. A fake clock is
 * installed per test, and the cached threshold is cleared around each test so that no test sees
 * another's threshold.
 */
#include "features/cards/level_correction.h"
#include "features/cards/review_clock.h"
#include "core/clock.h"
#include "features/course_database/db_test_support.h"

using namespace tolva;
using namespace tolva::test;

namespace {
// One minute in milliseconds, the unit of the fake clock.
constexpr qint64 kMinute = 60000;

class ReviewClockTest : public DbTest {
protected:
    // The threshold is reset after the fake clock is installed, so the first threshold is computed
    // from the fake time.
    void SetUp() override
    {
        clock = std::make_shared<FakeClock>(1700000000000);
        Clock::setInstance(clock);
        ReviewClock::reset();
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        ReviewClock::reset();
    }
    std::shared_ptr<FakeClock> clock;
};
} // namespace

TEST_F(ReviewClockTest, TheThresholdStaysForAnHourThenMovesToTheNextHour)
{
    const qint64 start = clock->nowMs();
    const double first = ReviewClock::thresholdSeconds();
    EXPECT_DOUBLE_EQ(first, (start + 60 * kMinute) / 1000.0);
    clock->advance(kMinute);
    EXPECT_DOUBLE_EQ(ReviewClock::thresholdSeconds(), first);
    // A clock exactly at the threshold does not move it; only a later time does.
    clock->set(start + 60 * kMinute); // equal to the threshold: kept
    EXPECT_DOUBLE_EQ(ReviewClock::thresholdSeconds(), first);
    // At 61 minutes the clock has passed the threshold, so a new one is set at now plus 60
    // minutes, which is 121 minutes after the start.
    clock->set(start + 61 * kMinute);
    EXPECT_DOUBLE_EQ(ReviewClock::thresholdSeconds(), (start + 121 * kMinute) / 1000.0);
}

// The threshold is in seconds, like the due column. A card counts as due when its due time is
// below the threshold.
TEST_F(ReviewClockTest, CardsDueWithinTheHourCountAsDue)
{
    auto db = openDb();
    const double now = clock->nowMs() / 1000.0;
    // The two placeholders are the card id and its due time; every other statistic is fixed.
    const QString insert = "INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, "
                           "previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, "
                           "nbOK, nbKO, tState) VALUES (?, 0, 0, 0, 0, ?, 0, 2.5, 2.5, 0, 0, 0, 0, 0, 0, 0, 1)";
    exec(*db, insert, {1, now + 30 * 60});
    exec(*db, insert, {2, now + 90 * 60});
    auto dueCards = [&] {
        QList<qint64> ids;
        for (const auto &r : select(*db, "SELECT card_id FROM card_stat WHERE due < ? ORDER BY card_id", {ReviewClock::thresholdSeconds()}))
            ids << r.intValue("card_id");
        return ids;
    };
    EXPECT_EQ(dueCards(), QList<qint64>({1}));
    clock->advance(50 * kMinute);
    // Card 2, due at 90 minutes, is within an hour of the clock at 50 minutes, but the threshold
    // is still the one set at the start.
    EXPECT_EQ(dueCards(), QList<qint64>({1})) << "the threshold is cached for the hour";
    clock->advance(11 * kMinute);
    // At 61 minutes the threshold moves to 121 minutes, which takes in card 2.
    EXPECT_EQ(dueCards(), QList<qint64>({1, 2}));
}

// Objectives are compared exactly, so "Speak" or no objective falls back to the plain level.
TEST(LevelCorrection, TheObjectiveChoosesTheLevelExpression)
{
    EXPECT_EQ(correctedLevelSql(QStringLiteral("speak"), 3), "coalesce(lvlSpeak, level)");
    // The learner level 3 appears in the comparison, so the bonus applies only to travel-tagged
    // cards at or above the learner's level.
    const QString exam = "(case when level is not null and tags like '%lvl_travel%' and level >= 3 then max(0, level + 5) else level end)";
    EXPECT_EQ(correctedLevelSql(QStringLiteral("exam"), 3), exam);
    EXPECT_EQ(correctedLevelSql(QStringLiteral("study"), 3), exam);
    EXPECT_EQ(correctedLevelSql(QStringLiteral("travel"), 3), "level");
    EXPECT_EQ(correctedLevelSql(QStringLiteral("Speak"), 3), "level");
    EXPECT_EQ(correctedLevelSql(std::nullopt, 3), "level");
}

class LevelFilterTest : public DbTest {};

// Cards 1, 4 and 5 are left out by their tags or genre, and cards 6 and 7 by their page types.
// Card 8, a PAGE_FULL card, stays, and so does card 2, whose "memory" tag only contains "mem".
TEST_F(LevelFilterTest, CountsAllCardsButWizardBonusAndLessonPages)
{
    auto db = openDb();
    exec(*db, "INSERT INTO card (id, tags, genre, typeCard, level, lvlSpeak) VALUES "
              "(1, 'mem,verbs', NULL, NULL, 1, NULL), (2, 'memory', NULL, NULL, 1, NULL), (3, NULL, NULL, NULL, 1, NULL), "
              "(4, 'a,mature', NULL, NULL, 1, NULL), (5, NULL, 'START_WIZARD', NULL, 1, NULL), (6, NULL, NULL, 'PAGE', 1, NULL), "
              "(7, NULL, NULL, 'PAGE_GEN', 1, NULL), (8, NULL, NULL, 'PAGE_FULL', 1, NULL), (9, 'x,lvl_travel', 'm', 'WORD', 4, 2)");
    QList<qint64> kept;
    // The clause is joined straight to "ORDER BY" with nothing between them, so it is expected to
    // end with whitespace.
    for (const auto &r : select(*db, "SELECT id FROM card WHERE " + levelCardCountWhere() + "ORDER BY id"))
        kept << r.intValue("id");
    EXPECT_EQ(kept, QList<qint64>({2, 3, 8, 9}));

    auto levelOf9 = [&](const std::optional<QString> &objective, int learnerLevel) {
        return select(*db, "SELECT " + correctedLevelSql(objective, learnerLevel) + " AS corrected_level FROM card WHERE id = 9")
            .at(0)
            .intValue("corrected_level");
    };
    // Card 9 has level 4, which is at least 3, and the lvl_travel tag, so the result is max(0, 4 +
    // 5) = 9.
    EXPECT_EQ(levelOf9(QStringLiteral("exam"), 3), 9);
    // With learner level 5, level 4 fails the comparison and the level stays 4.
    EXPECT_EQ(levelOf9(QStringLiteral("exam"), 5), 4);
    EXPECT_EQ(levelOf9(QStringLiteral("speak"), 3), 2);
    EXPECT_EQ(levelOf9(QStringLiteral("travel"), 3), 4);
}
