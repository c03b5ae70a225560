// The statistics that the end of a learning session writes, one row per local day.

#include "features/learning/session_fixture.h"
#include "features/learning/learning_repository.h"
#include "features/progress/stats_repository.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// Fixture over SessionTest that runs the statistics repository against the session database and
// reads the stat table back.
class SessionStatisticsTest : public SessionTest {
protected:
    // Returns the (date, value) pairs of one statistic, oldest first; the date column is read as a
    // real and cut to whole milliseconds, which is the unit of clock->nowMs() compared against in
    // the tests.
    std::vector<std::pair<qint64, QString>> rows(const QString &name)
    {
        std::vector<std::pair<qint64, QString>> out;
        for (const SqlRow &r : select(QStringLiteral("SELECT date, value FROM stat WHERE name = ? ORDER BY date"), {name}))
            out.emplace_back(qint64(r.realValue(QStringLiteral("date"))), r.textValue(QStringLiteral("value")));
        return out;
    }
    // Keeps only the text values of rows(), so they stay in date order.
    std::vector<QString> values(const QString &name)
    {
        std::vector<QString> out;
        for (const auto &r : rows(name))
            out.push_back(r.second);
        return out;
    }
    // Has no database at construction; SetUp replaces it once SessionTest::SetUp has opened db, so
    // that call must come first.
    StatsRepository stats{nullptr};
    void SetUp() override
    {
        SessionTest::SetUp();
        stats = StatsRepository(db);
    }
};

// Summer time starts in Paris on 29 March 2026 at 02:00: that day has 23 hours.
TEST_F(SessionStatisticsTest, ReviewedCardsAddUpPerLocalDayAcrossADaylightSavingChange)
{
    // 00:30 and 23:30 fall in the same local day even though the day is an hour short, so 10 and 5
    // are added into one row holding 15.
    clock->set(localMs(2026, 3, 29, 0, 30));
    await(stats.updateReviewedCardsStats(10));
    clock->set(localMs(2026, 3, 29, 23, 30));
    await(stats.updateReviewedCardsStats(5));
    EXPECT_EQ(values(QStringLiteral("nbCardReviewed")), (std::vector<QString>{QStringLiteral("15")}));

    // Ten minutes after local midnight a new day starts: a second row, dated with the clock's
    // current milliseconds, holds only the 3.
    clock->set(localMs(2026, 3, 30, 0, 10));
    await(stats.updateReviewedCardsStats(3));
    const auto written = rows(QStringLiteral("nbCardReviewed"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], std::make_pair(clock->nowMs(), QStringLiteral("3")));
}

TEST_F(SessionStatisticsTest, KnownCountKeepsTheDaysLatestAndWritesNothingWhenUnchanged)
{
    // Two passed cards out of three, then a third one an hour later on the same day: the day keeps
    // one known-count row, replaced by the latest value 3.
    addCards({card(1), card(2), card(3)});
    addStats({stat(1, tstate::passed), stat(2, tstate::passed)});
    await(stats.saveCardsUserStats());
    addStats({stat(3, tstate::passed)});
    clock->advance(3600000);
    await(stats.saveCardsUserStats());
    EXPECT_EQ(values(QStringLiteral("nbCardKnown")), (std::vector<QString>{QStringLiteral("3")}));

    // A day later the known count is still 3, so no row is added, while the mature count writes a
    // row for each day, giving 2.
    clock->advance(86400000);
    await(stats.saveCardsUserStats());
    EXPECT_EQ(values(QStringLiteral("nbCardKnown")).size(), 1u) << "the same count on a later day writes nothing";
    EXPECT_EQ(values(QStringLiteral("nbCardMature")).size(), 2u) << "mature: one row per day";
}

TEST_F(SessionStatisticsTest, ThinkingTimeIsRoundedAndOnlyPositiveTimesCount)
{
    // A negative and a zero time write nothing; 2.5 and 4.2 then end up as one row with the text
    // 7.
    await(stats.addReviewThinkingTime(-1));
    await(stats.addReviewThinkingTime(0));
    EXPECT_TRUE(values(QStringLiteral("reviewThinkingTime")).empty());
    await(stats.addReviewThinkingTime(2.5));
    await(stats.addReviewThinkingTime(4.2));
    EXPECT_EQ(values(QStringLiteral("reviewThinkingTime")), (std::vector<QString>{QStringLiteral("7")}));
}

TEST_F(SessionStatisticsTest, RowAfterALaterClockIsDatedJustAfterIt)
{
    // A row dated five days after the clock. The update adds 2 to its 4, making 6, and keeps it as
    // today's row with its date moved one millisecond later.
    const qint64 later = clock->nowMs() + 5 * 86400000LL;
    exec(QStringLiteral("INSERT INTO stat (date, name, value) VALUES (?, 'nbCardReviewed', '4')"), {double(later)});
    await(stats.updateReviewedCardsStats(2));
    // The row from the later clock counts as today's: it takes the sum and the later date.
    const auto written = rows(QStringLiteral("nbCardReviewed"));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(later + 1, QStringLiteral("6")));
}

} // namespace
