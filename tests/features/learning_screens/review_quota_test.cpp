/*
 * Tests the review quota providers against a real course database and a fake clock. These cover
 * the per-session cap read from local_param, the break test against local midnight, the batch size
 * chosen from the prototype flag, the last review date and the quota, and the one-hour quota kept
 * in local_param. The quota reads its stored time asynchronously when the container is made, so
 * tests either wait for that read with restored() or act before it. A failed read or write of the
 * stored time only logs one warning tagged "learning" and leaves the in-memory value in force.
 */
#include "features/learning_screens/review_quota.h"

#include "core/log.h"
#include "features/course_database/settings_repository.h"
#include "features/learning_screens/session_fixture.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class ReviewQuotaTest : public SessionTest {
protected:
    // Awaits the provider's future through the current container, for int-valued providers.
    int readInt(const FutureProvider<int> &provider) { return await(container->readFuture(provider)); }
    // The quota reads the course when it is made: once a statement sent afterwards is answered,
    // that read has been too, and what follows it has run.
    void restored()
    {
        // Queries on the database are answered in order, so an answer to this trivial query means
        // the earlier restore read has been answered too.
        select(QStringLiteral("SELECT 1"));
        processEvents();
    }
};

TEST_F(ReviewQuotaTest, SessionCapAcceptsOneToFifty)
{
    // Anything stored outside 1..50 falls back to 50: a missing row, 0, 51 and a non-number.
    // Values inside the range are used as stored.
    const std::vector<std::pair<std::optional<QString>, int>> cases = {
        {std::nullopt, 50},           {QStringLiteral("0"), 50}, {QStringLiteral("51"), 50}, {QStringLiteral("abc"), 50},
        {QStringLiteral("1"), 1},     {QStringLiteral("50"), 50}, {QStringLiteral("12"), 12},
    };
    makeContainer();
    for (const auto &[stored, expected] : cases) {
        // A missing setting is made by deleting its row, not by storing an empty value.
        if (stored)
            setLocalParam(settings_keys::maxCardsToReviewPerSession, *stored);
        else
            exec(QStringLiteral("DELETE FROM local_param WHERE name = ?"), {settings_keys::maxCardsToReviewPerSession});
        // The cap is cached by the container, so it must be invalidated after each change to
        // local_param.
        container->invalidate(reviewSessionCapProvider);
        EXPECT_EQ(readInt(reviewSessionCapProvider), expected) << (stored ? stored->toStdString() : "missing");
    }
}

// Local midnight at the start of yesterday, through a change to summer time (29 March 2026 in Paris).
TEST_F(ReviewQuotaTest, BreakStartsBeforeLocalMidnightOfYesterday)
{
    struct Case {
        const char *what;
        QDateTime now;
        std::optional<qint64> last;
        bool breakTaken;
    };
    // One "now" at midday and one just after the night that follows the clock change; localMs
    // turns each expected moment into epoch milliseconds in Paris time.
    const QDateTime noon(QDate(2026, 5, 12), QTime(12, 0));
    const QDateTime afterDst(QDate(2026, 3, 30), QTime(0, 30));
    const std::vector<Case> cases = {
        {"no last review", noon, std::nullopt, true},
        {"yesterday 23:59", noon, localMs(2026, 5, 11, 23, 59), false},
        {"yesterday 00:00", noon, localMs(2026, 5, 11, 0, 0), false},
        {"day before yesterday 23:59", noon, localMs(2026, 5, 10, 23, 59), true},
        {"today", noon, localMs(2026, 5, 12, 8, 0), false},
        {"DST day, just after midnight", afterDst, localMs(2026, 3, 29, 0, 10), false},
        {"DST eve 23:59", afterDst, localMs(2026, 3, 28, 23, 59), true},
    };
    // A break means the last review is earlier than local midnight at the start of yesterday, or
    // there is none. For example, at 00:30 the day after the clock change, a review at 00:10 on
    // the day of the change is not a break, but one at 23:59 the evening before is.
    for (const Case &c : cases)
        EXPECT_EQ(isReturningAfterBreak(c.last, c.now), c.breakTaken) << c.what;
}

TEST_F(ReviewQuotaTest, BatchAfterBreakOnlyInThePrototypeWithoutQuota)
{
    // With the prototype on and a cap of 30, the batch is 20 after a break (no review, or one two
    // days back). It is 30 after a review yesterday.
    setLocalParam(settings_keys::maxCardsToReviewPerSession, QStringLiteral("30"));
    exec(QStringLiteral("DELETE FROM variable WHERE name = ?"), {settings_keys::lastReviewDate}); // seeded at creation
    // The setting and the variable are changed before the container exists, so its first read
    // already sees them.
    makeContainer(true);
    EXPECT_EQ(readInt(reviewBatchProvider), 20) << "no last review";

    setVariable(settings_keys::lastReviewDate, QString::number(localMs(2026, 5, 11, 23, 59)));
    container->invalidate(reviewBatchProvider);
    EXPECT_EQ(readInt(reviewBatchProvider), 30) << "reviewed yesterday";

    setVariable(settings_keys::lastReviewDate, QString::number(localMs(2026, 5, 10, 12, 0)));
    container->invalidate(reviewBatchProvider);
    EXPECT_EQ(readInt(reviewBatchProvider), 20) << "reviewed the day before yesterday";

    // No invalidate here: marking the quota used is enough for the batch to be 30 again.
    await(container->readNotifier(reviewQuotaUsedProvider).markUsed());
    EXPECT_EQ(readInt(reviewBatchProvider), 30) << "quota used: the batch follows it";
}

TEST_F(ReviewQuotaTest, BatchIsTheCapWithoutThePrototype)
{
    setLocalParam(settings_keys::maxCardsToReviewPerSession, QStringLiteral("40"));
    makeContainer(false);
    EXPECT_EQ(readInt(reviewBatchProvider), 40);
}

TEST_F(ReviewQuotaTest, QuotaLastsOneHourFromItsStoredTime)
{
    // Cases relative to the fake clock: 59 min ago and now are within the hour. Exactly 3,600,000
    // ms ago, 61 min ago and 1 min in the future are not.
    const qint64 now = clock->nowMs();
    const std::vector<std::pair<qint64, bool>> cases = {
        {now - 59 * 60000, true}, {now, true}, {now - 61 * 60000, false}, {now - 3600000, false}, {now + 60000, false}};
    for (const auto &[usedAt, used] : cases) {
        setLocalParam(settings_keys::reviewQuotaUsedAt, QString::number(usedAt));
        // Each case builds a new container, so the stored time is restored anew.
        makeContainer();
        // Until its stored time has been read the quota reports unused.
        EXPECT_FALSE(container->read(reviewQuotaUsedProvider)) << "false until restored";
        restored();
        EXPECT_EQ(container->read(reviewQuotaUsedProvider), used) << (now - usedAt) / 60000 << " min ago";
    }
}

TEST_F(ReviewQuotaTest, MarkAndResetWinOverALateRestoreAndPersist)
{
    // The stored time is 10 minutes old, so a restore left to finish would make the quota used.
    setLocalParam(settings_keys::reviewQuotaUsedAt, QString::number(clock->nowMs() - 10 * 60000));
    makeContainer();
    auto &quota = container->readNotifier(reviewQuotaUsedProvider);
    // The reset is awaited before the restore's answer has been processed. The restore that
    // arrives afterwards must not bring the old time back, and the stored row must be gone.
    await(quota.reset()); // before the restore has read the stored time
    processEvents();
    EXPECT_FALSE(container->read(reviewQuotaUsedProvider));
    EXPECT_FALSE(localParam(settings_keys::reviewQuotaUsedAt));

    // The clock moves on so the stored time can be told apart from the earlier one: markUsed
    // writes the clock's current milliseconds.
    clock->advance(5000);
    await(quota.markUsed());
    EXPECT_TRUE(container->read(reviewQuotaUsedProvider));
    EXPECT_EQ(localParam(settings_keys::reviewQuotaUsedAt), QString::number(clock->nowMs()));
    // The container here was built without the prototype, where a used quota makes
    // askToReviewAgain true.
    EXPECT_TRUE(askToReviewAgain(*container));
}

TEST_F(ReviewQuotaTest, AskToReviewAgainOnlyWithoutThePrototype)
{
    makeContainer(true);
    await(container->readNotifier(reviewQuotaUsedProvider).markUsed());
    // The prototype flag is awaited so that askToReviewAgain sees its resolved value.
    await(container->readFuture(homeNextStepPrototypeProvider));
    EXPECT_FALSE(askToReviewAgain(*container));
}

TEST_F(ReviewQuotaTest, FailedQuotaWriteIsOnlyAWarning)
{
    makeContainer();
    auto &quota = container->readNotifier(reviewQuotaUsedProvider);
    // Lets the restore finish first, so the only warning logged is the one from the write.
    processEvents();
    // Dropping the table makes the next write of the stored time fail.
    exec(QStringLiteral("DROP TABLE local_param"));
    LogCapture logs;
    await(quota.markUsed());
    // The failed write leaves the in-memory quota marked used.
    EXPECT_TRUE(container->read(reviewQuotaUsedProvider));
    const auto warnings = logs.withTag(QStringLiteral("learning"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::Warning);
    EXPECT_TRUE(warnings[0].message.startsWith(QStringLiteral("quota de révision non persisté : ")));
}

TEST_F(ReviewQuotaTest, FailedQuotaRestoreIsAWarning)
{
    // The table is dropped before the container exists, so the restore read itself fails.
    exec(QStringLiteral("DROP TABLE local_param"));
    LogCapture logs;
    makeContainer();
    EXPECT_FALSE(container->read(reviewQuotaUsedProvider));
    restored();
    const auto warnings = logs.withTag(QStringLiteral("learning"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::Warning);
    EXPECT_TRUE(warnings[0].message.startsWith(QStringLiteral("quota de révision non restauré : "))) << warnings[0].message.toStdString();
    EXPECT_FALSE(container->read(reviewQuotaUsedProvider));
}

} // namespace
